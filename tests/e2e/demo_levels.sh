#!/usr/bin/env bash
# The demo's levels and credits pages under Xvfb: the menu's Levels button leads to the level, whose
# tour camera moves the picture while nothing is pressed, and its Menu button leads back; the menu's
# Credits button shows the credits picture. Started on the levels page with -camera, the observer
# stands still at the level's start until W walks it forward.
set -u
. "$(dirname "$0")/demo_lib.bash"

# Polls until the middle of the window is drawn (not the cleared background).
wait_for_drawn() {
    local got
    for _ in $(seq 1 60); do
        got="$(window_pixel 400 300)"
        [ -n "$got" ] && ! close_to "$got" "0 0 0" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.25
    done
    return 1
}

run="$work/run"
cp -r "$data" "$run"
if ! start_demo "$run" -window; then
    fail "the window never appeared"
    cat "$run/stderr" >&2
    exit 1
fi
# The slideshow scene's menu button (656,544), then the menu's Levels button.
click 700 560
wait_for_colour $MENU_PROBE "$STD" || fail "the click did not bring the menu"
click ${MENU_AT[levels]}
# The levels page has a Menu button (128 x 40 at 656,544) where the menu has none.
xdotool mousemove --window "$wid" 100 100
wait_for_colour 670 564 "$STD" || fail "the Levels button did not bring the levels page"
wait_for_drawn || fail "the level is not drawn"
shot "$work/tour-a.png"
sleep 1
shot "$work/tour-b.png"
moved="$(differing "$work/tour-a.png" "$work/tour-b.png" 600x400+100+50)"
[ "${moved:-0}" -gt 1000 ] || fail "the tour does not move the camera (${moved:-?} pixels changed)"

# Back to the menu, then the credits: a plate of the credits picture where the menu has none.
click 720 564
wait_for_colour $MENU_PROBE "$STD" || fail "the levels page's Menu button did not bring the menu"
credits="$(file_pixel "$data/images/credits_backdrop.jpg" 20 500)"
close_to "$credits" "$(file_pixel "$data/images/menu.jpg" 20 500)" && fail "menu and credits look alike at 20,500"
click ${MENU_AT[credits]}
wait_for_colour 20 500 "$credits" || fail "the Credits button did not show the credits"
stop_demo

# With the observer keys, on the levels page from the start.
sed -i 's/scenestart = tovrin_demo/scenestart = levels/' "$run/scripts/tovrin_demo.epi"
if start_demo "$run" -window -camera; then
    wait_for_drawn || fail "the level is not drawn with -camera"
    # The page's caption fades up first; after that nothing moves without a key.
    sleep 2
    shot "$work/still-a.png"
    sleep 1
    shot "$work/still-b.png"
    [ "$(differing "$work/still-a.png" "$work/still-b.png" 600x400+100+50)" = "0" ] ||
        fail "with -camera the view moves while no key is held"
    xdotool windowfocus --sync "$wid" && xdotool keydown w
    sleep 1
    xdotool keyup w
    sleep 0.3
    shot "$work/walked.png"
    walked="$(differing "$work/still-b.png" "$work/walked.png" 600x400+100+50)"
    [ "${walked:-0}" -gt 1000 ] || fail "holding W does not move the observer (${walked:-?} pixels changed)"
    stop_demo
else
    fail "no demo window with -camera"
    cat "$run/stderr" >&2
fi
expect_no_messages "$run"
finish "demo levels and credits: all checks passed"
