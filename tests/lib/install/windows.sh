#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows zip of scripts/package --windows, unpacked: every file the README promises, both DLLs of the right
# machine exporting exactly the names of TavroPos.def and needing only Windows' own DLLs, the README's paths, the
# bindings' files under version control without their tests and no build output among the sources, tavropos.exe
# of both bitnesses when there is one; then a C program built against each import library: with MinGW gcc against
# libTavroPos.dll.a and TavroPos.lib, and as a Visual C++ program (clang for *-windows-msvc, lld-link) against
# TavroPos.lib. Each program imports only names
# the DLL exports, and with wine each runs beside its DLL (in a private wine prefix). The README's own C programs
# (flat and handle interface) build for both bitnesses without a warning.
# Usage: windows.sh TavroPos-<version>-windows.zip
set -euo pipefail
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "windows zip: $*" >&2
  exit 1
}
[[ -f $zip ]] || fail "no $zip"
name=$(basename "$zip" .zip)
version=${name#TavroPos-}
version=${version%-windows}
(cd "$work" && cmake -E tar xf "$zip")
kit=$work/$name
[[ -d $kit ]] || fail "the zip holds no folder $name"

echo "== files"
for f in README.md LICENSE TavroPos.def docs/api.md include/TavroPos.h include/TavroPosVersion.h \
  include/TavroPos.exports.inc include/TavroPos.reasons.inc x86/TavroPos.dll x64/TavroPos.dll x86/libTavroPos.dll.a x64/libTavroPos.dll.a \
  x86/TavroPos.lib x64/TavroPos.lib; do
  [[ -f $kit/$f ]] || fail "no $f"
done
grep -q "TAVROPOS_VERSION_TEXT \"$version" "$kit/include/TavroPosVersion.h" || fail "TavroPosVersion.h is not $version"

echo "== DLLs and TavroPos.def"
grep -qx 'LIBRARY TavroPos.dll' "$kit/TavroPos.def" || fail "TavroPos.def has no LIBRARY TavroPos.dll line"
def_names=$(sed -n '/^EXPORTS/,$p' "$kit/TavroPos.def" | tail -n +2 | sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' | sort)
[[ -n $def_names ]] || fail "TavroPos.def lists no exports"
# exports FILE: the names in a PE file's export table; imports FILE DLL: the names it imports from DLL.
exports() { objdump -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort; }
imports() {
  objdump -p "$1" | awk -v dll="$2" '/DLL Name:/ { on = ($3 == dll) } on && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^ \t]+$/ { print $3 }' |
    sort
}
dlls() { objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
# What a plain Windows has: a mingw run-time DLL (libstdc++-6.dll, libgcc_s_*.dll, libwinpthread-1.dll) is not.
windows_own='^(KERNEL32|msvcrt|WS2_32|USER32|ADVAPI32|SHELL32|ole32|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
for arch in x86 x64; do
  case $arch in
    x86) machine="Intel 80386" ;;
    x64) machine="x86-64" ;;
  esac
  dll=$kit/$arch/TavroPos.dll
  file -b "$dll" | grep -q "PE32.*(DLL).*$machine" || fail "$arch/TavroPos.dll: $(file -b "$dll")"
  [[ $(exports "$dll") == "$def_names" ]] ||
    fail "$arch/TavroPos.dll exports other names than TavroPos.def: $(diff <(exports "$dll") <(echo "$def_names") | tr '\n' ' ')"
  while IFS= read -r d; do
    [[ $d =~ $windows_own ]] || fail "$arch/TavroPos.dll needs $d, which Windows does not have"
  done < <(dlls "$dll")
done
echo "both DLLs export the $(wc -l <<<"$def_names") names of TavroPos.def"

echo "== README.md"
readme=$kit/README.md
! grep -q '@[A-Z]*@' "$readme" || fail "README.md keeps a placeholder: $(grep -o '@[A-Z]*@' "$readme" | head -n 1)"
grep -q "^# TavroPos $version for Windows" "$readme" || fail "README.md does not name version $version"
for subject in '32-bit' '64-bit' '__cdecl' 'TavroPos.def' 'Visual C++' 'lib /def:TavroPos.def /machine:x86' \
  '/machine:x64' 'Delphi' 'TavroPos.pas' 'C#' 'AnyCPU' 'Environment.Is64BitProcess' 'LoadLibrary'; do
  grep -qF -- "$subject" "$readme" || fail "README.md says nothing of $subject"
done
# Every file or folder of the kit it names is there (x64\TavroPos.lib as Windows writes it, too).
for path in $(grep -oE '`[^` ]+`' "$readme" | tr -d '`' | tr '\\' '/' |
  grep -E '^(x86|x64|include|docs|bindings)/|^(TavroPos\.def|LICENSE)$' | grep -v '[*$(]' | sort -u); do
  [[ -e $kit/${path%/} ]] || fail "README.md names $path, which the zip does not hold"
done

echo "== bindings"
# Sources only: nothing a build or a run made (fpc's TavroPos.o and .ppu beside TavroPos.pas, caches, installs).
made=$(cd "$kit" && "$src/packaging/windows/build-output" bindings include docs)
[[ -z $made ]] || fail "the zip holds build output: $(tr '\n' ' ' <<<"$made")"
expected=$("$src/packaging/windows/kit-bindings" "$src" | sort)
found=$(cd "$kit" && find bindings -type f | sort)
[[ -n $expected ]] || fail "no bindings in $src"
[[ $found == "$expected" ]] ||
  fail "the zip's bindings differ from the tree's: $(diff <(echo "$expected") <(echo "$found") | grep '^[<>]' | tr '\n' ' ')"
while IFS= read -r f; do
  cmp -s "$src/$f" "$kit/$f" || fail "$f differs from the tree's"
done <<<"$expected"
! find "$kit/bindings" -type d \( -name node_modules -o -name test -o -name tests -o -name Tests \) | grep -q . ||
  fail "the zip's bindings hold tests or node_modules"
find "$kit/bindings/pascal" -name '*.pas' | grep -q . || fail "no Pascal unit in bindings/pascal"
find "$kit/bindings/dotnet" -name '*.cs' | grep -q . || fail "no C# files in bindings/dotnet"
echo "$(wc -l <<<"$found") files, as in the tree"

echo "== tavropos.exe"
if [[ -f $kit/x86/tavropos.exe || -f $kit/x64/tavropos.exe ]]; then
  for arch in x86 x64; do
    exe=$kit/$arch/tavropos.exe
    [[ -f $exe ]] || fail "no $arch/tavropos.exe beside the other one"
    case $arch in
      x86) machine="Intel 80386" ;;
      x64) machine="x86-64" ;;
    esac
    file -b "$exe" | grep -q "PE32.*$machine" || fail "$arch/tavropos.exe: $(file -b "$exe")"
    while IFS= read -r d; do
      [[ $d == TavroPos.dll || $d =~ $windows_own ]] || fail "$arch/tavropos.exe needs $d, which the zip does not hold"
    done < <(dlls "$exe")
    grep -qF "$arch/tavropos.exe" "$readme" || fail "README.md does not name $arch/tavropos.exe"
  done
  echo "both, each needing only its TavroPos.dll and Windows' own DLLs"
