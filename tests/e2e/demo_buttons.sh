#!/usr/bin/env bash
# The sample presentation's buttons under Xvfb with the OpenGL device: the mouse over a button shows
# its glow frame, a click switches the scene, the gallery's arrows step through the slides with
# wrap-around, and the menu's exit button ends the program with status 0.
set -u
. "$(dirname "$0")/demo_lib.bash"

move() { xdotool mousemove --window "$wid" "$1" "$2"; }
click() { # x y: move there first, so the button glows, then press and release
    move "$1" "$2"
    # A second press within the double-click time arrives as a double click, which buttons ignore.
    sleep 0.6
    xdotool click 1
}

run="$work/run"
cp -r "$data" "$run"
if ! start_demo "$run" -window -log; then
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

# A click switches to the menu: its exit button appears.
click 700 560
wait_for_colour $MENU_PROBE "$STD" || fail "the click did not bring the menu"

# The gallery: the first slide, then next, previous, previous (wrapping to the last slide).
click ${MENU_AT[gallery]}
wait_for_colour 60 300 "$(file_pixel "$data/images/slide0.jpg" 60 300)" || fail "the gallery did not show slide 0"
# Previous (128 x 40 at 24,544) and Next (at 168,544).
click 232 564
wait_for_colour 60 300 "$(file_pixel "$data/images/slide1.tga" 60 300)" || fail "next did not show slide 1"
click 88 564
wait_for_colour 60 300 "$(file_pixel "$data/images/slide0.jpg" 60 300)" || fail "previous did not show slide 0"
click 88 564
wait_for_colour 60 300 "$(file_pixel "$data/images/slide8.tga" 60 300)" || fail "previous did not wrap to slide 8"

# Back to the menu, and out through its exit button.
click $PAGE_BACK
wait_for_colour $MENU_PROBE "$STD" || fail "the gallery's menu button did not bring the menu"
click ${MENU_AT[exit]}
wait_for_exit || fail "the exit button: exit status $?"

expect_in_order "$run/Application_windowed.log" "Direct Sound creation - successfull." "Shutdown block" \
    "Direct Sound destroyed." "Window closed."
expect_no_messages "$run"

finish "demo buttons: all checks passed"
