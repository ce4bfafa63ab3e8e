#!/usr/bin/env bash
# Fifty scene switches by clicking the sample presentation's buttons (menu -> credits -> menu ...)
# leave the demo's resident memory within 8 MB of what it was after the fifth: a finished scene
# gives back what it built. Each switch is awaited through a mark the new scene's start writes.
set -u
# A server of our own: fifty switches outlast the shared helpers' time limit.
QIM_OWN_XVFB=1 . "$(dirname "$0")/demo_lib.bash"
# Freed memory must be reusable for the figures to mean anything: no quarantine under ASan.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"

switches=50
limit_kb=$((8 * 1024))
run="$work/run"
cp -r "$data" "$run"
# Each scene's start dumps a small 3D scene of its own to <scene>.mark.
mark_scene() { # scene file, mark name
    local file="$run/scripts/$1"
    sed -i "s|^\(\s*\)APP.SETBKG(\(.*\))|&\n\1MARK.TOLOG($2.mark)|" "$file"
    # The 3D scene goes in as the scene's last entry.
    sed -i '$d' "$file"
    printf '    scene3d mark\n    {\n        shape dot\n        {\n            primitive = box\n            size = 0.1,0.1,0.1\n        }\n    }\n}\n' >>"$file"
    grep -q "MARK.TOLOG($2.mark)" "$file" || fail "no mark in $1"
}
mark_scene menu.scn menu
mark_scene credits.scn credits

# The process's resident set, in kB.
rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status"; }

# Waits up to 30 s for the mark $1 to appear.
wait_for_mark() {
    for _ in $(seq 1 300); do
        [ -s "$run/$1.mark" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The demo runs under `timeout`: its child, found through /proc (no procps needed).
demo_pid() {
    local status p parent
    for status in /proc/[0-9]*/status; do
        parent="$(sed -n 's/^PPid:[[:space:]]*//p' "$status" 2>/dev/null)"
        [ "$parent" = "$pid" ] || continue
        p="${status#/proc/}"
        p="${p%/status}"
        [ "$(readlink "/proc/$p/exe")" = "$(readlink -f "$demo")" ] && { echo "$p"; return; }
    done
}

click() { # x y: move there, let the button see the mouse, press
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.2
    xdotool click 1
}

start_slow_demo() { # as start_demo, with room for fifty switches
    (cd "$run" && exec timeout -k 2 200 "$demo" -window >"$run/stdout" 2>"$run/stderr") &
    pid=$!
    wid=""
    for _ in $(seq 1 300); do
        wid="$(xdotool search --name '^TovrinDemo$' 2>/dev/null | head -1)"
        [ -n "$wid" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

if ! start_slow_demo; then
    fail "the window never appeared"
    cat "$run/stderr" >&2
    exit 1
fi
program="$(demo_pid)"
[ -n "$program" ] || { fail "cannot find the demo's process"; exit 1; }

# The first scene's menu button (656,544, 128 x 40) leads to the menu.
rm -f "$run/menu.mark"
click 720 564
wait_for_mark menu || { fail "the menu never started"; cat "$run/stderr" >&2; exit 1; }

# Credits (a button of the menu's grid), then back (128 x 40 at 656,544), and so on.
fifth=""
for i in $(seq 1 "$switches"); do
    if [ $((i % 2)) -eq 1 ]; then next=credits; read -r x y <<<"${MENU_AT[credits]}"; else next=menu x=720 y=564; fi
    rm -f "$run/$next.mark"
    click "$x" "$y"
    if ! wait_for_mark "$next"; then
        fail "switch $i to $next did not happen"
        break
    fi
    if [ "$i" -eq 5 ]; then
        sleep 1
        fifth="$(rss_kb "$program")"
    fi
done
sleep 1
last="$(rss_kb "$program")"
echo "resident memory after switch 5: ${fifth:-?} kB, after switch $i: ${last:-?} kB"
if [ -n "$fifth" ] && [ -n "$last" ]; then
    [ $((last - fifth)) -le "$limit_kb" ] || fail "grew by $((last - fifth)) kB over $((i - 5)) switches"
else
    fail "no memory figures"
fi
escape_and_wait || fail "Escape: exit status $?"
expect_no_messages "$run"
finish "demo switch memory: all checks passed"
