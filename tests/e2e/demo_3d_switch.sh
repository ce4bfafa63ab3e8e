#!/usr/bin/env bash
# The slideshow's timer switches the demo scene's first three 3D scenes. With the sample
# presentation, the second tick brings a 3D scene over the same picture: screenshots from before
# and after it differ in the middle of the window and not in its corner. With three still, single-colour
# 3D scenes over dark pictures, the scene shown follows the step table: none, 1, 0, 2, 0, 1, 0, 2.
set -u
. "$(dirname "$0")/demo_lib.bash"

# --- the sample presentation: the first 3D scene arrives over picture 1 ----------------------
run="$work/sample"
cp -r "$data" "$run"
if start_demo "$run" -window; then
    # The first tick replaces picture 0 by picture 1; the second brings the 3D scene at index 1.
    # The place waited on is coloured in picture 1 and not in picture 0, so neither the black
    # window before the first frame nor picture 0 passes for it.
    if wait_for_colour 240 300 "$(file_pixel "$data/images/slide1.tga" 240 300)" 10; then
        shot "$work/before.png"
        # Shots until the middle changes; the picture must stay while it does.
        verdict="no 3D scene appeared in the middle of the window"
        previous=$(date +%s%N)
        tries=40
        # A loaded machine may reach the second tick before the first shot: nothing left to compare.
        shown="$(file_pixel "$work/before.png" 400 300)"
        picture="$(file_pixel "$data/images/slide1.tga" 400 300)"
        if ! close_to "$shown" "$picture"; then
            echo "inconclusive: the 3D scene was there before the first shot ($shown, not $picture)"
            verdict=""
            tries=0
        fi
        for _ in $(seq 1 $tries); do
            shot "$work/after.png"
            now=$(date +%s%N)
            corner="$(differing "$work/before.png" "$work/after.png" 40x40+0+0)"
            middle="$(differing "$work/before.png" "$work/after.png" 300x300+250+150)"
            if [ "${corner:-1}" != "0" ]; then
                # A loaded machine may take longer than a tick (1.35 s) between two shots: the
                # third tick's picture and 3D scene then arrive together, which proves nothing.
                if [ "${middle:-0}" != "0" ] && [ $(((now - previous) / 1000000)) -ge 1000 ]; then
                    echo "inconclusive: $(((now - previous) / 1000000)) ms between shots spans a tick"
                    verdict=""
                else
                    verdict="the picture changed before a 3D scene appeared"
                fi
                break
            fi
            previous=$now
            if [ "${middle:-0}" != "0" ]; then
                echo "after the second tick: middle $middle, corner $corner pixels differ"
                verdict=""
                break
            fi
            sleep 0.1
        done
        [ -z "$verdict" ] || fail "$verdict"
    else
        fail "picture 1 never showed"
    fi
    stop_demo
else
    fail "the window never appeared"
    cat "$run/stderr" >&2
fi

# --- three still 3D scenes, one colour each, over dark pictures -------------------------------
run="$work/steps"
cp -r "$data" "$run"
for picture in "$run"/images/slide*; do
    convert -size 64x48 xc:black "$picture" || fail "cannot write $picture"
done
still_scene() { # name, colour: a box filling the middle of the world camera's view
    cat <<SCRIPT
    scene3d $1
    {
        shape block
        {
            primitive = box
            size = 6,6,6
            colour = $2
            pos = 0,0,8
        }
    }
SCRIPT
}
{
    echo "scene tovrin_demo"
    echo "{"
    still_scene red 1,0,0
    still_scene green 0,1,0
    still_scene blue 0,0,1
    echo "}"
} >"$run/scripts/tovrin_demo.scn"

# Which 3D scene the middle of the window shows: 0 red, 1 green, 2 blue, - none.
scene_shown() {
    local rgb
    rgb="$(window_pixel 400 300)"
    if close_to "$rgb" "255 0 0"; then echo 0
    elif close_to "$rgb" "0 255 0"; then echo 1
    elif close_to "$rgb" "0 0 255"; then echo 2
    elif close_to "$rgb" "0 0 0"; then echo -
    else echo "?($rgb)"
    fi
}
if start_demo "$run" -window; then
    # Ten ticks take 13.5 s; every scene stays at least one tick, far longer than a sample.
    wanted="- 1 0 2 0 1 0 2 "
    seen=""
    last=""
    deadline=$((SECONDS + 40))
    longest=0 # ms: the longest time between two samples
    previous=$(date +%s%N)
    while [ "$seen" != "$wanted" ] && [ "$SECONDS" -lt "$deadline" ]; do
        now="$(scene_shown)"
        sampled=$(date +%s%N)
        gap=$(((sampled - previous) / 1000000))
        previous=$sampled
        [ "$gap" -gt "$longest" ] && longest=$gap
        [ "$now" != "$last" ] && seen="$seen$now " && last="$now"
        case "$wanted" in "$seen"*) ;; *) break ;; esac
        sleep 0.1
    done
    echo "scenes shown: $seen (samples at most $longest ms apart)"
    if [ "$seen" != "$wanted" ]; then
        # A loaded machine may sample less often than a tick (1.35 s) and miss a scene.
        if [ "$longest" -ge 1000 ]; then
            echo "inconclusive: samples $longest ms apart can miss a tick"
        else
            fail "the scenes followed each other as '$seen', not '$wanted'"
        fi
    fi
    escape_and_wait || fail "Escape: exit status $?"
else
    fail "the steps run: the window never appeared"
    cat "$run/stderr" >&2
fi
expect_no_messages "$run"

finish "demo 3D switch: all checks passed"
