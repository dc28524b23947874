#!/usr/bin/env bash
# Installs the library into a fresh prefix and builds a C program against it with find_package and with pkg-config.
set -euo pipefail
build_dir=$1
version=$2  # the project's version, as CMake knows it
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name "libTavroPos.so.$version" | head -n 1)")
test -f "$work/prefix/include/TavroPos.h"
test -f "$work/prefix/include/TavroPosVersion.h"
test -f "$work/prefix/include/TavroPos.exports.inc"
test -L "$libdir/libTavroPos.so.${version%%.*}"
test -L "$libdir/libTavroPos.so"

echo "== find_package(TavroPos)"
cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"

echo "== pkg-config TavroPos"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
test "$(pkg-config --modversion TavroPos)" = "$version"
# shellcheck disable=SC2046
cc -o "$work/pc-consumer" "$here/consumer/main.c" $(pkg-config --cflags --libs TavroPos)
LD_LIBRARY_PATH="$libdir" "$work/pc-consumer"
echo "installed copy works both ways"
