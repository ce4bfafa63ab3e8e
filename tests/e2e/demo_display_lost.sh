#!/usr/bin/env bash
# The X server goes away under the running demo: the program ends with status 1 and Xlib's message
# about the broken connection, without crashing on its way out.
set -u
[ -n "${QIM_TRACE:-}" ] && set -x
demo="${TOVRIN_DEMO:?}"
data="${QIM_DEMO_DATA:?}"
work="$(mktemp -d)"
xpid=""
pid=""
cleanup() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QIM_MESSAGES=stderr SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# A server of our own (Xvfb picks a free display and writes its number), since this test kills it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

run="$work/run"
cp -r "$data" "$run"
(cd "$run" && exec timeout -k 2 60 "$demo" -window >"$run/stdout" 2>"$run/stderr") &
pid=$!
wid=""
for _ in $(seq 1 200); do
    wid="$(xdotool search --name '^TovrinDemo$' 2>/dev/null | head -1)"
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$wid" ] || { echo "FAIL: no demo window" >&2; cat "$run/stderr" >&2; exit 1; }
# Into the slideshow with its timer, then the server goes.
sleep 2
kill "$xpid"
wait "$xpid" 2>/dev/null
xpid=""
wait "$pid"
status=$?
pid=""

failures=0
if [ "$status" -ne 1 ]; then
    echo "FAIL: exit status $status, wanted 1" >&2
    failures=1
fi
# Xlib words it one of two ways, by where the connection broke.
if ! grep -E -q "X connection to .* broken|XIO: +fatal IO error" "$run/stderr"; then
    echo "FAIL: no message about the broken connection" >&2
    failures=1
fi
if grep -E -q "AddressSanitizer|runtime error|corrupted|Segmentation" "$run/stderr"; then
    echo "FAIL: the program crashed on its way out" >&2
    failures=1
fi
[ "$failures" -eq 0 ] || { cat "$run/stderr" >&2; exit 1; }
echo "demo display lost: all checks passed"
