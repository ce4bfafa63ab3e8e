#!/usr/bin/env bash
# The command lines of qimtool and qimplay: --help and -h of every command (usage on standard
# output, status 0), bad arguments (status 2, the argument named, then the usage), --color and
# --colour alike, no output left by a failing command; check's sorted lines and statuses on broken
# presentations, and its --json read by Python's json module.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
player="${QIMPLAY:?}"

# --help and -h of every command qimtool lists.
"$tool" --help >"$work/help" 2>/dev/null || fail "qimtool --help"
commands="$(sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p' "$work/help")"
[ "$(echo "$commands" | wc -w)" -ge 20 ] || fail "qimtool --help lists too few commands: $commands"
for command in $commands; do
    for flag in --help -h; do
        expect_status 0 "$command $flag" "$tool" "$command" "$flag"
        grep -q "^usage: qimtool $command" "$work/out" || fail "$command $flag: no usage on standard output"
        [ -s "$work/err" ] && fail "$command $flag wrote to standard error: $(head -1 "$work/err")"
    done
done
expect_status 0 "qimplay --help" "$player" --help
grep -q "^usage: qimplay" "$work/out" || fail "qimplay --help: no usage on standard output"
expect_status 0 "qimplay -h" "$player" -h

# Bad arguments: status 2, the argument on standard error with the reason, then the usage.
"$tool" new "$work/show" >/dev/null || fail "qimtool new"
while IFS='|' read -r named args; do
    # shellcheck disable=SC2086
    expect_status 2 "qimtool $args" "$tool" $args
    grep -q -F -- "$named" "$work/err" || fail "qimtool $args: '$named' not named: $(head -1 "$work/err")"
    grep -q '^usage: qimtool' "$work/err" || fail "qimtool $args: no usage after the complaint"
done <<CASES
--at abc|render $work/show --at abc --png $work/x.png
--png|render $work/show --scene first
--bogus|render $work/show --png $work/x.png --bogus
--camera 1,2|view $work/show/images/first.jpg --frames 1 --camera 1,2 --png $work/x.png
--size 0x0|view $work/x.bsp --size 0x0
--frames|view $work/x.bsp --frames 2
--style loud|label $work/x.bmp HI --style loud
NUMBER|picture $work/x.jpg
--size 10|picture $work/x.jpg 1 --size 10
--json2|check $work/show --json2
DIR|new
--size 9x9|new $work/other --size 9x9
--name|new $work/other --name
a-b|new $work/other --name a-b
--save|script $work/show/scripts/first.scn --save
--colour red|particles make $work/x.p3d --colour red
--shine|lwo box $work/x.lwo --shine 1
FILE|dump
CASES
expect_status 2 "qimplay -bogus" "$player" -bogus
grep -q -- "-bogus: unknown switch" "$work/err" || fail "qimplay -bogus is not named"

# One spelling: --color and --colour are the same option everywhere.
for flag in --color --colour; do
    expect_status 0 "lwo $flag" "$tool" lwo box "$work/c$flag.lwo" "$flag" 1,0,0
    expect_status 0 "obj $flag" "$tool" obj make "$work/c$flag.obj" "$flag" 1,0,0
    expect_status 0 "particles $flag" "$tool" particles make "$work/c$flag.p3d" "$flag" 1,0,0
done

# A failing command leaves no output behind: the level is made, its textures' folder is missing.
expect_status 1 "level make into a missing textures folder" "$tool" level make "$work/l.bsp" --textures "$work/no/such"
[ -e "$work/l.bsp" ] && fail "level make left l.bsp behind"
expect_status 1 "picture into a missing folder" "$tool" picture "$work/no/such/x.jpg" 1
grep -q "does not exist" "$work/err" || fail "the missing folder is not named: $(cat "$work/err")"
expect_status 1 "new into a non-empty folder" "$tool" new "$work/show"

# qimplay without an argument plays the current directory: here a directory without one says so.
(cd "$work" && "$player" -window) >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "qimplay in a directory without a presentation"
grep -q "no .app file" "$work/err" || fail "qimplay without an argument did not look in the current directory"

