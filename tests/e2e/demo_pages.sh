#!/usr/bin/env bash
# Every page of the demo, visited by mouse under Xvfb: from the opening, the Menu button leads to
# the menu; each of the menu's buttons leads to its page and the page's Menu button back. Each
# page's screenshot differs from the menu's and is not blank; the exit, last, ends the program with
# status 0 and no message.
set -u
# A server of our own: ten pages outlast the shared helpers' time limit.
QIM_OWN_XVFB=1 . "$(dirname "$0")/demo_lib.bash"
QIM_DEMO_SECONDS=280

run="$work/run"
cp -r "$data" "$run"
start_demo "$run" -window || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }

# Spread of the colours of a screenshot (0 for one flat colour).
spread() { convert "$1" -colorspace gray -format '%[fx:int(standard_deviation*1000)]' info: 2>/dev/null; }

# check_page NAME SHOT PREVIOUS: the page differs from the page before it and is not blank.
check_page() {
    local changed flat
    changed="$(differing "$2" "$3" 800x600+0+0)"
    [ "${changed:-0}" -gt 20000 ] || fail "$1: only ${changed:-?} pixels changed from the page before"
    flat="$(spread "$2")"
    [ "${flat:-0}" -gt 40 ] || fail "$1: the page looks blank (spread ${flat:-?})"
}

# The opening: its pictures and its Menu button.
xdotool mousemove --window "$wid" 20 20
wait_for_colour $PAGE_PROBE "$STD" || fail "the opening has no Menu button"
sleep 1
shot "$work/opening.png"
click $PAGE_BACK
wait_for_colour $MENU_PROBE "$STD" || fail "the opening's Menu button did not bring the menu"
xdotool mousemove --window "$wid" 20 20
sleep 1
shot "$work/menu.png"
check_page menu "$work/menu.png" "$work/opening.png"

for page in $MENU_PAGES; do
    click ${MENU_AT[$page]}
    xdotool mousemove --window "$wid" 20 20
    if ! wait_for_colour $PAGE_PROBE "$STD" 30; then
        fail "the $page button did not bring its page"
        continue
    fi
    # Time for a transition to end and the page's 3D scene to draw.
    sleep 1.5
    rm -f "$work/$page.png"
    shot "$work/$page.png"
    check_page "$page" "$work/$page.png" "$work/menu.png"
    click $PAGE_BACK
    xdotool mousemove --window "$wid" 20 20
    wait_for_colour $MENU_PROBE "$STD" 30 || fail "the $page page's Menu button did not bring the menu back"
    sleep 1
done

click ${MENU_AT[exit]}
wait_for_exit || fail "the exit button: exit status $?"
expect_no_messages "$run"
finish "demo pages: every page visited by mouse, all checks passed"
