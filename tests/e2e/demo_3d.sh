#!/usr/bin/env bash
# The demo's 3D scenes under Xvfb: lit shapes turn over the pictures, so two screenshots a moment
# apart differ in the middle of the window while a corner (picture only) stays the same.
set -u
. "$(dirname "$0")/demo_lib.bash"

run="$work/run"
cp -r "$data" "$run"
# Every slide the same picture: a tick then changes nothing on screen but the 3D scene, so a loaded
# machine whose shots span a tick still compares like with like. (A TGA's header must say its rows
# start at the top, as convert stores them, or it is shown upside down.)
for picture in "$run"/images/slide[1-8].*; do
    convert "$data/images/slide0.jpg" -orient TopLeft "$picture" || fail "cannot write $picture"
done
start_demo "$run" -window || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }
# The second timer step (2.7 s) brings the first 3D scene; a slow start brings it later.
sleep 3.5
still=0
for attempt in $(seq 1 30); do
    shot "$work/a.png"
    sleep 0.3
    shot "$work/b.png"
    middle="$(differing "$work/a.png" "$work/b.png" 300x300+250+150)"
    corner="$(differing "$work/a.png" "$work/b.png" 40x40+0+0)"
    echo "attempt $attempt: middle $middle corner $corner"
    # A corner that changes (the picture gone or replaced) proves nothing; try again.
    [ "${corner:-1}" = "0" ] || continue
    still=1
    [ "${middle:-0}" = "0" ] || finish "PASS: the 3D scene animates over the picture"
done
[ "$still" -eq 1 ] && fail "nothing moves in the middle of the window" || fail "the corner never stayed still between two shots"
finish ""
