#!/usr/bin/env bash
# qimplay under Xvfb: it plays the demo's data without the demo's compiled slideshow scene (the
# scene comes from its file alone: its menu button leads to the menu), F12 saves a screenshot in
# the presentation's directory, and a small presentation made here shows its picture and its
# button leads to its second scene.
set -u
. "$(dirname "$0")/demo_lib.bash"
tool="${QIMTOOL:?}"
player="${QIMPLAY:?}"
. "$(dirname "$0")/authoring_lib.bash"

run="$work/demo"
cp -r "$data" "$run"
if start_program "$work" TovrinDemo "$player" "$run" -window -log; then
    # The menu button of the scene file (128 x 40 at 656,544), then the menu's exit button.
    xdotool mousemove --window "$wid" 100 100
    wait_for_colour 670 564 "$STD" || fail "the demo scene's button is not drawn"
    click 700 560
    wait_for_colour $MENU_PROBE "$STD" || fail "the button did not bring the menu"
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key F12
    for _ in $(seq 1 40); do
        [ -s "$run/screenshot-001.png" ] && break
        sleep 0.25
    done
    if [ "$(identify -format '%wx%h' "$run/screenshot-001.png" 2>/dev/null)" != "800x600" ]; then
        fail "F12 did not save an 800x600 screenshot-001.png in the presentation's directory"
    else
        close_to "$(file_pixel "$run/screenshot-001.png" $MENU_PROBE)" "$STD" || fail "the screenshot does not show the menu"
    fi
    grep -q "Screenshot saved: screenshot-001.png" "$run/Application_windowed.log" || fail "the screenshot is not logged"
    # Paused, no frame is drawn by the loop: F12 draws one for itself, with the next free number.
    xdotool key p
    sleep 0.5
    xdotool key F12
    for _ in $(seq 1 40); do
        [ -s "$run/screenshot-002.png" ] && break
        sleep 0.25
    done
    [ -s "$run/screenshot-002.png" ] || fail "F12 while paused saved no screenshot-002.png"
    xdotool key p
    click ${MENU_AT[exit]}
    wait_for_exit || fail "the menu's exit button: exit status $?"
    expect_no_messages "$work/stderr" "the demo's data"
else
    fail "qimplay's window never appeared for the demo's data"
    cat "$work/stderr" >&2
fi

show="$work/show"
make_presentation "$show" || fail "the presentation could not be made"
if start_program "$work" ShowTest "$player" "$show/scripts/show.app" -window; then
    wait_for_colour 20 20 "$(file_pixel "$show/images/first.jpg" 20 20)" || fail "the first scene's picture is not shown"
    click 540 420
    wait_for_colour 20 20 "$(file_pixel "$show/images/second.jpg" 20 20)" || fail "the button did not lead to the second scene"
    escape_and_wait || fail "Escape: exit status $?"
else
    fail "qimplay's window never appeared for the small presentation"
    cat "$work/stderr" >&2
fi

"$player" "$work/nothing-here" >/dev/null 2>"$work/err"
[ $? -eq 1 ] && grep -q "not found" "$work/err" || fail "a missing presentation is not refused with a reason"

finish "qimplay: all cases passed"
