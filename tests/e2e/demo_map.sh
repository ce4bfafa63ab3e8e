#!/usr/bin/env bash
# The demo's maps page under Xvfb: the Hammer map stands still without the camera switch, and shows
# no white lines (none of its textures is near white: the lines were a portal's wire frame drawn
# across the doorway); with -camera the observer walks into it while W is held, so the picture
# changes.
set -u
. "$(dirname "$0")/demo_lib.bash"

run="$work/run"
cp -r "$data" "$run"
sed -i 's/scenestart = tovrin_demo/scenestart = maps/' "$run/scripts/tovrin_demo.epi"

# Polls until the middle of the window shows the map (the far wall), not the cleared background.
wait_for_map() {
    local before
    for _ in $(seq 1 60); do
        rm -f "$work/probe.png"
        shot "$work/probe.png"
        before="$(file_pixel "$work/probe.png" 200 150)"
        [ -n "$before" ] && ! close_to "$before" "0 0 0" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.25
    done
    return 1
}

start_demo "$run" -window || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }
wait_for_map || fail "the map is not drawn"
shot "$work/a.png"
sleep 1
shot "$work/b.png"
[ "$(differing "$work/a.png" "$work/b.png" 600x400+100+100)" = "0" ] || fail "the map moves without the camera switch"
white="$(convert "$work/a.png" -crop 700x420+50+120 +repage -fx '(r>0.92&&g>0.92&&b>0.92)?1:0' -format '%[fx:int(mean*w*h)]' info:)"
[ "${white:-1}" -lt 20 ] || fail "$white near-white pixels in the map (lines across the doorway?)"
stop_demo

start_demo "$run" -window -camera || { fail "no demo window with -camera"; cat "$run/stderr" >&2; exit 1; }
wait_for_map || fail "the map is not drawn with -camera"
shot "$work/c.png"
[ "$(differing "$work/a.png" "$work/c.png" 600x400+100+100)" = "0" ] ||
    fail "the observer at the origin does not see what the world's camera sees"
xdotool windowfocus --sync "$wid" && xdotool keydown w
sleep 1
xdotool keyup w
sleep 0.3
shot "$work/d.png"
moved="$(differing "$work/c.png" "$work/d.png" 600x400+100+100)"
[ "${moved:-0}" -gt 1000 ] || fail "holding W does not move the observer (${moved:-?} pixels changed)"
finish "PASS: the map stands still, and the observer walks into it with -camera"
