#!/usr/bin/env bash
# qimtool view in a window on an X server: the frame rate shows in the title, holding W flies the
# observer into a Hammer map of the demo, and Escape closes the window.
set -u
if [ -z "${QIM_UNDER_XVFB:-}" ]; then
    exec timeout -k 5 110 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' env QIM_UNDER_XVFB=1 bash "$0" "$@"
fi
. "$(dirname "$0")/qimtool_lib.bash"
export SDL_VIDEODRIVER=x11 QIM_MESSAGES=stderr SDL_AUDIODRIVER=dummy
map="${QIM_DEMO_DATA:?}/maps/halls.map"

(exec timeout -k 2 80 "$tool" view "$map" --size 320x240 >"$work/out" 2>"$work/err") &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
wid=""
for _ in $(seq 1 300); do
    wid="$(xdotool search --name '^qimtool view .* - [0-9.]+ fps$' 2>/dev/null | head -1)"
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$wid" ]; then
    fail "no window with the frame rate in its title"
    cat "$work/err" >&2
    exit 1
fi

import -window "$wid" "$work/a.png" 2>/dev/null
xdotool windowfocus --sync "$wid" && xdotool keydown w
sleep 1
xdotool keyup w
sleep 0.3
import -window "$wid" "$work/b.png" 2>/dev/null
changed="$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1)"
[ "${changed:-0}" -gt 500 ] 2>/dev/null || fail "holding W does not move the observer (${changed:-?} pixels changed)"

xdotool windowfocus --sync "$wid" && xdotool key Escape
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "Escape does not close the window"
else
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "exit $status after Escape"
fi
[ "$failures" -eq 0 ]
