# Shared by the demo's X server tests: sourced right after `set -u`. Restarts the calling script
# under its own Xvfb, gives it a scratch directory and helpers to start the demo, read pixels and
# screenshots, and count failures.

# A script that kills its server, or outlasts the shared helper's time limit, sets QIM_OWN_XVFB=1
# and gets a server of its own instead (Xvfb picks a free display and writes its number).
xpid=""
if [ -n "${QIM_OWN_XVFB:-}" ]; then
    display_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset 3>"$display_file" 2>/dev/null &
    xpid=$!
    for _ in $(seq 1 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -1 "$display_file")"
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ] || { echo "FAIL: Xvfb did not start" >&2; kill "$xpid" 2>/dev/null; exit 1; }
elif [ -z "${QIM_UNDER_XVFB:-}" ]; then
    exec timeout -k 5 110 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' env QIM_UNDER_XVFB=1 bash "$0" "$@"
fi
[ -n "${QIM_TRACE:-}" ] && set -x
demo="${TOVRIN_DEMO:?}"
data="${QIM_DEMO_DATA:?}"
work="$(mktemp -d)"
pid=""
wid=""
failures=0
export QIM_MESSAGES=stderr SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# Each run is watched by timeout, which passes a TERM on to the program and kills it 2 s later.
stop_demo() {
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}
# KEEP_WORK=1 keeps the screenshots and copies of a run for a look afterwards.
trap 'stop_demo; [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] && echo "work: $work" >&2 || rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

. "$(dirname "${BASH_SOURCE[0]}")/pixel_lib.bash"

# Fails when the run in directory $1 showed a message box (its lines on standard error).
. "$(dirname "${BASH_SOURCE[0]}")/messages_lib.bash"

# Ends the script: status 0 and the message $1 when no check failed.
finish() {
    [ "$failures" -eq 0 ] && echo "$1"
    exit $((failures > 0))
}

# Starts program $3 in directory $1 with the remaining arguments (at most QIM_DEMO_SECONDS, 80 s
# unless set) and waits for its window titled $2 (a regular expression); sets pid and wid.
start_program() {
    local dir="$1" title="$2" program="$3"
    shift 3
    (cd "$dir" && exec timeout -k 2 "${QIM_DEMO_SECONDS:-80}" "$program" "$@" >"$dir/stdout" 2>"$dir/stderr") &
    pid=$!
    wid=""
    for _ in $(seq 1 200); do
        wid="$(xdotool search --name "^$title\$" 2>/dev/null | head -1)"
        [ -n "$wid" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$wid" ] && return 0
    stop_demo
    return 1
}

# Starts the demo in directory $1 with the remaining arguments; sets pid and wid.
start_demo() {
    local dir="$1"
    shift
    start_program "$dir" TovrinDemo "$demo" "$@"
}

# Plate colours of the demo's button art at rest and under the mouse (demo/make-media).
STD="40 60 140"
GLOW="70 160 250"

# The menu's buttons (220 x 52 plates on a grid of three columns, the exit under it): the centre of
# each, as "x y"; MENU_PROBE is a pixel of the exit plate beside its label, where no page has a
# plate (a page's Menu button is a 128 x 40 plate at 656,544, probed at PAGE_PROBE).
declare -A MENU_AT=(
    [slideshow]="165 230" [gallery]="400 230" [video]="635 230"
    [models]="165 302" [shaders]="400 302" [particles]="635 302"
    [maps]="165 374" [levels]="400 374" [credits]="635 374"
    [exit]="400 486"
)
MENU_PAGES="slideshow gallery video models shaders particles maps levels credits"
MENU_PROBE="304 486"
PAGE_PROBE="670 564"
PAGE_BACK="720 564"

# x y: move there first, so the button glows, then press and release (a second press within the
# double-click time would arrive as a double click, which buttons ignore).
click() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.6
    xdotool click 1
}

# Saves a screenshot of the demo window to $1.
shot() { import -window "$wid" "$1" 2>/dev/null; }

# Colour "r g b" of the window's client pixel x,y in a fresh screenshot.
window_pixel() {
    local X Y
    eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y)=')"
    import -window root -crop "1x1+$((X + $1))+$((Y + $2))" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

# Polls the window until pixel x,y shows colour $3; false after about $4 seconds (default 15).
wait_for_colour() {
    local got=""
    for _ in $(seq 1 $((${4:-15} * 4))); do
        got="$(window_pixel "$1" "$2")"
        close_to "$got" "$3" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.25
    done
    echo "last colour at $1,$2: $got, wanted $3" >&2
    return 1
}

# How many pixels of the region WxH+X+Y ($3) differ between the screenshots $1 and $2.
differing() {
    convert "$1" -crop "$3" +repage "$work/crop-a.png" &&
        convert "$2" -crop "$3" +repage "$work/crop-b.png" &&
        compare -metric AE "$work/crop-a.png" "$work/crop-b.png" null: 2>&1 | sed 's/[^0-9].*//'
}

# Waits up to 20 s for the demo to end by itself; returns its exit status (99: still running).
wait_for_exit() {
    for _ in $(seq 1 80); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
    done
    if kill -0 "$pid" 2>/dev/null; then
        stop_demo
        echo "still running 20 s later" >&2
        return 99
    fi
    wait "$pid"
    local status=$?
    pid=""
    return $status
}

# Escape through the keyboard of the focused window; then as wait_for_exit.
escape_and_wait() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key Escape
    wait_for_exit
}

# Lines must appear in the file in this order.
expect_in_order() {
    local file="$1" last=0 line n
    shift
    for line in "$@"; do
        n="$(grep -n -F -- "$line" "$file" 2>/dev/null | cut -d: -f1 | awk -v l="$last" '$1 > l { print; exit }')"
        if [ -z "$n" ]; then
            fail "'$line' missing from $(basename "$file") after line $last"
            return
        fi
        last="$n"
    done
}
