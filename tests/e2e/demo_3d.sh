#!/usr/bin/env bash
# The demo's 3D scenes under Xvfb: lit shapes turn over the pictures, so two screenshots a moment
# apart differ in the middle of the window while a corner (picture only) stays the same.
set -u
[ -n "${QIM_TRACE:-}" ] && set -x
if [ -z "${QIM_UNDER_XVFB:-}" ]; then
    exec timeout -k 5 110 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' env QIM_UNDER_XVFB=1 bash "$0" "$@"
fi
demo="${TOVRIN_DEMO:?}"
data="${QIM_DEMO_DATA:?}"
work="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QIM_MESSAGES=stderr SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

run="$work/run"
cp -r "$data" "$run"
(cd "$run" && exec timeout -k 2 60 "$demo" -window >"$run/stdout" 2>"$run/stderr") &
pid=$!
wid=""
for _ in $(seq 1 200); do
    wid="$(xdotool search --name '^TovrinDemo$' 2>/dev/null | head -1)"
    [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || { echo "FAIL: no demo window" >&2; exit 1; }
# The second timer step (2.7 s) brings the first 3D scene.
sleep 3.5

shot() { import -window "$wid" "$1" 2>/dev/null; }
# How many pixels of the region WxH+X+Y differ between the two shots.
differing() {
    convert "$work/a.png" -crop "$1" +repage "$work/a1.png"
    convert "$work/b.png" -crop "$1" +repage "$work/b1.png"
    compare -metric AE "$work/a1.png" "$work/b1.png" null: 2>&1 | sed 's/[^0-9].*//'
}
for attempt in 1 2 3 4 5; do
    shot "$work/a.png"
    sleep 0.3
    shot "$work/b.png"
    middle="$(differing 300x300+250+150)"
    corner="$(differing 40x40+0+0)"
    echo "attempt $attempt: middle $middle corner $corner"
    # A picture switch between the shots changes the corner too; try again.
    if [ "${corner:-1}" = "0" ]; then
        if [ "${middle:-0}" != "0" ]; then
            echo "PASS: the 3D scene animates over the picture"
            exit 0
        fi
        echo "FAIL: nothing moves in the middle of the window" >&2
        exit 1
    fi
done
echo "FAIL: the corner never stayed still between two shots" >&2
exit 1
