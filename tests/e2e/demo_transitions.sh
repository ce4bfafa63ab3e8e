#!/usr/bin/env bash
# Transitions between the demo's pages under Xvfb: a frame taken while the menu dissolves into the
# gallery (0.5 s) is neither the menu nor the gallery: in a region where the two differ, its mean
# colour stands away from both.
set -u
lib="$(dirname "$0")/demo_lib.bash"
[ -f "$lib" ] || lib="$(dirname "$0")/../demo_lib.bash"
. "$lib"

run="$work/run"
cp -r "$data" "$run"
sed -i 's/scenestart = tovrin_demo/scenestart = menu/' "$run/scripts/tovrin_demo.epi"
# A slower dissolve leaves the screenshots time to catch it.
sed -i 's/^\(\s*\)transition = .*/\1transition = dissolve 2/' "$run/scripts/gallery.scn"
start_demo "$run" -window || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }
wait_for_colour $MENU_PROBE "$STD" || fail "no menu"
sleep 1.5
region=240x140+60+220
shot "$work/menu.png"

# Mean "r g b" (0-255) of the region of a screenshot.
mean() { convert "$1" -crop "$region" +repage -resize 1x1! -depth 8 txt:- | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1; }
apart() { # "r g b" "r g b": some channel more than 12 apart
    local a=($1) b=($2)
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ ${d#-} -gt 12 ] && return 0
    done
    return 1
}

xdotool mousemove --window "$wid" ${MENU_AT[gallery]}
sleep 0.6
xdotool click 1
xdotool mousemove --window "$wid" 20 20
for i in $(seq 1 12); do
    shot "$work/during-$i.png"
    sleep 0.1
done
sleep 3
shot "$work/gallery.png"
old="$(mean "$work/menu.png")" new="$(mean "$work/gallery.png")"
apart "$old" "$new" || fail "menu and gallery look alike in $region ($old, $new)"
between=""
for i in $(seq 1 12); do
    now="$(mean "$work/during-$i.png")"
    if apart "$now" "$old" && apart "$now" "$new"; then
        between="$now"
        break
    fi
done
[ -n "$between" ] || fail "no frame between the menu ($old) and the gallery ($new): a hard cut"
escape_and_wait || fail "Escape: exit status $?"
expect_no_messages "$run"
finish "demo transitions: the gallery dissolves in (a frame at $between)"
