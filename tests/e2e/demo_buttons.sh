#!/usr/bin/env bash
# The sample presentation's buttons under Xvfb with the OpenGL device: the mouse over a button shows
# its glow frame, a click switches the scene, the gallery's arrows step through the slides with
# wrap-around, and the menu's exit button ends the program with status 0.
set -u
. "$(dirname "$0")/demo_lib.bash"

# Plate colours of the button art (qimtool label): rest, glow, pressed.
STD="40 60 140"
GLOW="70 160 250"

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
wait_for_exit || fail "the exit button: exit status $?"

expect_in_order "$run/Application_windowed.log" "Direct Sound creation - successfull." "Shutdown block" \
    "Direct Sound destroyed." "Window closed."
expect_no_messages "$run"

finish "demo buttons: all checks passed"
