#!/usr/bin/env bash
# The demo's particles page under Xvfb: the menu's Particles button opens it, it shows glowing
# particles that move from one picture to the next, and its Menu button goes back.
set -u
. "$(dirname "$0")/demo_lib.bash"

# Pixels brighter than a sixth of full in the region WxH+X+Y of a screenshot.
lit() {
    convert "$1" -crop "$2" +repage -colorspace gray -threshold 16% -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}

run="$work/run"
cp -r "$data" "$run"
sed -i 's/scenestart = tovrin_demo/scenestart = menu/' "$run/scripts/tovrin_demo.epi"
start_demo "$run" -window || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }

# The Particles button (220 x 52 at 525,276) rests beside the others.
xdotool mousemove --window "$wid" 20 20
wait_for_colour 539 302 "$STD" || fail "the Particles button is not drawn at rest"
wait_for_colour $MENU_PROBE "$STD" || fail "the exit button moved"
click ${MENU_AT[particles]}

region=640x440+80+40
moving=""
for _ in $(seq 1 40); do
    sleep 0.25
    rm -f "$work/a.png" "$work/b.png"
    shot "$work/a.png"
    sleep 0.3
    shot "$work/b.png"
    bright="$(lit "$work/a.png" "$region")"
    changed="$(differing "$work/a.png" "$work/b.png" "$region")"
    if [ "${bright:-0}" -gt 200 ] && [ "${changed:-0}" -gt 200 ]; then
        moving=yes
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
done
[ -n "$moving" ] || fail "no moving particles after the Particles button (lit ${bright:-?}, changed ${changed:-?})"

# The page's Menu button (128 x 40 at 656,544) brings the menu back.
click 720 564
wait_for_colour $MENU_PROBE "$STD" || fail "the particles page's menu button did not bring the menu"
escape_and_wait || fail "the demo did not end on Escape"
expect_no_messages "$run"
finish "PASS: the Particles button opens a page of moving particles, and its Menu button goes back"
