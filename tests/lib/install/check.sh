#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the library into a fresh prefix and builds a C program against it with find_package and with pkg-config.
# A static build (libTavroPos.a, -DBUILD_SHARED_LIBS=OFF) links with `pkg-config --static`, and its program carries
# the library inside. The pkg-config file names the prefix it was installed under, without any `..`.
set -euo pipefail
build_dir=$1
version=$2  # the project's version, as CMake knows it
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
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

echo "== find_package(TavroPos)"
cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"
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
  if readelf -d "$work/pc-consumer" | grep -q 'libTavroPos'; then
    echo "the static consumer still needs libTavroPos.so" >&2
    exit 1
  fi
fi
echo "installed copy works both ways"
