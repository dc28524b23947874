#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages of scripts/package, unpacked into a scratch root (dpkg -x: the system stays untouched):
# their dependencies, then the C program built against the unpacked header and library with find_package (both
# TavroPos::TavroPos and TavroPos::TavroPosStatic), with pkg-config and, from libtavropos-dev alone, statically
# with `pkg-config --static`; a manual page for every exported name and the reference api.md; the tools' programs,
# menu entries, icons, manual pages and the menu launcher of the virtual printer; each package's synopsis,
# copyright and changelogs, and the library's ldconfig trigger.
# Usage: packages.sh DIR   (DIR holds libtavropos1_*.deb, libtavropos-dev_*.deb, tavropos-tools_*.deb)
set -euo pipefail
debs=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sim=""
trap '[[ -n $sim ]] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "packages: $*" >&2
  exit 1
}

deb() {
  local found=("$debs"/"$1"_*.deb)
  [[ -f ${found[0]} ]] || fail "no $1 package in $debs"
  echo "${found[0]}"
}
lib=$(deb libtavropos1)
dev=$(deb libtavropos-dev)
tools=$(deb tavropos-tools)
version=$(dpkg-deb -f "$lib" Version)

echo "== dependencies"
depends() { dpkg-deb -f "$1" Depends; }
depends "$lib" | grep -q 'libc6' || fail "libtavropos1 does not depend on libc6: $(depends "$lib")"
depends "$lib" | grep -q 'libstdc++6' || fail "libtavropos1 does not depend on libstdc++6: $(depends "$lib")"
depends "$dev" | grep -qF "libtavropos1 (= $version)" || fail "libtavropos-dev: $(depends "$dev")"
depends "$tools" | grep -qF "libtavropos1 (= $version)" || fail "tavropos-tools: $(depends "$tools")"
depends "$tools" | grep -q 'libqt6widgets6' || fail "tavropos-tools does not depend on Qt: $(depends "$tools")"
dpkg-deb -I "$lib" shlibs | grep -q '^libTavroPos 1 libtavropos1' || fail "libtavropos1 has no shlibs entry"

echo "== control files"
synopses=$(for p in "$lib" "$dev" "$tools"; do dpkg-deb -f "$p" Description | head -n 1; done)
test "$(sort -u <<<"$synopses" | wc -l)" -eq 3 || fail "the packages share a synopsis: $synopses"
# ldconfig through the trigger, and no maintainer scripts at all.
dpkg-deb -I "$lib" triggers | grep -qx 'activate-noawait ldconfig' || fail "libtavropos1 has no ldconfig trigger"
for p in "$lib" "$dev" "$tools"; do
  for script in preinst postinst prerm postrm; do
    ! dpkg-deb -I "$p" "$script" >/dev/null 2>&1 || fail "$(basename "$p") has a $script script"
  done
done

root=$work/root
for p in "$lib" "$dev" "$tools"; do dpkg -x "$p" "$root"; done

echo "== documentation"
source_dir=$(cd "$here/../../.." && pwd)
for p in "$lib" "$dev" "$tools"; do
  package=$(dpkg-deb -f "$p" Package)
  doc=$root/usr/share/doc/$package
  cmp -s "$doc/copyright" "$source_dir/LICENSE" || fail "$package: /usr/share/doc/$package/copyright is not LICENSE"
  # The Debian changelog's newest entry is this package's version; the upstream changelog is CHANGELOG.md.
  top=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1) || fail "$package: no changelog.Debian.gz"
  [[ $top == "tavropos ($version) "* ]] ||
    fail "$package: the newest entry of packaging/debian/changelog is \"$top\", the package is $version"
  gzip -dc "$doc/changelog.gz" | cmp -s - "$source_dir/CHANGELOG.md" || fail "$package: changelog.gz is not CHANGELOG.md"
done
man=$root/usr/share/man
gzip -dc "$man/man3/tavropos.3.gz" | cmp -s - "$source_dir/docs/tavropos.3" ||
  fail "libtavropos-dev: /usr/share/man/man3/tavropos.3.gz is not docs/tavropos.3"
# Every program has its page.
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  gzip -dc "$man/man1/$name.1.gz" | cmp -s - "$source_dir/docs/$name.1" ||
    fail "tavropos-tools: /usr/share/man/man1/$name.1.gz is not docs/$name.1"
done
# A page for every exported name (the export list as the preprocessor reads it), and the reference.
for name in $(cc -E -P -I"$root/usr/include" "$source_dir/lib/export_names.c" | grep -v '^TAVROPOS_NAMES_'); do
  [[ -e $man/man3/$name.3.gz ]] || fail "libtavropos-dev: no manual page $name(3)"
