#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then builds a program outside the tree against the
# installed package twice: with CMake's find_package(qimlib) and with pkg-config. Both must run.
# usage: check_install.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -u
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install"; exit 1; }
for file in bin/qimtool bin/qimplay include/qimlib/presentation/qim_runtime.h include/qimlib/platform/files/qim_fs.h \
    lib/cmake/qimlib/qimlibConfig.cmake lib/pkgconfig/qimlib.pc lib/libqim_platform.a lib/libqim_presentation.a; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
"$prefix/bin/qimtool" --help >/dev/null || fail "the installed qimtool does not run"

printf '// a comment\n\napplication demo\n{\n    width = 640\n}\n' >"$work/test.app"
expected="application demo width=640 line=3"

cmake -S "$source" -B "$work/cmake-build" -G Ninja -DCMAKE_BUILD_TYPE="${QIM_BUILD_TYPE:-Debug}" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "find_package(qimlib)"; }
if cmake --build "$work/cmake-build" >"$work/build.log" 2>&1; then
    got="$("$work/cmake-build/consumer" "$work/test.app")" || fail "the CMake-built program failed"
    [ "$got" = "$expected" ] || fail "the CMake-built program printed '$got', expected '$expected'"
else
    cat "$work/build.log" >&2
    fail "the program did not build against the CMake package"
fi

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
if flags="$(pkg-config --cflags --libs qimlib)"; then
    # shellcheck disable=SC2086
    if ${CXX:-c++} "$source/main.cpp" -o "$work/pc-consumer" $flags 2>"$work/pc.log"; then
        got="$("$work/pc-consumer" "$work/test.app")" || fail "the pkg-config-built program failed"
        [ "$got" = "$expected" ] || fail "the pkg-config-built program printed '$got'"
    else
        cat "$work/pc.log" >&2
        fail "the program did not build with pkg-config's flags"
    fi
else
    fail "pkg-config does not know qimlib"
fi

# README's example is the program built here, word for word, and it says why a missing
# presentation does not play.
readme="$source/../../../README.md"
awk '/^## Using the library/ { section = 1 }
     section && !done && /^```cpp$/ { inside = 1; next }
     inside && /^```$/ { inside = 0; done = 1 }
     inside' "$readme" >"$work/readme-example.cpp"
cmp -s "$work/readme-example.cpp" "$source/play.cpp" || fail "README's example differs from $source/play.cpp"
if [ -x "$work/cmake-build/play" ]; then
    out="$("$work/cmake-build/play" "$work/no-such-presentation" 2>&1)"
    status=$?
    [ "$status" -eq 1 ] || fail "the example exited with $status for a missing presentation"
    case "$out" in *"no-such-presentation not found"*) ;; *) fail "the example printed '$out'" ;; esac
else
    fail "the README example was not built"
fi

[ "$failures" -eq 0 ] && echo "install: the package builds a program outside the tree"
exit $((failures > 0))
