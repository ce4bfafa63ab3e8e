#!/usr/bin/env bash
# qimtool obj make, md2 make and their info and dump: exit statuses, a written OBJ ball reads back
# with its two materials and every triangle, a written MD2 model with its frames and named
# animations, and files that are not models are refused without a crash.
set -u
. "$(dirname "$0")/qimtool_lib.bash"

expect_text() { # description text
    grep -qF -- "$2" "$work/out" || { fail "$1: no '$2'"; cat "$work/out" >&2; }
}

cd "$work"
expect_status 2 "obj without make" "$tool" obj
expect_status 2 "obj bad segments" "$tool" obj make b.obj --segments 2
expect_status 2 "md2 too many vertices" "$tool" md2 make t.md2 --segments 64 --rings 64
expect_status 2 "md2 bad frames" "$tool" md2 make t.md2 --frames 0

expect_status 0 "obj make" "$tool" obj make b.obj --segments 8 --color 1,0,0 --image skin.jpg
[ -s b.mtl ] || fail "obj make wrote no material library"
expect_status 0 "obj info" "$tool" info b.obj
expect_text "obj info" '"frames": 1, "events": []'
# 8 segments by 4 rings, the poles' collapsed triangles left out: 24 painted and 24 textured.
[ "$(grep -o '"primitives": 24, "indexed": true' "$work/out" | wc -l)" -eq 2 ] || fail "obj info: two subsets of 24"
expect_status 0 "obj dump" "$tool" dump b.obj
expect_text "obj dump" "Materials no = 2"
expect_text "obj dump" "map_kd       = skin.jpg"
expect_text "obj dump" "diffuse   = 1.000000, 0.000000, 0.000000"

expect_status 0 "md2 make" "$tool" md2 make t.md2 --frames 198 --segments 8 --rings 4
expect_status 0 "md2 info" "$tool" info t.md2
expect_text "md2 info" '"frames": 198'
expect_text "md2 info" '{"name": "STAND", "frames": 40}'
expect_text "md2 info" '{"name": "DEATH3", "frames": 8}'
expect_text "md2 info" '"primitives": 64, "indexed": false'
expect_status 0 "md2 dump" "$tool" dump t.md2
expect_text "md2 dump" "Frames    = 198"

expect_status 0 "short md2" "$tool" md2 make s.md2 --frames 45
expect_status 0 "short md2 info" "$tool" info s.md2
expect_text "short md2 info" '"events": [{"name": "STAND", "frames": 40}, {"name": "RUN", "frames": 5}]'

head -c 100 t.md2 >cut.md2
expect_status 1 "cut md2 info" "$tool" info cut.md2
expect_status 1 "cut md2 dump" "$tool" dump cut.md2
printf 'f 1 2 3\nv nonsense\n' >odd.obj
expect_status 0 "odd obj info" "$tool" info odd.obj
expect_text "odd obj info" '"primitives": 0'

[ "$failures" -eq 0 ] || exit 1
echo "qimtool obj and md2: all checks passed"
