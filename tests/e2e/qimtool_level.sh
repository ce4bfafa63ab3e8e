#!/usr/bin/env bash
# qimtool level make: bad arguments are refused, a written level reads back with its rooms as
# leaves and clusters, one patch, one mesh face and its light maps, its pictures are written when
# asked for, and qimtool view draws it from its player start.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
. "$(dirname "$0")/pixel_lib.bash"

expect_text() { # description text
    grep -qF -- "$2" "$work/out" || { fail "$1: no '$2'"; cat "$work/out" >&2; }
}

cd "$work"
expect_status 2 "level without make" "$tool" level
expect_status 2 "level make without a file" "$tool" level make
for rooms in 0 17 x ""; do
    expect_status 2 "--rooms '$rooms'" "$tool" level make l.bsp --rooms "$rooms"
done
expect_status 2 "unknown option" "$tool" level make l.bsp --doors 2
[ -e l.bsp ] && fail "a refused command wrote the level"
expect_status 1 "a folder that is not there" "$tool" level make missing/l.bsp

for rooms in 1 4; do
    expect_status 0 "make $rooms rooms" "$tool" level make "l$rooms.bsp" --rooms "$rooms"
    expect_status 0 "info of $rooms rooms" "$tool" info "l$rooms.bsp"
    expect_text "$rooms rooms" "\"leaves\": $rooms,"
    expect_text "$rooms rooms" "\"clusters\": $rooms,"
    expect_text "$rooms rooms" '"patches": 1, "meshes": 1'
    expect_text "$rooms rooms" '"light_maps": 1'
done

mkdir -p data/maps data/images
expect_status 0 "make with pictures" "$tool" level make data/maps/rooms.bsp --textures data/images
for picture in level_floor level_wall level_ceiling level_dais; do
    [ "$(identify -format '%wx%h' "data/images/$picture.jpg" 2>/dev/null)" = "64x64" ] ||
        fail "no 64 x 64 $picture.jpg"
done
# Drawn from the player start with its pictures: the middle is lit, not the cleared background.
export SDL_VIDEODRIVER=offscreen
expect_status 0 "view" "$tool" view data/maps/rooms.bsp --frames 2 --png view.png
centre="$(file_pixel view.png 400 300)"
[ -n "$centre" ] && ! close_to "$centre" "0 0 0" || fail "the view from the start shows nothing at the middle ($centre)"
expect_no_messages "$work/err" "the view"

[ "$failures" -eq 0 ] && echo "qimtool level: all cases passed"
exit $((failures > 0))
