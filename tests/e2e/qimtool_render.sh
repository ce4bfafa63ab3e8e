#!/usr/bin/env bash
# qimtool render: a presentation made here, played headless on the simulated clock: the same
# arguments give the same PNG, a later time in a scene with a turning box gives another, and the
# first scene shows its background picture.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
. "$(dirname "$0")/authoring_lib.bash"
. "$(dirname "$0")/pixel_lib.bash"
export SDL_AUDIODRIVER=dummy

show="$work/show"
make_presentation "$show" || { fail "the presentation could not be made"; exit 1; }

expect_status 0 "render of the first scene" "$tool" render "$show" --at 0.5 --png "$work/a.png"
expect_status 0 "the same render again" "$tool" render "$show" --at 0.5 --png "$work/b.png"
cmp -s "$work/a.png" "$work/b.png" || fail "two renders of the same frame differ"
[ "$(identify -format '%wx%h' "$work/a.png" 2>/dev/null)" = "640x480" ] || fail "the frame is not 640x480 as described"
close_to "$(file_pixel "$work/a.png" 20 20)" "$(file_pixel "$show/images/first.jpg" 20 20)" ||
    fail "the first scene does not show its picture: $(file_pixel "$work/a.png" 20 20)"

expect_status 0 "render of the second scene at 1 s" "$tool" render "$show/scripts/show.app" --scene second --at 1 --png "$work/c.png"
expect_status 0 "render of the second scene at 1 s again" "$tool" render "$show" --scene Second --at 1 --png "$work/d.png"
cmp -s "$work/c.png" "$work/d.png" || fail "two renders of the second scene differ"
expect_status 0 "render of the second scene at 2 s" "$tool" render "$show" --scene second --at 2 --png "$work/e.png"
cmp -s "$work/c.png" "$work/e.png" && fail "the box did not turn between 1 s and 2 s"
cmp -s "$work/a.png" "$work/c.png" && fail "the two scenes render alike"
close_to "$(file_pixel "$work/c.png" 20 20)" "$(file_pixel "$show/images/second.jpg" 20 20)" ||
    fail "the second scene does not show its picture"

expect_status 2 "render of a scene that does not exist" "$tool" render "$show" --scene nowhere --png "$work/f.png"
grep -q "FIRST" "$work/err" || fail "the scenes are not listed for an unknown one"
expect_status 2 "render without --png" "$tool" render "$show"

[ "$failures" -eq 0 ] && echo "qimtool render: all cases passed"
exit $((failures > 0))