else
  echo "none in this kit (no tavropos target in the mingw builds)"
fi

echo "== programs built against the import libraries"
programs=()
# built EXE ARCH: EXE imports from TavroPos.dll only names it exports, and runs later under wine.
built() {
  local missing
  [[ -n $(imports "$1" TavroPos.dll) ]] || fail "$(basename "$1") imports nothing from TavroPos.dll"
  missing=$(comm -23 <(imports "$1" TavroPos.dll) <(exports "$kit/$2/TavroPos.dll"))
  [[ -z $missing ]] || fail "$(basename "$1") imports what TavroPos.dll does not export: $missing"
  programs+=("$1:$2")
  echo "$2/$(basename "$1"): links, imports $(imports "$1" TavroPos.dll | tr '\n' ' ')"
}
for arch in x86 x64; do
  case $arch in
    x86) triplet=i686-w64-mingw32 target=i686-pc-windows-msvc ;;
    x64) triplet=x86_64-w64-mingw32 target=x86_64-pc-windows-msvc ;;
  esac
  mkdir -p "$work/run-$arch"
  for lib in libTavroPos.dll.a TavroPos.lib; do
    exe=$work/run-$arch/mingw-${lib//./-}.exe
    "$triplet-gcc" -o "$exe" "$here/consumer/main.c" -I"$kit/include" "$kit/$arch/$lib" ||
      fail "the C example does not link against $arch/$lib with $triplet-gcc"
    built "$exe" "$arch"
  done
  # As Visual C++ builds and links it; lld-link turns /SAFESEH on for x86 by itself.
  exe=$work/run-$arch/msvc.exe
  clang --target="$target" -ffreestanding -fno-stack-protector -O1 -I"$kit/include" -c "$here/consumer/freestanding.c" \
    -o "$work/run-$arch/msvc.obj" || fail "clang cannot build the Visual C++ program for $arch"
  lld-link /nologo /subsystem:console /nodefaultlib /entry:mainCRTStartup /out:"$exe" "$work/run-$arch/msvc.obj" \
    "$kit/$arch/TavroPos.lib" || fail "lld-link does not link the Visual C++ program against $arch/TavroPos.lib"
  built "$exe" "$arch"
  cp "$kit/$arch/TavroPos.dll" "$work/run-$arch/"
done

echo "== the README's C programs"
# Each whole program of the README (a ```c block at the margin) compiles without a warning and links against
# both import libraries; they name a LAN printer, so they are built, never run.
awk '/^```c$/ { n++; on = 1; next } /^```$/ { on = 0 } on { print > (dir "/readme-" n ".c") }' dir="$work" "$readme"
readme_programs=("$work"/readme-*.c)
[[ -f ${readme_programs[0]} ]] || fail "README.md has no C program"
for c in "${readme_programs[@]}"; do
  for triplet in i686-w64-mingw32 x86_64-w64-mingw32; do
    arch=$([[ $triplet == i686* ]] && echo x86 || echo x64)
    "$triplet-gcc" -Wall -Wextra -Werror -o "${c%.c}-$arch.exe" "$c" -I"$kit/include" "$kit/$arch/libTavroPos.dll.a" ||
      fail "the README's $(basename "$c") does not build for $arch"
  done
  echo "$(basename "$c"): builds for x86 and x64, imports $(imports "${c%.c}-x64.exe" TavroPos.dll | tr '\n' ' ')"
done

if command -v wine >/dev/null; then
  echo "== the programs under wine"
  export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine wineboot -i >/dev/null 2>&1 || fail "wineboot could not make a wine prefix"
  for entry in "${programs[@]}"; do
    exe=${entry%:*}
    output=$(cd "$(dirname "$exe")" && wine "$(basename "$exe")" </dev/null 2>&1) ||
      fail "$(basename "$(dirname "$exe")")/$(basename "$exe") failed under wine: $output"
    echo "${entry#*:}/$(basename "$exe"): runs${output:+, $output}"
  done
  wineserver -k 2>/dev/null || true
else
  echo "== no wine: the programs were built and their imports checked, not run"
fi
echo "the Windows zip holds what its README says, and each import library links"
