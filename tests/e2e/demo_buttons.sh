#!/usr/bin/env bash
# The sample presentation's buttons under Xvfb with the OpenGL device: the mouse over a button shows
# its glow frame, a click switches the scene, the gallery's arrows step through the slides with
# wrap-around, and the menu's exit button ends the program with status 0.
set -u
[ -n "${QIM_TRACE:-}" ] && set -x
if [ -z "${QIM_UNDER_XVFB:-}" ]; then
    exec timeout -k 5 110 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' env QIM_UNDER_XVFB=1 bash "$0" "$@"
fi
demo="${TOVRIN_DEMO:?}"
data="${QIM_DEMO_DATA:?}"
work="$(mktemp -d)"
pid=""
stop_demo() {
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}
trap 'stop_demo; rm -rf "$work"' EXIT
export QIM_MESSAGES=stderr SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Plate colours of the button art (qimtool label): rest, glow, pressed.
STD="40 60 140"
GLOW="70 160 250"

window_pixel() {
    local x="$1" y="$2"
    eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y)=')"
    import -window root -crop "1x1+$((X + x))+$((Y + y))" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}
file_pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}
close_to() {
    local a=($1) b=($2)
    [ ${#a[@]} -eq 3 ] && [ ${#b[@]} -eq 3 ] || return 1
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ ${d#-} -le 16 ] || return 1
    done
}
# Waits until pixel x,y shows colour $3 (about 15 s at most).
wait_for_colour() {
    local got=""
    for _ in $(seq 1 60); do
        got="$(window_pixel "$1" "$2")"
        close_to "$got" "$3" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.25
    done
    echo "last colour at $1,$2: $got, wanted $3" >&2
    return 1
}
move() { xdotool mousemove --window "$wid" "$1" "$2"; }
click() { # x y: move there first, so the button glows, then press and release
    move "$1" "$2"
    # A second press within the double-click time arrives as a double click, which buttons ignore.
    sleep 0.6
    xdotool click 1
}

run="$work/run"
cp -r "$data" "$run"
(cd "$run" && exec timeout -k 2 80 "$demo" -window -log >"$run/stdout" 2>"$run/stderr") &
pid=$!
wid=""
for _ in $(seq 1 200); do
    wid="$(xdotool search --name '^TovrinDemo$' 2>/dev/null | head -1)"
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$wid" ]; then
    fail "the window never appeared"
    cat "$run/stderr" >&2
    exit 1
fi

# The slideshow scene's menu button (128 x 40 at 656,544): at rest, then glowing under the mouse.
move 100 100
wait_for_colour 670 564 "$STD" || fail "the menu button is not drawn at rest"
move 700 560
wait_for_colour 670 564 "$GLOW" || fail "the menu button does not glow under the mouse"
move 100 100
wait_for_colour 670 564 "$STD" || fail "the menu button does not go back to rest"

# A click switches to the menu: its exit button (200 x 44 at 300,370) appears.
click 700 560
wait_for_colour 314 392 "$STD" || fail "the click did not bring the menu"

# The gallery: the first slide, then next, previous, previous (wrapping to the last slide).
click 350 210
wait_for_colour 60 300 "$(file_pixel "$data/images/slide0.jpg" 60 300)" || fail "the gallery did not show slide 0"
click 720 560
wait_for_colour 60 300 "$(file_pixel "$data/images/slide1.tga" 60 300)" || fail "next did not show slide 1"
click 60 560
wait_for_colour 60 300 "$(file_pixel "$data/images/slide0.jpg" 60 300)" || fail "previous did not show slide 0"
click 60 560
wait_for_colour 60 300 "$(file_pixel "$data/images/slide5.jpg" 60 300)" || fail "previous did not wrap to slide 5"

# Back to the menu, and out through its exit button.
click 400 564
wait_for_colour 314 392 "$STD" || fail "the gallery's menu button did not bring the menu"
click 400 392
for _ in $(seq 1 80); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then
    fail "still running 20 s after the exit button"
    stop_demo
else
    wait "$pid"
    status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
fi

log="$run/Application_windowed.log"
last=0
for line in "Direct Sound creation - successfull." "Shutdown block" "Direct Sound destroyed." "Window closed."; do
    n="$(grep -n -F -- "$line" "$log" 2>/dev/null | cut -d: -f1 | awk -v l="$last" '$1 > l { print; exit }')"
    [ -n "$n" ] || { fail "'$line' missing from the log after line $last"; break; }
    last="$n"
done
if grep -q '^Message: ' "$run/stderr"; then
    fail "the run showed messages"
    grep '^Message: ' "$run/stderr" >&2
fi

[ "$failures" -eq 0 ] && echo "demo buttons: all checks passed"
exit $((failures > 0))
