#!/usr/bin/env bash
# Every page of the demo, visited by keyboard under Xvfb: on the menu, Tab moves the focus along
# the buttons (the focused one glows) and Enter opens the page; on the page, Tab reaches its Menu
# button and Enter goes back. Each page's screenshot differs from the menu's.
set -u
lib="$(dirname "$0")/demo_lib.bash"
[ -f "$lib" ] || lib="$(dirname "$0")/../demo_lib.bash"
# A server of our own: ten pages outlast the shared helpers' time limit.
QIM_OWN_XVFB=1 . "$lib"
QIM_DEMO_SECONDS=280

run="$work/run"
cp -r "$data" "$run"
sed -i 's/scenestart = tovrin_demo/scenestart = menu/' "$run/scripts/tovrin_demo.epi"
start_demo "$run" -window || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }
xdotool mousemove --window "$wid" 20 20
xdotool windowfocus --sync "$wid"
wait_for_colour $MENU_PROBE "$STD" || fail "no menu"
sleep 1
shot "$work/menu.png"

# Presses Tab until pixel x,y glows; false after $3 presses.
tab_to() {
    for _ in $(seq 1 "$3"); do
        xdotool key Tab
        wait_for_colour "$1" "$2" "$GLOW" 1 && return 0
    done
    return 1
}

for page in $MENU_PAGES; do
    read -r x y <<<"${MENU_AT[$page]}"
    # The plate beside its label: 96 pixels left of the centre.
    if ! tab_to $((x - 96)) "$y" 12; then
        fail "Tab never reached the $page button"
        continue
    fi
    xdotool key Return
    wait_for_colour $PAGE_PROBE "$STD" 15 || wait_for_colour $PAGE_PROBE "$GLOW" 1 ||
        { fail "Enter on $page did not bring its page"; continue; }
    sleep 1.5
    rm -f "$work/$page.png"
    shot "$work/$page.png"
    changed="$(differing "$work/$page.png" "$work/menu.png" 800x600+0+0)"
    [ "${changed:-0}" -gt 20000 ] || fail "$page: only ${changed:-?} pixels changed from the menu"
    tab_to $PAGE_PROBE 6 || { fail "Tab never reached the $page page's Menu button"; continue; }
    xdotool key Return
    wait_for_colour $MENU_PROBE "$STD" || wait_for_colour $MENU_PROBE "$GLOW" 1 ||
        fail "Enter on the $page page's Menu button did not bring the menu"
    sleep 1
done

# The exit, last: Tab to it and Enter end the program.
if tab_to $MENU_PROBE 12; then
    xdotool key Return
    wait_for_exit || fail "Enter on Exit: exit status $?"
else
    fail "Tab never reached the exit"
fi
expect_no_messages "$run"
finish "demo keyboard: every page visited by keyboard, all checks passed"
