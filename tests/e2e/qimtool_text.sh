#!/usr/bin/env bash
# Text in a presentation made here: qimtool render draws a scene's texts (the same frame every
# time), qimtool check reports a font it cannot find and a character the font lacks, and qimtool
# label sets any Unicode caption in a font. Fonts come from fonts-dejavu-core at test time.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
. "$(dirname "$0")/authoring_lib.bash"
. "$(dirname "$0")/pixel_lib.bash"
export SDL_AUDIODRIVER=dummy

dejavu=/usr/share/fonts/truetype/dejavu
if [ ! -s "$dejavu/DejaVuSans.ttf" ]; then
    echo "fonts-dejavu-core is not installed: skipped"
    exit 0
fi
show="$work/show"
make_presentation "$show" || { fail "the presentation could not be made"; exit 1; }
# The directory and the file in another case than the script names them.
mkdir -p "$show/FONTS" && cp "$dejavu/DejaVuSans.ttf" "$show/FONTS/Caption.TTF"
sed -i 's/^    scene second$/    scene titles\n    {\n        import = titles.scn\n    }\n    scene second/' "$show/scripts/main.epi"
cat >"$show/scripts/titles.scn" <<'SCRIPT'
scene titles
{
    text title
    {
        string = "Große Überschrift, 2026"
        font = caption.ttf
        size = 40
        pos = 320,100
        align = center
    }
    text greeting
    {
        string = "سلام عليكم 中"
        font = "DejaVu Sans"
        size = 32
        pos = 620,300
        align = right
        colour = 255,220,0
        outline = 2
        outline_colour = 0,0,128
    }
    text lost
    {
        string = hi
        font = NoSuchFontAnywhere
    }
}
SCRIPT

expect_status 0 "render of the titles" "$tool" render "$show" --scene titles --at 0.5 --png "$work/t1.png"
grep -q "Cannot find font: NoSuchFontAnywhere" "$work/err" || fail "the missing font is not reported: $(cat "$work/err")"
expect_status 0 "the same render again" "$tool" render "$show" --scene titles --at 0.5 --png "$work/t2.png"
cmp -s "$work/t1.png" "$work/t2.png" || fail "two renders of the titles differ"
max_in() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info: 2>/dev/null; }
[ "$(max_in "$work/t1.png" 400x50+120+100)" = "1" ] || fail "no white ink where the title is set"
[ "$(max_in "$work/t1.png" 100x40+10+400)" = "0" ] || fail "ink where no text is"
# The yellow fill lies over the blue outline (green comes only from the fill).
green="$(convert "$work/t1.png" -crop 220x50+400+295 +repage -format '%[fx:maxima.g]' info: 2>/dev/null)"
awk -v g="$green" 'BEGIN { exit !(g > 0.8) }' || fail "the greeting's fill is not drawn over its outline: $green"
close_to "$(file_pixel "$work/t1.png" 5 5)" "0 0 0" || fail "the frame's corner is not black"

expect_status 1 "check of the presentation" "$tool" check "$show"
grep -qi "titles.scn:[0-9]*: error: text 'LOST': font 'NoSuchFontAnywhere'" "$work/out" "$work/err" ||
    fail "check does not report the missing font: $(cat "$work/out" "$work/err")"
grep -qi "titles.scn:[0-9]*: warning: text 'GREETING': font 'DejaVu Sans' has no glyph for U+4E2D" "$work/out" "$work/err" ||
    fail "check does not report the character without a glyph"
grep -q "unknown key" "$work/out" "$work/err" && fail "check does not know the text keys: $(cat "$work/out")"

expect_status 0 "label with Unicode" "$tool" label "$work/l1.bmp" "Größe سلام 2026" --size 200x50
expect_status 0 "label in a family at a size" "$tool" label "$work/l2.bmp" "Serif" --font "DejaVu Serif" --size 20
cmp -s "$work/l1.bmp" "$work/l2.bmp" && fail "two labels are alike"
expect_status 1 "label in a font that is nowhere" "$tool" label "$work/l3.bmp" "x" --font NoSuchFontAnywhere

[ "$failures" -eq 0 ] && echo "qimtool text: all cases passed"
exit $((failures > 0))