# render says when the scene has no script (a program builds it in code).
cp -r "$work/show" "$work/coded"
sed -i 's/^}$/    scene built\n    {\n    }\n}/' "$work/coded/scripts/main.epi"
expect_status 0 "render of a scene without a script" "$tool" render "$work/coded" --scene built --png "$work/built.png"
grep -q "scene 'BUILT' is written in code and has no script" "$work/err" || fail "render did not say the scene has no script"
expect_status 0 "render of a scripted scene" "$tool" render "$work/coded" --scene first --png "$work/first.png"
grep -q "written in code" "$work/err" && fail "render said a scripted scene is written in code"

# check: sorted lines, errors with the nearest name, notes, statuses and JSON.
broken="$work/broken"
"$tool" new "$broken" --name Broken >/dev/null || fail "qimtool new for the broken copy"
rm "$broken/Broken.ini"
scn="$broken/scripts/first.scn"
sed -i -e 's/APP.EXIT()/APP.EXTI()/' -e 's/APP.SETBKG(first.jpg)/APP.SETBKG(first.jpg)\n            APP.GOTOSCENE(frist)/' \
    -e 's/filename = quit.spr/filename = quit.spr\n        pso = 1,2/' "$scn"
cat >>"$broken/scripts/main.epi" <<'SCRIPT'
widget w
{
}
SCRIPT
expect_status 1 "check of the broken presentation" "$tool" check "$broken"
line_of() { grep -n -F -- "$2" "$1" | head -1 | cut -d: -f1; }
epi="$broken/scripts/main.epi"
cat >"$work/expected" <<EXPECTED
$broken/Broken.ini: note: the configuration file is missing: the engine says "Can't load .ini file" at every start (an empty file will do; qimtool new writes one)
$scn:$(line_of "$scn" 'GOTOSCENE(frist)'): error: GOTOSCENE target 'frist' names no scene of the episode (did you mean FIRST?)
$scn:$(line_of "$scn" 'APP.EXTI()'): error: APP.EXTI: APP has no command 'EXTI' (did you mean EXIT?)
$scn:$(line_of "$scn" 'pso = 1,2'): warning: unknown key 'pso' in sprite 'quit' (the engine does not read it) (did you mean pos?)
$epi:$(line_of "$epi" 'widget w'): warning: 'widget w' is not read: only the first 'episode' entry of the file is
EXPECTED
if ! cmp -s "$work/expected" "$work/out"; then
    fail "check's lines differ from the expected, sorted ones"
    diff "$work/expected" "$work/out" >&2
fi
grep -q "2 error(s), 2 warning(s)" "$work/err" || fail "check's summary: $(cat "$work/err")"

expect_status 1 "check --json" "$tool" check "$broken" --json
python3 - "$work/out" "$scn" <<'PY' || fail "check --json is not the findings as JSON"
import json, sys
findings = json.load(open(sys.argv[1]))
assert isinstance(findings, list) and len(findings) == 5, findings
for f in findings:
    assert set(f) <= {"file", "line", "column", "severity", "message"}, f
    assert f["severity"] in ("error", "warning", "note"), f
exti = [f for f in findings if "EXTI" in f["message"]][0]
assert exti["file"] == sys.argv[2] and exti["severity"] == "error", exti
line = open(sys.argv[2]).read().split("\n")[exti["line"] - 1]
assert line[exti["column"] - 1:].startswith("EXTI"), (line, exti)
keys = [(f["file"], f.get("line", 0)) for f in findings]
assert keys == sorted(keys), keys
PY

# A presentation that is all right reports nothing and exits 0; --json gives an empty list.
expect_status 0 "check of a fresh presentation" "$tool" check "$work/show"
[ -s "$work/out" ] && fail "check of a fresh presentation reported: $(cat "$work/out")"
expect_status 0 "check --json of a fresh presentation" "$tool" check "$work/show" --json
python3 -c 'import json,sys; assert json.load(open(sys.argv[1])) == []' "$work/out" || fail "--json of no findings is not []"

[ "$failures" -eq 0 ] && echo "qimtool command lines: all cases passed"
exit $((failures > 0))
