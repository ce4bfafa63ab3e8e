#!/usr/bin/env bash
# qimtool sprite make, wav and their dumpers: exit statuses, a sprite built from pictures reads back
# with its frames and events, and a written tone has the header asked for.
set -u
. "$(dirname "$0")/qimtool_lib.bash"

expect_line() { # description line
    grep -qxF -- "$2" "$work/out" || { fail "$1: no line '$2'"; cat "$work/out" >&2; }
}

cd "$work"
"$tool" picture a.bmp 1 --size 32x16 && "$tool" picture b.tga 2 --size 16x16 || fail "pictures"

expect_status 2 "sprite without make" "$tool" sprite
expect_status 2 "sprite without frames" "$tool" sprite make s.spr
expect_status 2 "bad layer offset" "$tool" sprite make s.spr --frame a a.bmp@1
expect_status 2 "event beyond the frames" "$tool" sprite make s.spr --frame a a.bmp --event STD 1
expect_status 1 "missing picture" "$tool" sprite make s.spr --frame a none.bmp
[ -e s.spr ] && fail "a failed make left a file"

expect_status 0 "sprite make" "$tool" sprite make s.spr --frame std a.bmp --frame glow a.bmp b.tga@32,0 \
    --event STD 0 --event GLOW 1 --event click 1,0
expect_status 0 "sprite dump" "$tool" dump s.spr
expect_line "dump" "Name = GLOW"
expect_line "dump" "Frames no = 2"
expect_line "dump" "Frame 1 uses index: 0"
[ "$(grep -c '^Name = ' "$work/out")" -eq 6 ] || fail "dump: the sprite, two frames and three events"

expect_status 2 "wav without notes" "$tool" wav t.wav
expect_status 2 "wav bad pitch" "$tool" wav t.wav H2:100
expect_status 2 "wav bad bits" "$tool" wav t.wav --bits 12 A4:100
expect_status 0 "wav" "$tool" wav t.wav --rate 8000 --bits 8 --channels 2 C4+E4:500 r:250 880:250
expect_status 0 "wav dump" "$tool" dump t.wav
expect_line "wav dump" "Channels = 2"
expect_line "wav dump" "Samples per second = 8000"
expect_line "wav dump" "Average bytes per second = 16000"
expect_line "wav dump" "Data size = 16000"
expect_line "wav dump" "Usable = yes"
printf 'RIFF\x04\x00\x00\x00WAVE' >cut.wav
expect_status 0 "cut wav dump" "$tool" dump cut.wav
expect_line "cut wav" "Usable = no"

[ "$failures" -eq 0 ] || exit 1
echo "qimtool sprite and wav: all checks passed"
