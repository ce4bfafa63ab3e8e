#!/usr/bin/env bash
# qimtool shader check: a good vertex shader and the demo's shaders give their stage, version and
# instruction count; a file with an error gives the assembler's FILE:LINE: lines and exit 1.
set -u
. "$(dirname "$0")/qimtool_lib.bash"

data="${QIM_TEST_DATA:?}/shaders"

expect_status 2 "shader without check" "$tool" shader
expect_status 0 "good vertex shader" "$tool" shader check "$data/pass.vsh"
[ "$(cat "$work/out")" = '{"kind": "shader", "stage": "vertex", "version": "vs_1_1", "instructions": 13}' ] ||
    { fail "good vertex shader: $(cat "$work/out")"; }
[ -s "$work/err" ] && fail "good vertex shader: said something on stderr"

for file in "${QIM_DEMO_DATA:?}"/shaders/*; do
    expect_status 0 "demo shader $(basename "$file")" "$tool" shader check "$file"
    grep -q '^{"kind": "shader", "stage": "\(vertex\|pixel\)", "version": "[vp]s_[0-9]_[0-9]", "instructions": [1-9][0-9]*}$' \
        "$work/out" || fail "demo shader $(basename "$file"): $(cat "$work/out")"
done

expect_status 1 "bad pixel shader" "$tool" shader check "$data/bad.psh"
grep -q "^$data/bad.psh:4: " "$work/err" || { fail "bad pixel shader: no FILE:LINE: line"; cat "$work/err" >&2; }
[ -s "$work/out" ] && fail "bad pixel shader: printed a result"

expect_status 1 "missing file" "$tool" shader check "$work/none.vsh"
grep -q "none.vsh: cannot read the file" "$work/err" || fail "missing file: $(cat "$work/err")"

# Text that is not a shader at all, and binary garbage: refused, never a crash.
printf 'hello\n' >"$work/text.psh"
expect_status 1 "text" "$tool" shader check "$work/text.psh"
grep -q "text.psh:1: " "$work/err" || fail "text: $(cat "$work/err")"
head -c 3000 /dev/urandom >"$work/noise.vsh"
expect_status 1 "noise" "$tool" shader check "$work/noise.vsh"

[ "$failures" -eq 0 ] || exit 1
echo "qimtool shader: all checks passed"
