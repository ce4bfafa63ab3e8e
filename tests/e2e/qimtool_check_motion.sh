#!/usr/bin/env bash
# qimtool check and the keys of motion: transitions, background blends and animate entries that read
# well report nothing (and their PLAY/STOP statements are known); values that do not read are each
# reported at their line.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
. "$(dirname "$0")/authoring_lib.bash"

show="$work/show"
make_presentation "$show" || { fail "the presentation could not be made"; exit 1; }
scn="$show/scripts/first.scn"
# Keys of the scene right after its opening brace, an animation and statements before its end.
sed -i -e '0,/^{/s//{\n    transition = fade 0.5 255,255,255\n    bkg_transition = dissolve 1/' "$scn"
sed -i -e '$d' "$scn"
cat >>"$scn" <<'SCRIPT'
    method mth_grow
    {
        code c
        {
            grow.PLAY();grow.STOP()
        }
    }
    animate grow
    {
        target = next
        property = scale
        from = 1
        to = 1.5
        duration = 0.4
        ease = out_back
        loop = pingpong
        start = manual
        mth_end = mth_next
    }
}
SCRIPT
expect_status 0 "check of good motion keys" "$tool" check "$show"
[ -s "$work/out" ] && { fail "good motion keys reported:"; cat "$work/out" >&2; }

line_of() { grep -n -F -- "$2" "$1" | head -1 | cut -d: -f1; }
expect_report() { grep -q -F -- "$1" "$work/out" || fail "not reported: $1"; }
sed -i -e 's/transition = fade 0.5 255,255,255/transition = fade_out 0.5/' -e 's/bkg_transition = dissolve 1/bkg_transition = wipe_left 1/' \
    -e 's/ease = out_back/ease = bounce/' -e 's/target = next/target = nowhere/' -e 's/mth_end = mth_next/mth_end = mth_gone/' \
    -e 's/grow.STOP()/grow.REWIND()/' "$scn"
expect_status 1 "check of faulty motion keys" "$tool" check "$show"
expect_report "$scn:$(line_of "$scn" 'transition = fade_out'): error: transition 'fade_out 0.5': unknown kind 'fade_out'"
expect_report "$scn:$(line_of "$scn" 'bkg_transition'): error: bkg_transition 'wipe_left 1': a background blends only with dissolve SECONDS"
expect_report "$scn:$(line_of "$scn" 'animate grow'): error: animate 'grow': ease 'bounce' is none of"
expect_report "$scn:$(line_of "$scn" 'target = nowhere'): error: target 'nowhere' of animate 'grow' names no sprite, button or text of the scene"
expect_report "$scn:$(line_of "$scn" 'mth_end = mth_gone'): error: mth_end 'mth_gone' of animate 'grow' names no method of the scene"
expect_report "an animation has no command 'REWIND'"

[ "$failures" -eq 0 ] && echo "qimtool check of motion keys: all cases passed"
exit $((failures > 0))
