#!/usr/bin/env bash
# The demo program under Xvfb with the OpenGL device: start-up and shutdown logs, the slideshow's
# first pictures on screen, Escape ending the run, no logs without -log, and a scene switch asked
# for by a scene's mth_init.
set -u
. "$(dirname "$0")/demo_lib.bash"
tool="${QIMTOOL:?}"

# --- the slideshow with -window -log --------------------------------------------------------
run="$work/logged"
cp -r "$data" "$run"
if start_demo "$run" -window -log; then
    slide0="$(file_pixel "$data/images/slide0.jpg" 60 300)"
    slide1="$(file_pixel "$data/images/slide1.tga" 60 300)"
    close_to "$slide0" "$slide1" && fail "pictures 0 and 1 look alike at the sampled pixel"
    wait_for_colour 60 300 "$slide0" 10 || fail "picture 0 never showed"
    wait_for_colour 60 300 "$slide1" 10 || fail "picture 1 did not follow the first timer tick"
    escape_and_wait || fail "Escape: exit status $?"
else
    fail "the window never appeared"
    cat "$run/stderr" >&2
fi
log="$run/Application_windowed.log"
if [ -f "$log" ]; then
    expect_in_order "$log" "Initialize block" "Window opened." "Direct Input creation - successfull." \
        "Direct Input Device [Keyboard] creation - successfull." "Shutdown block" "Average FPS = " \
        "Direct Input Device [Keyboard] destroyed." "Direct Input destroyed." "Window closed."
else
    fail "no Application_windowed.log"
fi
if [ -f "$run/Configuration.log" ]; then
    expect_in_order "$run/Configuration.log" "RAM Statistics" "Windows version"
else
    fail "no Configuration.log"
fi
[ -e "$run/Application_fullscreen.log" ] && fail "a full-screen log was written in a windowed run"

# --- without -log no log file is created ---------------------------------------------------
run="$work/quiet"
cp -r "$data" "$run"
if start_demo "$run" -window; then
    wait_for_colour 60 300 "$(file_pixel "$data/images/slide0.jpg" 60 300)" 10 || fail "quiet run: picture 0 never showed"
    escape_and_wait || fail "quiet run: exit status $?"
else
    fail "quiet run: the window never appeared"
fi
ls "$run"/*.log >/dev/null 2>&1 && fail "log files without -log: $(ls "$run"/*.log)"

# --- mth_init asks for another scene: it takes over at the next frame -----------------------
run="$work/switch"
mkdir -p "$run/scripts" "$run/images"
"$tool" picture "$run/images/first.bmp" 3 >/dev/null || fail "qimtool picture"
"$tool" picture "$run/images/second.bmp" 6 >/dev/null || fail "qimtool picture"
cat >"$run/scripts/tovrin_demo.app" <<'SCRIPT'
application switch
{
    name = TovrinDemo
    episodestart = tovrin_demo
    episode tovrin_demo
    {
        import = switch.epi
    }
}
SCRIPT
cat >"$run/scripts/switch.epi" <<'SCRIPT'
episode tovrin_demo
{
    scenestart = first
    scene first
    {
        import = first.scn
    }
    scene second
    {
        import = second.scn
    }
}
SCRIPT
cat >"$run/scripts/first.scn" <<'SCRIPT'
scene first
{
    method mth_init
    {
        code c
        {
            APP.SETBKG(first.bmp);APP.GOTOSCENE(second)
        }
    }
}
SCRIPT
cat >"$run/scripts/second.scn" <<'SCRIPT'
scene second
{
    method mth_init
    {
        code c
        {
            APP.SETBKG(second.bmp)
        }
    }
}
SCRIPT
printf '[OBSERVER]\n' >"$run/TovrinDemo.ini"
if start_demo "$run" -window; then
    wait_for_colour 60 300 "$(file_pixel "$run/images/second.bmp" 60 300)" 10 || fail "the second scene's picture never showed"
    escape_and_wait || fail "switch run: exit status $?"
else
    fail "switch run: the window never appeared"
fi
expect_no_messages "$run" "the switch run"

finish "demo run: all checks passed"
