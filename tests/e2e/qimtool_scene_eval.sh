#!/usr/bin/env bash
# qimtool scene eval: one JSON line per time with every object's pose, for LightWave scenes of
# each version and for scene3d entries of scene scripts (inline or importing a scene file).
set -u
. "$(dirname "$0")/qimtool_lib.bash"
lw="${QIM_TEST_DATA:?}/lw"

expect_line() { # description line-number fixed-text
    if ! sed -n "${2}p" "$work/out" | grep -qF -- "$3"; then
        fail "$1: line $2 lacks $3"
        cat "$work/out" >&2
    fi
}

expect_status 2 "no arguments" "$tool" scene
expect_status 2 "no times" "$tool" scene eval "$lw/scene_v5.lws"
expect_status 2 "not a time" "$tool" scene eval "$lw/scene_v5.lws" 1 soon
expect_status 2 "script without a scene name" "$tool" scene eval "$work/s.scn" 1
expect_status 1 "missing file" "$tool" scene eval "$work/missing.lws" 0
printf 'LWSC\n6\n' >"$work/v6.lws"
expect_status 1 "a version the reader refuses" "$tool" scene eval "$work/v6.lws" 0
grep -q "is in version 6" "$work/err" || fail "the refusal is not explained"

# Version 5: a box under a null, a null under the box, a light under that null and a camera under
# the light; each placed relative to its parent.
expect_status 0 "version 5" "$tool" scene eval "$lw/scene_v5.lws" 1 0
[ "$(wc -l <"$work/out")" -eq 2 ] || fail "version 5: one line per time expected"
expect_line "version 5" 1 '{"t": 1, "objects": [{"name": '
expect_line "version 5 box" 1 '"type": "Shape", "position": [2, 1, -1], "rotation": [0, 0, 0]'
expect_line "version 5 null" 1 '{"name": "PIVOT NULL", "type": "Null", "position": [12, 1, -1]'
expect_line "version 5 root" 1 '{"name": "ROOT", "type": "Null", "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1]}'
expect_line "version 5 light" 1 '"type": "Light", "position": [12, 11, -6], "rotation": [0.5, 0.25, 0], "scale": [1, 1, 1]}'
expect_line "version 5 camera" 1 '"type": "Camera", "position": [12, 12, -14]'
expect_line "version 5 at 0" 2 '{"t": 0, '
expect_line "version 5 box at 0" 2 '"type": "Shape", "position": [0, 1, -1]'

# Version 2: degrees become radians; the move repeats after one second.
expect_status 0 "version 2" "$tool" scene eval "$lw/scene_v2.lws" 0.5 1.5
expect_line "version 2" 1 '"type": "Shape", "position": [1.5, 0, 0]'
expect_line "version 2 repeated" 2 '"type": "Shape", "position": [1.5, 0, 0]'
expect_line "version 2 null" 1 '{"name": "PIVOT NULL", "type": "Null", "position": [1.5, 5, 0]'

# Versions 1 and 3 as before.
expect_status 0 "version 1" "$tool" scene eval "$lw/scene_v1.lws" 0
expect_line "version 1" 1 '{"t": 0, "objects": ['
expect_status 0 "version 3" "$tool" scene eval "$lw/scene_v3.lws" 1
expect_line "version 3 pivot" 1 '{"name": "PIVOT", "type": "Null", '

# A scene script: an inline scene3d entry and one importing the version 5 file from the scenes
# directory beside the scripts.
mkdir -p "$work/scripts" "$work/scenes"
cp "$lw/scene_v5.lws" "$work/scenes/orbit_v5.lws"
cat >"$work/scripts/s.scn" <<'SCN'
scene main
{
    scene3d inline
    {
        null mover
        {
            motion walk
            {
                EnvelopesNo = 1
                envelope x
                {
                    key a
                    {
                        value = 0
                        time = 0
                        spantype = 3
                    }
                    key b
                    {
                        value = 8
                        time = 2
                        spantype = 3
                    }
                }
            }
        }
    }
    scene3d imported
    {
        import = orbit_v5.lws
        import_type = LWS
    }
}
SCN
expect_status 0 "inline scene3d" "$tool" scene eval "$work/scripts/s.scn" INLINE 0.5
expect_line "inline scene3d" 1 '{"t": 0.5, "objects": [{"name": "MOVER", "type": "Null", "position": [2, 0, 0]'
expect_status 0 "imported scene3d" "$tool" scene eval "$work/scripts/s.scn" imported 1
cp "$work/out" "$work/imported"
expect_status 0 "the imported file itself" "$tool" scene eval "$lw/scene_v5.lws" 1
cmp -s "$work/imported" "$work/out" || fail "the imported scene3d evaluates unlike its file"
expect_status 1 "no such scene3d" "$tool" scene eval "$work/scripts/s.scn" nothing 0

expect_status 0 "help" "$tool" --help
grep -q '^  scene ' "$work/out" || fail "--help does not list scene"

[ "$failures" -eq 0 ] && echo "qimtool scene eval: all checks passed"
exit $((failures > 0))