done
cmp -s "$root/usr/share/doc/libtavropos-dev/api.md" "$source_dir/docs/api.md" ||
  fail "libtavropos-dev: /usr/share/doc/libtavropos-dev/api.md is not docs/api.md"
for header in TavroPos.h TavroPosVersion.h TavroPos.exports.inc TavroPos.reasons.inc; do
  test -f "$root/usr/include/$header" || fail "libtavropos-dev holds no /usr/include/$header"
done
pc=$(find "$root/usr/lib" -name TavroPos.pc)
libdir=$(dirname "$(dirname "$pc")")
grep -qx 'prefix=/usr' "$pc" || fail "TavroPos.pc: $(cat "$pc")"
grep -qx 'includedir=${prefix}/include' "$pc" || fail "TavroPos.pc: $(cat "$pc")"

echo "== find_package(TavroPos) in the unpacked root"
cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/cmake" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake/consumer"

# With both libraries unpacked, TavroPos::TavroPosStatic links the archive and TavroPos::TavroPos the shared one.
cmake -S "$here/consumer" -B "$work/cmake-static" -DCMAKE_PREFIX_PATH="$root/usr" \
  -DTAVROPOS_TARGET=TavroPos::TavroPosStatic >/dev/null || fail "find_package offers no TavroPos::TavroPosStatic"
cmake --build "$work/cmake-static" >/dev/null
env -u LD_LIBRARY_PATH "$work/cmake-static/consumer"
! readelf -d "$work/cmake-static/consumer" | grep -q 'NEEDED.*libTavroPos' ||
  fail "the TavroPos::TavroPosStatic consumer needs libTavroPos.so"
readelf -d "$work/cmake/consumer" | grep -q 'NEEDED.*libTavroPos.so.1' || fail "the TavroPos::TavroPos consumer is static"

echo "== pkg-config TavroPos in the unpacked root"
export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_PATH=$libdir/pkgconfig
cflags=$(pkg-config --cflags TavroPos)
test "${cflags% }" = "-I$root/usr/include" || fail "cflags: $cflags"
# shellcheck disable=SC2046
cc -o "$work/pc-consumer" "$here/consumer/main.c" $(pkg-config --cflags --libs TavroPos)
LD_LIBRARY_PATH="$libdir" "$work/pc-consumer"

echo "== pkg-config --static with libtavropos-dev alone"
static=$work/static-root
dpkg -x "$dev" "$static"
static_libdir=$static/${libdir#"$root"/}
test -f "$static_libdir/libTavroPos.a" || fail "libtavropos-dev holds no libTavroPos.a"
rm "$static_libdir/libTavroPos.so"  # leads to libtavropos1, not unpacked here
export PKG_CONFIG_SYSROOT_DIR=$static PKG_CONFIG_PATH=$static_libdir/pkgconfig
# shellcheck disable=SC2046
cc -o "$work/static-consumer" "$here/consumer/main.c" $(pkg-config --static --cflags --libs TavroPos)
"$work/static-consumer"
unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_PATH

echo "== tavropos-tools"
for program in tavropos-sim TavroPosExemplo; do
  test -x "$root/usr/bin/$program" || fail "no /usr/bin/$program"
  ! readelf -d "$root/usr/bin/$program" | grep -qE 'R(UN)?PATH' || fail "$program carries a library search path"
done
for entry in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "$(basename "$entry") is not a valid menu entry"
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  program=${exec_line%% *}
  [[ $program == /* ]] && program=$root$program || program=$root/usr/bin/$program
  test -x "$program" || fail "$(basename "$entry"): Exec $exec_line is not in the package"
  test -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" || fail "$(basename "$entry"): no icon $icon"
done
test "$(ls "$root"/usr/share/applications/*.desktop | wc -l)" -eq 2 || fail "expected two menu entries"

# The menu launcher: receipts in the user's data folder, the serial link in the run-time folder.
launcher=$root/usr/libexec/tavropos/tavropos-sim-menu
sed "s|\"/usr/bin/|\"$root/usr/bin/|g" "$launcher" >"$work/launcher"
mkdir -p "$work/home" "$work/run"
HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME="" \
  sh "$work/launcher" --headless --no-tcp >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do
  grep -q 'ready' "$work/sim.log" && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
grep -q 'ready' "$work/sim.log" || fail "the launched virtual printer did not start: $(cat "$work/sim.log")"
test -d "$work/home/.local/share/tavropos-sim/receipts" || fail "no receipts folder in the user's data folder"
test -L "$work/run/ttyTavroPos" || fail "no serial link in the run-time folder"
echo "packages install, link and run from a scratch root"
