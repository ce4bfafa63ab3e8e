#!/usr/bin/env bash
# qimtool render-mesh: a generated sphere lands in the middle of the picture, a frame-set file's
# animation step changes the picture, and bad requests get the documented exit statuses.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
data="${QIM_TEST_DATA:?}/geometry"
export SDL_VIDEODRIVER=offscreen

pixel() { # file x y -> "r,g,b"
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -1
}

expect_status 2 "no source" "$tool" render-mesh --png "$work/x.png"
expect_status 2 "no --png" "$tool" render-mesh sphere
expect_status 2 "unknown primitive" "$tool" render-mesh teapot --png "$work/x.png"
expect_status 2 "bad eye" "$tool" render-mesh sphere --eye 1,2 --png "$work/x.png"
expect_status 1 "missing file" "$tool" render-mesh "$work/missing.f3d" --png "$work/x.png"
expect_status 1 "cut file" "$tool" render-mesh "$data/cut.f3d" --png "$work/x.png"

expect_status 0 "sphere" "$tool" render-mesh sphere --size 64x48 --eye 0,0,-5 --png "$work/sphere.png"
[ "$(pixel "$work/sphere.png" 32 24)" = "48,128,224" ] || fail "sphere centre is $(pixel "$work/sphere.png" 32 24)"
[ "$(pixel "$work/sphere.png" 1 1)" = "0,0,0" ] || fail "sphere corner is $(pixel "$work/sphere.png" 1 1)"
expect_status 0 "background" "$tool" render-mesh sphere --size 64x48 --background 102030 --png "$work/bg.png"
[ "$(pixel "$work/bg.png" 1 1)" = "16,32,48" ] || fail "background is $(pixel "$work/bg.png" 1 1)"

expect_status 0 "frame set at rest" "$tool" render-mesh "$data/walk.f3d" --size 64x48 --eye 3,0.5,-6 --at 3,0.5,0 \
    --png "$work/rest.png"
expect_status 0 "frame set one step on" "$tool" render-mesh "$data/walk.f3d" --size 64x48 --eye 3,0.5,-6 \
    --at 3,0.5,0 --steps 1 --png "$work/step.png"
cmp -s "$work/rest.png" "$work/step.png" && fail "the event's step did not change the picture"

[ "$failures" -eq 0 ]
