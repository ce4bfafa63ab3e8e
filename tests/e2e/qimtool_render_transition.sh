#!/usr/bin/env bash
# qimtool render inside a scene transition: a red page whose animation ends by asking for a blue page
# entered by a dissolve; a frame inside the dissolve is the same on every run and mixes both pages,
# and one after it is the blue page alone.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
. "$(dirname "$0")/pixel_lib.bash"
export SDL_AUDIODRIVER=dummy

show="$work/show"
mkdir -p "$show/scripts" "$show/images"
for colour in red blue; do
    ffmpeg -v error -f lavfi -i "color=c=$colour:s=320x240" -frames:v 1 -y "$show/images/$colour.bmp" ||
        { fail "ffmpeg could not make the $colour picture"; exit 1; }
done
cat >"$show/scripts/show.app" <<'APP'
application show
{
    name = ShowTest
    width = 320
    height = 240
    episodestart = main
    episode main
    {
        import = main.epi
    }
}
APP
cat >"$show/scripts/main.epi" <<'EPI'
episode main
{
    scenestart = red
    scene red
    {
        import = red.scn
    }
    scene blue
    {
        import = blue.scn
    }
}
EPI
cat >"$show/scripts/red.scn" <<'SCN'
scene red
{
    method mth_init
    {
        code c
        {
            APP.SETBKG(red.bmp)
        }
    }
    method onward
    {
        code c
        {
            APP.GOTOSCENE(blue)
        }
    }
    animate wait
    {
        target = nothing
        property = alpha
        to = 0
        duration = 0.5
        mth_end = onward
    }
}
SCN
cat >"$show/scripts/blue.scn" <<'SCN'
scene blue
{
    transition = dissolve 1
    method mth_init
    {
        code c
        {
            APP.SETBKG(blue.bmp)
        }
    }
}
SCN

expect_status 0 "render inside the dissolve" "$tool" render "$show" --at 1 --png "$work/a.png"
expect_status 0 "the same render again" "$tool" render "$show" --at 1 --png "$work/b.png"
cmp -s "$work/a.png" "$work/b.png" || fail "two renders of a frame inside the dissolve differ"
read -r r g b <<<"$(file_pixel "$work/a.png" 160 120)"
{ [ "${r:-0}" -gt 40 ] && [ "${r:-0}" -lt 215 ] && [ "${b:-0}" -gt 40 ] && [ "${b:-0}" -lt 215 ]; } ||
    fail "the frame inside the dissolve is not a mix of red and blue: ${r:-?} ${g:-?} ${b:-?}"
expect_status 0 "render after the dissolve" "$tool" render "$show" --at 2 --png "$work/c.png"
close_to "$(file_pixel "$work/c.png" 160 120)" "0 0 255" || fail "after the dissolve the blue page is not alone"

[ "$failures" -eq 0 ] && echo "qimtool render inside a transition: all cases passed"
exit $((failures > 0))
