#!/usr/bin/env bash
# The demo's words set as text under Xvfb: the menu's caption is drawn over the menu's picture (its
# line differs from the picture where the words stand), the opening's title fades up over the
# pictures, and the credits' lines roll (two shots a second apart differ in the middle column
# while the corners stay).
set -u
lib="$(dirname "$0")/demo_lib.bash"
[ -f "$lib" ] || lib="$(dirname "$0")/../demo_lib.bash"
. "$lib"

run="$work/run"
cp -r "$data" "$run"
start_demo "$run" -window -log || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }
xdotool mousemove --window "$wid" 20 20

# The opening's title (38 px at 580,56) and line of text (at 582,108) in the pictures' clear column.
sleep 4
shot "$work/opening.png"
convert "$data/images/slide0.jpg" -resize '800x600!' "$work/slide0.png"
ink="$(differing "$work/opening.png" "$work/slide0.png" 200x40+580+56)"
[ "${ink:-0}" -gt 300 ] || fail "no title over the opening's picture (${ink:-?} pixels differ)"

# The menu's caption: a centred line at y 150 over the menu's picture.
click $PAGE_BACK
wait_for_colour $MENU_PROBE "$STD" || fail "no menu"
xdotool mousemove --window "$wid" 20 20
sleep 1.5
shot "$work/menu.png"
convert "$data/images/menu.jpg" -resize '800x600!' "$work/menu-picture.png"
ink="$(differing "$work/menu.png" "$work/menu-picture.png" 640x24+80+150)"
[ "${ink:-0}" -gt 500 ] || fail "no caption on the menu (${ink:-?} pixels differ from the picture)"
clean="$(differing "$work/menu.png" "$work/menu-picture.png" 40x40+0+0)"
[ "${clean:-1}" -lt 200 ] || fail "the menu's picture itself is not where the caption test expects it"

# The credits roll.
click ${MENU_AT[credits]}
xdotool mousemove --window "$wid" 20 20
wait_for_colour $PAGE_PROBE "$STD" || fail "no credits page"
sleep 2
shot "$work/credits-a.png"
sleep 1
shot "$work/credits-b.png"
rolled="$(differing "$work/credits-a.png" "$work/credits-b.png" 600x400+100+60)"
[ "${rolled:-0}" -gt 500 ] || fail "the credits do not roll (${rolled:-?} pixels changed)"
corner="$(differing "$work/credits-a.png" "$work/credits-b.png" 40x40+0+0)"
[ "${corner:-1}" = "0" ] || fail "the credits' corner changed while the text rolled"

# The text objects say what they hold in the log.
escape_and_wait || fail "Escape: exit status $?"
grep -q "Choose a page" "$run/Application_windowed.log" || fail "the menu's caption is not in the log"
expect_no_messages "$run"
finish "demo text: titles, captions and rolling credits are drawn"
