#!/usr/bin/env bash
# qimtool view --frames: a level written by the tests' level writer seen from its start and from a
# camera place, a Hammer map of the demo, a particle system, and bad requests with the documented
# exit statuses.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
export SDL_VIDEODRIVER=offscreen
mkdir -p "$work/data/maps"
cp "${QIM_TEST_DATA:?}/../fuzz/corpus/bsp/rooms.bsp" "$work/data/maps/rooms.bsp"
level="$work/data/maps/rooms.bsp"

pixel() { # file x y -> "r,g,b"
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -1
}
near() { # "r,g,b" "r,g,b" -> each channel within 3
    local IFS=,
    set -- $1 $2
    [ $# -eq 6 ] && [ $(( ($1-$4)*($1-$4) <= 9 && ($2-$5)*($2-$5) <= 9 && ($3-$6)*($3-$6) <= 9 )) -eq 1 ]
}
json_ok() { # out-file frames -> fails unless the statistics line has them and something was drawn
    grep -Eq "^\{\"frames\": $2, \"fps\": [0-9]+\.[0-9], \"draw_calls\": [1-9][0-9]*, \"triangles\": [1-9][0-9]*\}$" "$1"
}

expect_status 2 "no file" "$tool" view
expect_status 2 "png without frames" "$tool" view "$level" --png "$work/x.png"
expect_status 2 "frames without png" "$tool" view "$level" --frames 2
expect_status 2 "camera of two numbers" "$tool" view "$level" --frames 1 --camera 1,2 --png "$work/x.png"
expect_status 2 "no frames" "$tool" view "$level" --frames 0 --png "$work/x.png"
expect_status 1 "missing level" "$tool" view "$work/data/maps/none.bsp" --frames 1 --png "$work/x.png"
expect_status 1 "missing archive" "$tool" view rooms --archive "$work/none.pk3" --frames 1 --png "$work/x.png"
printf 'not a level' > "$work/data/maps/text.bsp"
expect_status 1 "damaged level" "$tool" view "$work/data/maps/text.bsp" --frames 1 --png "$work/x.png"
printf 'x' > "$work/data/notes.txt"
expect_status 1 "unknown kind" "$tool" view "$work/data/notes.txt" --frames 1 --png "$work/x.png"

# From the start (first room, facing the file's +x): the wall to room 1 in room 0's light, the
# textures being missing.
expect_status 0 "level from its start" "$tool" view "$level" --frames 3 --size 160x120 --png "$work/start.png"
json_ok "$work/out" 3 || fail "statistics: $(cat "$work/out")"
grep -q "textures were not found" "$work/err" || fail "no message about the missing textures"
# Room 0's light (240, 160, 80) brightened four times with its hue kept.
near "$(pixel "$work/start.png" 80 60)" "255,170,85" || fail "start view centre is $(pixel "$work/start.png" 80 60)"

# From the middle of room 2 facing +x: its end wall in room 2's light (160, 80, 240), brightened.
expect_status 0 "level from a camera place" "$tool" view "$level" --frames 2 --size 160x120 \
    --camera 20,2,4,90,0 --png "$work/room2.png"
json_ok "$work/out" 2 || fail "statistics: $(cat "$work/out")"
near "$(pixel "$work/room2.png" 80 60)" "170,85,255" || fail "room 2 centre is $(pixel "$work/room2.png" 80 60)"

# A level named as inside its data directory, without folder or extension.
(cd "$work/data" && "$tool" view rooms --frames 1 --size 64x48 --png "$work/named.png" >"$work/out" 2>"$work/err") ||
    fail "level by name: $(cat "$work/err")"
json_ok "$work/out" 1 || fail "statistics by name: $(cat "$work/out")"

map="$(ls "${QIM_DEMO_DATA:?}"/maps/*.map | head -1)"
expect_status 0 "hammer map" "$tool" view "$map" --frames 2 --size 160x120 --png "$work/map.png"
json_ok "$work/out" 2 || fail "map statistics: $(cat "$work/out")"

# A particle system in a scene of its own, seen from in front of its emitter: additive points
# light the middle of the picture.
expect_status 0 "particles make" "$tool" particles make "$work/fx.p3d" --colour 1,0.5,0.25 --period 0.01
expect_status 0 "particle system" "$tool" view "$work/fx.p3d" --frames 20 --size 160x120 --png "$work/fx.png"
grep -Eq '"draw_calls": [1-9]' "$work/out" || fail "particle statistics: $(cat "$work/out")"
[ "$(pixel "$work/fx.png" 80 60)" != "0,0,0" ] || fail "no particles in the middle of the picture"
printf 'P3D' > "$work/data/cut.p3d"
expect_status 1 "cut particle file" "$tool" view "$work/data/cut.p3d" --frames 1 --png "$work/x.png"

[ "$failures" -eq 0 ]
