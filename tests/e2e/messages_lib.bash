# The one check that a run showed no message box (messages go to stderr as "Message: ..." lines in
# tests). Sourced by demo_lib.bash and qimtool_lib.bash, whose fail() it calls.
# usage: expect_no_messages RUN_DIR|STDERR_FILE [WHAT]
expect_no_messages() {
    local file="$1"
    [ -d "$file" ] && file="$file/stderr"
    if grep -q '^Message: ' "$file"; then
        fail "${2:-the run} showed messages"
        grep '^Message: ' "$file" >&2
    fi
}
