#!/usr/bin/env bash
# qimtool script: exit statuses, the dump on standard output, and --save writing a script that
# reads back to the same dump.
set -u
. "$(dirname "$0")/qimtool_lib.bash"
data="${QIM_TEST_DATA:?}/scripts"

expect_same() { # description expected-file actual-file
    if ! cmp -s "$2" "$3"; then
        fail "$1"
        diff "$2" "$3" >&2
    fi
}

expect_status 2 "no file" "$tool" script
expect_status 2 "two files" "$tool" script "$data/intro.scn" "$data/intro.scn"
expect_status 2 "--save without OUT" "$tool" script "$data/intro.scn" --save
expect_status 2 "unknown option" "$tool" script "$data/intro.scn" --bogus
expect_status 2 "--save twice" "$tool" script "$data/intro.scn" --save "$work/a" --save "$work/b"

expect_status 1 "missing file" "$tool" script "$work/missing.scn"
if [ -s "$work/out" ]; then
    echo "FAIL: missing file wrote a dump" >&2
    failures=$((failures + 1))
fi

expect_status 0 "dump" "$tool" script "$data/intro.scn"
expect_same "dump of intro.scn" "$data/intro.dump" "$work/out"
if [ -s "$work/err" ]; then
    echo "FAIL: a clean script printed messages" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
fi

# Windows-style path with the wrong case resolves to the fixture.
cp "$data/intro.scn" "$work/Intro.Scn"
expect_status 0 "case-insensitive path" "$tool" script "$work\\INTRO.SCN"
expect_same "dump through a Windows-style path" "$data/intro.dump" "$work/out"

# CR LF fixture: save it, read it back, compare the dumps.
expect_status 0 "dump of the CR LF script" "$tool" script "$data/demo_crlf.app"
cp "$work/out" "$work/first.dump"
if grep -q $'\r' "$work/first.dump"; then
    echo "FAIL: carriage returns reached the dump" >&2
    failures=$((failures + 1))
fi
expect_status 0 "save" "$tool" script "$data/demo_crlf.app" --save "$work/saved.app"
if [ -s "$work/out" ]; then
    echo "FAIL: --save also wrote to standard output" >&2
    failures=$((failures + 1))
fi
expect_status 0 "dump of the saved script" "$tool" script "$work/saved.app"
expect_same "round trip through --save" "$work/first.dump" "$work/out"

# A scene with statements: saved, they stay statements (each key once) and read back the same.
expect_status 0 "save of a scene with statements" "$tool" script "$data/intro.scn" --save "$work/intro-saved.scn"
grep -q 'method_call\|^[[:space:]]*object = ' "$work/intro-saved.scn" && fail "the calls were saved as entities"
grep -q 'APP.SETBKG(back.jpg)' "$work/intro-saved.scn" || fail "the statement APP.SETBKG(back.jpg) was not saved"
expect_status 0 "dump of the saved scene" "$tool" script "$work/intro-saved.scn"
expect_same "round trip of a scene with statements" "$data/intro.dump" "$work/out"

expect_status 1 "save into a missing directory" "$tool" script "$data/demo_crlf.app" --save "$work/no/such/dir/x.app"

expect_status 0 "help" "$tool" --help
if ! grep -q '^  script ' "$work/out"; then
    echo "FAIL: --help does not list script" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "qimtool script: all checks passed"
exit $((failures > 0))
