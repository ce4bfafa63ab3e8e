#!/usr/bin/env bash
# README's "Making a presentation", run as written: every ```sh block of that section in order, in
# a fresh directory, with qimtool and qimplay on the PATH. qimplay plays each time for a few
# seconds without a screen (SDL's offscreen driver) and must still be playing when it is stopped.
# The steps end with a rendered PNG that shows the second scene's picture.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
player="${QIMPLAY:?}"
readme="$(dirname "$0")/../../README.md"
. "$(dirname "$0")/pixel_lib.bash"

steps="$work/steps.sh"
awk '/^## Making a presentation/ { inside = 1; next }
     /^## / { inside = 0 }
     inside && /^```sh$/ { block = 1; next }
     inside && /^```$/ { block = 0; next }
     inside && block { print }' "$readme" >"$steps"
[ -s "$steps" ] || fail "no sh blocks found in README's Making a presentation"
grep -q '^qimtool new ' "$steps" || fail "the steps do not start from qimtool new"

bin="$work/bin"
mkdir -p "$bin" "$work/fresh"
ln -s "$tool" "$bin/qimtool"
# qimplay runs on until Escape: a run still going after 4 s counts as playing (timeout's 124).
cat >"$bin/qimplay" <<SCRIPT
#!/usr/bin/env bash
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -k 2 4 "$player" "\$@"
status=\$?
[ \$status -eq 124 ] && exit 0
echo "qimplay \$* ended with status \$status" >&2
exit \$status
SCRIPT
chmod +x "$bin/qimplay"

(cd "$work/fresh" && PATH="$bin:$PATH" bash -e -o pipefail "$steps") >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || { fail "the README's steps stopped with status $status"; cat "$work/err" >&2; }
if grep -q '^Message: ' "$work/err"; then
    fail "the steps showed messages"
    grep '^Message: ' "$work/err" >&2
fi
grep -q "error\|warning" "$work/out" && { fail "check reported problems:"; cat "$work/out" >&2; }

png="$work/fresh/second.png"
if [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" != "640x480" ]; then
    fail "no 640x480 second.png at the end of the steps"
else
    close_to "$(file_pixel "$png" 40 40)" "$(file_pixel "$work/fresh/show/images/second.jpg" 40 40)" ||
        fail "second.png does not show the second scene's picture"
fi

[ "$failures" -eq 0 ] && echo "README steps: all passed"
exit $((failures > 0))
