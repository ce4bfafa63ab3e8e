#!/usr/bin/env bash
# The demo's shaders page under Xvfb: the menu's Shaders button leads to it; the sphere in the
# middle is coloured by its vertex shader (not the plain white of its vertices) and the colours
# move as the camera drifts; no shader file is reported as failing to assemble.
set -u
. "$(dirname "$0")/demo_lib.bash"

run="$work/run"
cp -r "$data" "$run"
sed -i 's/scenestart = tovrin_demo/scenestart = menu/' "$run/scripts/tovrin_demo.epi"

start_demo "$run" -window || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }
# The Shaders button (220 x 52 at 290,276) beside the others, which keep their places.
xdotool mousemove --window "$wid" 20 20
wait_for_colour 304 302 "$STD" || fail "the Shaders button is not drawn"
wait_for_colour 304 230 "$STD" || fail "the Gallery button moved"
xdotool mousemove --window "$wid" ${MENU_AT[shaders]}
sleep 0.6
xdotool click 1

# The scene's menu button (128 x 40 at 656,544) shows the switch; then the sphere's colours.
wait_for_colour 670 564 "$STD" || fail "the click did not bring the shaders page"
shaded=""
for _ in $(seq 1 60); do
    colour="$(window_pixel 400 300)"
    if [ -n "$colour" ] && ! close_to "$colour" "0 0 0" && ! close_to "$colour" "255 255 255"; then
        shaded="$colour"
        break
    fi
    sleep 0.25
done
[ -n "$shaded" ] || fail "the sphere is not coloured by its shader (last: ${colour:-none})"

shot "$work/a.png"
sleep 1.5
shot "$work/b.png"
moved="$(differing "$work/a.png" "$work/b.png" 240x240+280+180)"
[ "${moved:-0}" -gt 500 ] || fail "the colour wave does not move (${moved:-?} pixels changed)"

expect_no_messages "$run"
finish "PASS: the Shaders button leads to the page, where a vertex shader colours the sphere in waves"
