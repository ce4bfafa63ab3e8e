# Shared by the qimtool tests: sourced right after `set -u`. A scratch directory, failure counting
# and the check of a command's exit status.

tool="${QIMTOOL:?}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

. "$(dirname "${BASH_SOURCE[0]}")/messages_lib.bash"

# Runs the command with its output in $work/out and $work/err; fails unless it exits with $1.
expect_status() { # expected-status description command...
    local want="$1" what="$2"
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$want" ] || { fail "$what: exit $got, expected $want"; cat "$work/err" >&2; }
}
