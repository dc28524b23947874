#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a C program against the library every way the README names: from the build tree (PKG_CONFIG_PATH at its
# uninstalled pkg-config file, find_package with TavroPos_DIR at its CMake package), inside a project that adds the
# source tree with add_subdirectory, and from a fresh install prefix with find_package and with pkg-config.
# A static build (libTavroPos.a, -DBUILD_SHARED_LIBS=OFF) links with `pkg-config --static`, its package offers
# TavroPos::TavroPosStatic too, and its program carries the library inside. The pkg-config files name the tree or
# the prefix they belong to, without any `..`.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
version=$2  # the project's version, as CMake knows it
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install: $*" >&2
  exit 1
}
# needs_shared PROGRAM: whether it loads libTavroPos.so at run time.
needs_shared() { readelf -d "$1" | grep -q 'NEEDED.*libTavroPos'; }

if [[ -f $build_dir/lib/libTavroPos.a && ! -e $build_dir/lib/libTavroPos.so ]]; then
  tree_kind=static
else
  tree_kind=shared
fi

echo "== the build tree: pkg-config with PKG_CONFIG_PATH=$build_dir/lib/pc"
tree_pc=$build_dir/lib/pc/TavroPos.pc
[[ -f $tree_pc ]] || fail "no $tree_pc"
grep -qx "prefix=$build_dir" "$tree_pc" || fail "$tree_pc does not name the build tree $build_dir: $(cat "$tree_pc")"
if [[ $tree_kind == shared ]]; then
  # shellcheck disable=SC2046
  cc -o "$work/tree-pc" "$here/consumer/main.c" $(PKG_CONFIG_PATH=$build_dir/lib/pc pkg-config --cflags --libs TavroPos)
  # Runs as it is: the file names the library's folder as the program's search path.
  env -u LD_LIBRARY_PATH "$work/tree-pc" || fail "the program built from the build tree's TavroPos.pc does not run"
else
  # shellcheck disable=SC2046
  cc -o "$work/tree-pc" "$here/consumer/main.c" \
    $(PKG_CONFIG_PATH=$build_dir/lib/pc pkg-config --static --cflags --libs TavroPos)
  "$work/tree-pc"
fi

echo "== the build tree: find_package(TavroPos) with TavroPos_DIR=$build_dir/lib"
cmake -S "$here/consumer" -B "$work/tree-cmake" -DTavroPos_DIR="$build_dir/lib" >/dev/null
cmake --build "$work/tree-cmake" >/dev/null
env -u LD_LIBRARY_PATH "$work/tree-cmake/consumer"

if [[ $tree_kind == shared ]]; then
  echo "== add_subdirectory(TavroPos) with TavroPos::TavroPos"
  # The library alone is built inside the consumer's project (its programs and tests stay out of it).
  cmake -S "$here/consumer" -B "$work/subdirectory" -DTAVROPOS_SOURCE_DIR="$source_dir" >"$work/subdirectory.log" ||
    fail "add_subdirectory does not configure: $(cat "$work/subdirectory.log")"
  ! grep -q 'tavropos-sim\|TavroPosExemplo' "$work/subdirectory/Makefile" "$work/subdirectory/tavropos/Makefile" ||
    fail "add_subdirectory builds the programs too"
  CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} cmake --build "$work/subdirectory" --target consumer \
    >"$work/subdirectory.log" || fail "add_subdirectory does not build: $(tail -n 20 "$work/subdirectory.log")"
  "$work/subdirectory/consumer"
fi

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
grep -qx "prefix=$build_dir" "$tree_pc" || fail "installing rewrote the build tree's $tree_pc: $(cat "$tree_pc")"
test -f "$work/prefix/include/TavroPos.h"
test -f "$work/prefix/include/TavroPosVersion.h"
test -f "$work/prefix/include/TavroPos.exports.inc"
test -f "$work/prefix/include/TavroPos.reasons.inc"
pc=$(find "$work/prefix" -name TavroPos.pc | head -n 1)
libdir=$(dirname "$(dirname "$pc")")
if [[ -f "$libdir/libTavroPos.a" && ! -e "$libdir/libTavroPos.so" ]]; then
  kind=static
else
  kind=shared
  test -f "$libdir/libTavroPos.so.$version"
  test -L "$libdir/libTavroPos.so.${version%%.*}"
  test -L "$libdir/libTavroPos.so"
fi
echo "== $kind library in $libdir"

echo "== find_package(TavroPos) from the prefix"
cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"
if [[ $kind == static ]]; then
  cmake -S "$here/consumer" -B "$work/cmake-static" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DTAVROPOS_TARGET=TavroPos::TavroPosStatic >/dev/null || fail "find_package offers no TavroPos::TavroPosStatic"
  cmake --build "$work/cmake-static" >/dev/null
  "$work/cmake-static/consumer"
  ! needs_shared "$work/cmake-static/consumer" || fail "the TavroPos::TavroPosStatic consumer needs libTavroPos.so"
fi
# The two-printer example, with nobody listening on its two addresses: each thread says why, in the library's words.
if "$work/cmake/two_printers" 127.0.144.1 127.0.144.2 2>"$work/reasons"; then
  echo "two_printers printed without printers" >&2
  exit 1
fi
grep -q "Cozinha: cannot open 127.0.144.1: connection refused by 127.0.144.1:9100" "$work/reasons"
grep -q "Balcão: cannot open 127.0.144.2: connection refused by 127.0.144.2:9100" "$work/reasons"

echo "== pkg-config TavroPos"
grep -qx "prefix=$work/prefix" "$pc" || { echo "TavroPos.pc does not name the prefix $work/prefix:" >&2; cat "$pc" >&2; exit 1; }
if grep -q '\.\.' "$pc"; then
  echo "TavroPos.pc climbs through '..':" >&2
  cat "$pc" >&2
  exit 1
fi
export PKG_CONFIG_PATH="$libdir/pkgconfig"
test "$(pkg-config --modversion TavroPos)" = "$version"
cflags=$(pkg-config --cflags TavroPos)
test "${cflags% }" = "-I$work/prefix/include"
if [[ $kind == shared ]]; then
  # shellcheck disable=SC2046
  cc -o "$work/pc-consumer" "$here/consumer/main.c" $(pkg-config --cflags --libs TavroPos)
  LD_LIBRARY_PATH="$libdir" "$work/pc-consumer"
else
  pkg-config --static --libs TavroPos | grep -q -- '-lstdc++'
  # shellcheck disable=SC2046
  cc -o "$work/pc-consumer" "$here/consumer/main.c" $(pkg-config --static --cflags --libs TavroPos)
  "$work/pc-consumer"
  ! needs_shared "$work/pc-consumer" || fail "the static consumer still needs libTavroPos.so"
fi
echo "installed copy works both ways"
