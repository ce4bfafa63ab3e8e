#!/usr/bin/env bash
# qimtool check: the demo's data reports nothing; copies with faults report each at its file and
# line, with exit status 1 for errors.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
data="${QIM_DEMO_DATA:?}"

line_of() { grep -n -F -- "$2" "$1" | head -1 | cut -d: -f1; }
expect_report() { grep -q -F -- "$1" "$work/out" || fail "not reported: $1"; }

for target in "$data" "$data/scripts/tovrin_demo.app"; do
    expect_status 0 "check of $target" "$tool" check "$target"
    if [ -s "$work/out" ]; then
        fail "check of $target reported:"
        cat "$work/out" >&2
    fi
done

# A typo in a method name, a missing picture and an unknown key.
copy="$work/copy"
cp -r "$data" "$copy"
scn="$copy/scripts/menu.scn"
sed -i -e 's/mth_click = mth_models/mth_click = mth_modles/' -e 's/APP.SETBKG(menu.jpg)/APP.SETBKG(menu_gone.jpg)/' \
    -e '0,/pos = 55,204/s//pos = 55,204\n        colour = 255,0,0/' "$scn"
expect_status 1 "check of a copy with three faults" "$tool" check "$copy"
expect_report "$scn:$(line_of "$scn" mth_modles): error: mth_click 'mth_modles' of button 'models' names no method of the scene"
expect_report "$scn:$(line_of "$scn" menu_gone.jpg): error: picture 'menu_gone.jpg' not found in images/"
expect_report "$scn:$(line_of "$scn" 'colour = 255'): warning: unknown key 'colour' in sprite 'slideshow'"
[ "$(wc -l <"$work/out")" -eq 3 ] || { fail "expected exactly three reports"; cat "$work/out" >&2; }

# More faults, each in its own file: syntax, a damaged WAV, a scene and a sprite named but absent,
# an unknown entry, a missing episode file, a damaged LightWave scene and one whose object is gone.
copy2="$work/copy2"
cp -r "$data" "$copy2"
printf 'RIFF\004\000\000\000WAVEjunk' >"$copy2/sounds/glow.wav"
credits="$copy2/scripts/credits.scn"
printf '{\n    stray = 1\n}\n' >>"$credits"
models="$copy2/scripts/models.scn"
sed -i '0,/APP.GOTOSCENE(menu)/s//APP.GOTOSCENE(nowhere)/' "$models"
gallery="$copy2/scripts/gallery.scn"
sed -i '0,/sprite = next/s//sprite = nest/' "$gallery"
sed -i '0,/^{/s//{\n    widget w1\n    {\n    }/' "$gallery"
sed -i 's/import = maps.scn/import = maps_gone.scn/' "$copy2/scripts/tovrin_demo.epi"
printf 'not a scene\n' >"$copy2/scenes/orbit.lws"
rm "$copy2/objects/torus.lwo"
expect_status 1 "check of a copy with more faults" "$tool" check "$copy2"
menu2="$copy2/scripts/menu.scn"
expect_report "$menu2:$(line_of "$menu2" glow.wav): error: sound 'glow.wav': the sound decoder refuses it ("
expect_report "$credits:$(($(wc -l <"$credits") - 2)): error: \"{\" without a header"
expect_report "$models:$(line_of "$models" 'GOTOSCENE(nowhere)'): error: GOTOSCENE target 'nowhere' names no scene of the episode"
expect_report "$gallery:$(line_of "$gallery" 'sprite = nest'): error: sprite 'nest' of button"
expect_report "$gallery:$(line_of "$gallery" 'widget w1'): warning: unknown entry 'widget' in scene"
epi="$copy2/scripts/tovrin_demo.epi"
expect_report "$epi:$(line_of "$epi" maps_gone.scn): error: scene file 'maps_gone.scn' not found in scripts/"
demo="$copy2/scripts/tovrin_demo.scn"
expect_report "$demo:$(line_of "$demo" 'import = orbit.lws'): error: LightWave scene 'orbit.lws': the LightWave scene reader refuses it"
expect_report "$demo:$(line_of "$demo" 'import = spin.lws'): error: LightWave scene 'spin.lws': its object 'Objects/torus.lwo' is found neither"

# Shader files of shapes: one that does not assemble, one of the other stage, one that is not there.
copy3="$work/copy3"
cp -r "$data" "$copy3"
printf 'vs_1_1\nmov oPos, v0\nfrobnicate r0\n' >"$copy3/shaders/wave.vsh"
cp "$copy3/shaders/tint.psh" "$copy3/shaders/swapped.vsh"
shaders="$copy3/scripts/shaders.scn"
sed -i -e 's/pixel_shader = tint.psh/pixel_shader = tint_gone.psh\n            vertex_shader = swapped.vsh/' \
    -e '0,/primitive = sphere/s//primitive = sphere\n            pixel_shader = wave.vsh/' "$shaders"
expect_status 1 "check of a copy with faulty shaders" "$tool" check "$copy3"
expect_report "$shaders:$(line_of "$shaders" 'vertex_shader = wave.vsh'): error: vertex shader 'wave.vsh': the assembler refuses it (line 3: "
expect_report "$shaders:$(line_of "$shaders" 'pixel_shader = wave.vsh'): error: pixel shader 'wave.vsh': the assembler refuses it"
expect_report "$shaders:$(line_of "$shaders" tint_gone.psh): error: pixel shader 'tint_gone.psh' not found in shaders/"
expect_report "$shaders:$(line_of "$shaders" swapped.vsh): error: vertex shader 'swapped.vsh': it holds ps_2_0 code"

# Usage and a directory that holds no presentation.
expect_status 2 "check without a presentation" "$tool" check
expect_status 1 "check of a directory without scripts" "$tool" check "$work"
grep -q "no .app file" "$work/err" || fail "the missing description is not explained"

[ "$failures" -eq 0 ] && echo "qimtool check: all cases passed"
exit $((failures > 0))
