#!/usr/bin/env bash
# The demo program under Xvfb with the OpenGL device: start-up and shutdown logs, the slideshow's
# first pictures on screen, Escape ending the run, no logs without -log, and a scene switch asked
# for by a scene's mth_init.
set -u
[ -n "${QIM_TRACE:-}" ] && set -x
if [ -z "${QIM_UNDER_XVFB:-}" ]; then
    exec timeout -k 5 110 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' env QIM_UNDER_XVFB=1 bash "$0" "$@"
fi
demo="${TOVRIN_DEMO:?}"
tool="${QIMTOOL:?}"
data="${QIM_DEMO_DATA:?}"
work="$(mktemp -d)"
pid=""
# Each run is watched by timeout, which passes a TERM on to the program and kills it 2 s later.
stop_demo() {
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}
cleanup() {
    stop_demo
    rm -rf "$work"
}
trap cleanup EXIT
export QIM_MESSAGES=stderr SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Starts the demo in directory $1 with the remaining arguments; sets pid and wid.
start_demo() {
    local dir="$1"
    shift
    (cd "$dir" && exec timeout -k 2 40 "$demo" "$@" >"$dir/stdout" 2>"$dir/stderr") &
    pid=$!
    wid=""
    for _ in $(seq 1 200); do
        wid="$(xdotool search --name '^TovrinDemo$' 2>/dev/null | head -1)"
        [ -n "$wid" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$wid" ] && return 0
    stop_demo
    return 1
}

# Colour "r g b" of the window's client pixel x,y in a fresh screenshot.
window_pixel() {
    local x="$1" y="$2" wx wy
    eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y)=')"
    wx=$((X + x))
    wy=$((Y + y))
    import -window root -crop "1x1+$wx+$wy" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

# Colour "r g b" of pixel x,y of a picture file (the gradient is vertical and smooth around the
# sampled rows, so the row order a decoder picks does not matter).
file_pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

close_to() { # "r g b" "r g b": every channel within 16
    local a=($1) b=($2)
    [ ${#a[@]} -eq 3 ] && [ ${#b[@]} -eq 3 ] || return 1
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ ${d#-} -le 16 ] || return 1
    done
}

# Polls the window until pixel x,y shows colour $3; false after about $4 seconds.
wait_for_colour() {
    local got
    for _ in $(seq 1 $(($4 * 4))); do
        got="$(window_pixel "$1" "$2")"
        close_to "$got" "$3" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.25
    done
    echo "last colour at $1,$2: $got, wanted $3" >&2
    return 1
}

# Escape through the keyboard of the focused window; the program must end within 20 s with status 0.
escape_and_wait() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key Escape
    for _ in $(seq 1 80); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
    done
    if kill -0 "$pid" 2>/dev/null; then
        stop_demo
        echo "still running 20 s after Escape" >&2
        return 99
    fi
    wait "$pid"
    local status=$?
    pid=""
    return $status
}

# Lines must appear in the file in this order.
expect_in_order() {
    local file="$1" last=0 line n
    shift
    for line in "$@"; do
        n="$(grep -n -F -- "$line" "$file" | cut -d: -f1 | awk -v l="$last" '$1 > l { print; exit }')"
        if [ -z "$n" ]; then
            fail "'$line' missing from $(basename "$file") after line $last"
            return
        fi
        last="$n"
    done
}

# --- the slideshow with -window -log --------------------------------------------------------
run="$work/logged"
cp -r "$data" "$run"
if start_demo "$run" -window -log; then
    slide0="$(file_pixel "$data/images/slide0.jpg" 60 300)"
    slide1="$(file_pixel "$data/images/slide1.tga" 60 300)"
    close_to "$slide0" "$slide1" && fail "pictures 0 and 1 look alike at the sampled pixel"
    wait_for_colour 60 300 "$slide0" 10 || fail "picture 0 never showed"
    wait_for_colour 60 300 "$slide1" 10 || fail "picture 1 did not follow the first timer tick"
    escape_and_wait || fail "Escape: exit status $?"
else
    fail "the window never appeared"
    cat "$run/stderr" >&2
fi
log="$run/Application_windowed.log"
if [ -f "$log" ]; then
    expect_in_order "$log" "Initialize block" "Window opened." "Direct Input creation - successfull." \
        "Direct Input Device [Keyboard] creation - successfull." "Shutdown block" "Average FPS = " \
        "Direct Input Device [Keyboard] destroyed." "Direct Input destroyed." "Window closed."
else
    fail "no Application_windowed.log"
fi
if [ -f "$run/Configuration.log" ]; then
    expect_in_order "$run/Configuration.log" "RAM Statistics" "Windows version"
else
    fail "no Configuration.log"
fi
[ -e "$run/Application_fullscreen.log" ] && fail "a full-screen log was written in a windowed run"

# --- without -log no log file is created ---------------------------------------------------
run="$work/quiet"
cp -r "$data" "$run"
if start_demo "$run" -window; then
    wait_for_colour 60 300 "$(file_pixel "$data/images/slide0.jpg" 60 300)" 10 || fail "quiet run: picture 0 never showed"
    escape_and_wait || fail "quiet run: exit status $?"
else
    fail "quiet run: the window never appeared"
fi
ls "$run"/*.log >/dev/null 2>&1 && fail "log files without -log: $(ls "$run"/*.log)"

# --- mth_init asks for another scene: it takes over at the next frame -----------------------
run="$work/switch"
mkdir -p "$run/scripts" "$run/images"
"$tool" picture "$run/images/first.bmp" 3 >/dev/null || fail "qimtool picture"
"$tool" picture "$run/images/second.bmp" 6 >/dev/null || fail "qimtool picture"
cat >"$run/scripts/tovrin_demo.app" <<'SCRIPT'
application switch
{
    name = TovrinDemo
    episodestart = tovrin_demo
    episode tovrin_demo
    {
        import = switch.epi
    }
}
SCRIPT
cat >"$run/scripts/switch.epi" <<'SCRIPT'
episode tovrin_demo
{
    scenestart = first
    scene first
    {
        import = first.scn
    }
    scene second
    {
        import = second.scn
    }
}
SCRIPT
cat >"$run/scripts/first.scn" <<'SCRIPT'
scene first
{
    method mth_init
    {
        code c
        {
            APP.SETBKG(first.bmp);APP.GOTOSCENE(second)
        }
    }
}
SCRIPT
cat >"$run/scripts/second.scn" <<'SCRIPT'
scene second
{
    method mth_init
    {
        code c
        {
            APP.SETBKG(second.bmp)
        }
    }
}
SCRIPT
printf '[OBSERVER]\n' >"$run/TovrinDemo.ini"
if start_demo "$run" -window; then
    wait_for_colour 60 300 "$(file_pixel "$run/images/second.bmp" 60 300)" 10 || fail "the second scene's picture never showed"
    escape_and_wait || fail "switch run: exit status $?"
else
    fail "switch run: the window never appeared"
fi
if grep -q '^Message: ' "$run/stderr"; then
    fail "the switch run showed messages"
    cat "$run/stderr" >&2
fi

[ "$failures" -eq 0 ] && echo "demo run: all checks passed"
exit $((failures > 0))
