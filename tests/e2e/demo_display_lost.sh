#!/usr/bin/env bash
# The X server goes away under the running demo: the program ends with status 1 and one message
# about the lost display, without crashing on its way out, its log complete and closed.
set -u
# A server of our own, since this test kills it.
QIM_OWN_XVFB=1 . "$(dirname "$0")/demo_lib.bash"

run="$work/run"
cp -r "$data" "$run"
start_demo "$run" -window -log || { fail "no demo window"; cat "$run/stderr" >&2; exit 1; }
# Into the slideshow with its timer, then the server goes.
sleep 2
kill "$xpid"
wait "$xpid" 2>/dev/null
xpid=""
wait_for_exit
status=$?
[ "$status" -eq 1 ] || fail "exit status $status, wanted 1"
messages="$(grep -c '^Message: ' "$run/stderr")"
[ "$messages" -eq 1 ] || fail "$messages messages, wanted one"
grep -q '^Message: Display connection lost: :' "$run/stderr" || fail "no message about the lost display"
# Xlib's own fatal handler no longer speaks.
grep -E -q "X connection to .* broken|XIO: +fatal IO error" "$run/stderr" && fail "Xlib's own handler ran"
log="$run/Application_windowed.log"
expect_in_order "$log" "Initialize block" "Shutdown block" "Display connection lost"
[ "$(grep -v '^$' "$log" | tail -n 1)" = "Display connection lost" ] || fail "the log does not end with the loss"
grep -E -q "AddressSanitizer|runtime error|corrupted|Segmentation" "$run/stderr" &&
    fail "the program crashed on its way out"
[ "$failures" -eq 0 ] || cat "$run/stderr" >&2
finish "demo display lost: all checks passed"
