#!/usr/bin/env bash
# qimplay for authors and viewers under Xvfb, on the presentation `qimtool new` writes: its
# picture replaced on disk shows within 2 s (live reload); Tab then Enter clicks its one button,
# which ends it with status 0; a resized window letterboxes the frame and a click at the button's
# scaled place clicks it.
set -u
. "$(dirname "$0")/demo_lib.bash"
tool="${QIMTOOL:?}"
player="${QIMPLAY:?}"

show="$work/show"
"$tool" new "$show" --name ShowTest >/dev/null || fail "qimtool new failed"
"$tool" picture "$work/other.jpg" 5 --size 640x480 >/dev/null || fail "the second picture could not be made"
old="$(file_pixel "$show/images/first.jpg" 40 40)"
new="$(file_pixel "$work/other.jpg" 40 40)"
close_to "$old" "$new" && fail "the two pictures look alike at 40,40 ($old, $new): the test would prove nothing"

# Live reload: the picture replaced on disk, the scene restarts and shows the new one.
if start_program "$work" ShowTest "$player" "$show" -window -log; then
    wait_for_colour 40 40 "$old" || fail "the first picture is not shown"
    cp "$work/other.jpg" "$show/images/first.jpg.new" && mv "$show/images/first.jpg.new" "$show/images/first.jpg"
    wait_for_colour 40 40 "$new" 2 || fail "the replaced picture did not show within 2 s"
    # F5 restarts by hand; the episode and the picture stay.
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key F5
    sleep 0.5
    wait_for_colour 40 40 "$new" || fail "after F5 the picture is gone"
    escape_and_wait || fail "Escape: exit status $?"
    expect_no_messages "$work"
    # The log is complete once the program ended.
    log="$show/Application_windowed.log"
    grep -q "Scene FIRST restarted: .*first.jpg changed" "$log" || fail "the restart is not in the application log"
    grep -q "Scene FIRST restarted: F5" "$log" || fail "F5 did not restart the scene"
else
    fail "qimplay's window never appeared"
    cat "$work/stderr" >&2
fi

# Keyboard: Tab focuses the only button, Enter clicks it, its method ends the presentation.
if start_program "$work" ShowTest "$player" "$show" -window; then
    wait_for_colour 40 40 "$new" || fail "the presentation did not start"
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key Tab
    sleep 0.3
    xdotool key Return
    wait_for_exit
    status=$?
    [ "$status" -eq 0 ] || fail "Tab then Enter: exit status $status (99: still running)"
else
    fail "qimplay's window never appeared for the keyboard run"
fi

# A window of another size: not bound to its first size, the frame letterboxed, clicks scaled.
if start_program "$work" ShowTest "$player" "$show" -window; then
    wait_for_colour 40 40 "$new" || fail "the presentation did not start before the resize"
    if xprop -id "$wid" WM_NORMAL_HINTS 2>/dev/null | grep -q "maximum size: 640 by 480"; then
        fail "the window asks to stay 640 x 480"
    fi
    xdotool windowsize --sync "$wid" 1000 400 2>/dev/null || xdotool windowsize "$wid" 1000 400
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(WIDTH|HEIGHT)=')"
    [ "$WIDTH" -eq 1000 ] && [ "$HEIGHT" -eq 400 ] || fail "the window is ${WIDTH}x$HEIGHT after the resize"
    # 640 x 480 into 1000 x 400: scale 400/480, the frame 533 px wide from x = 233.
    left=$(((WIDTH - 640 * HEIGHT / 480) / 2))
    scaled() { echo $((left + $1 * HEIGHT / 480)) $(($2 * HEIGHT / 480)); }
    close_to "$(window_pixel 100 200)" "0 0 0" || fail "no black bar left of the frame: $(window_pixel 100 200)"
    read -r px py <<<"$(scaled 40 40)"
    wait_for_colour "$px" "$py" "$new" || fail "the frame is not scaled into the window"
    # The Quit button of `qimtool new`: 128 x 40 at 480,408 of the frame.
    read -r bx by <<<"$(scaled 544 428)"
    click "$bx" "$by"
    wait_for_exit
    status=$?
    [ "$status" -eq 0 ] || fail "a click at the scaled button: exit status $status (99: still running)"
else
    fail "qimplay's window never appeared for the resize run"
fi

finish "qimplay for authors: all checks passed"
