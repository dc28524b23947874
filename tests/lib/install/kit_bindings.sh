#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the Windows zip takes from bindings/: in a scratch copy of the tree's bindings (a git repository of their
# committed files), the Pascal README's fpc command writes TavroPos.o and TavroPos.ppu beside TavroPos.pas, and a
# Python, Node and .NET run leave their own output; packaging/windows/kit-bindings still lists exactly the
# committed files without the tests, and packaging/windows/build-output, which the zip's check refuses, names each
# file or folder those runs made.
# Usage: kit_bindings.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "kit bindings: $*" >&2
  exit 1
}
tree=$work/tree
mkdir -p "$tree"
git -C "$src" ls-files -z -- bindings | (cd "$src" && xargs -0 cp --parents -t "$tree")
git -C "$tree" init -q
git -C "$tree" add bindings
git -C "$tree" -c user.name=test -c user.email=test@tavropos.invalid commit -qm bindings
committed=$(git -C "$tree" ls-files bindings | grep -vE '/(test|tests|Tests)/' | sort)

# The README's line, without linking (no library is needed for the unit's own output).
(cd "$tree/bindings/pascal" && fpc -Cn -Fu"$tree/bindings/pascal" example.pas >"$work/fpc.log" 2>&1) ||
  fail "fpc: $(cat "$work/fpc.log")"
for unit in TavroPos.o TavroPos.ppu; do
  [[ -f $tree/bindings/pascal/$unit ]] || fail "fpc wrote no bindings/pascal/$unit (the premise of this test)"
done
# What other runs leave: Python's byte code, an npm install, a .NET build, a packed wheel.
mkdir -p "$tree/bindings/python/tavropos/__pycache__" "$tree/bindings/node/node_modules/koffi" \
  "$tree/bindings/dotnet/TavroPos/bin/Debug" "$tree/bindings/dotnet/TavroPos/obj"
touch "$tree/bindings/python/tavropos/__pycache__/printer.cpython-311.pyc" "$tree/bindings/node/node_modules/koffi/index.js" \
  "$tree/bindings/dotnet/TavroPos/bin/Debug/TavroPos.Net.dll" "$tree/bindings/dotnet/TavroPos/obj/project.assets.json" \
  "$tree/bindings/python/tavropos-1.2.0-py3-none-any.whl"
# Everything that is not committed (fpc's units, its example.o and link script among them).
made=$(git -C "$tree" ls-files --others --directory -- bindings | sed 's,/$,,' | sort)
grep -qx bindings/pascal/TavroPos.ppu <<<"$made" || fail "no TavroPos.ppu among the new files: $made"

listed=$("$src/packaging/windows/kit-bindings" "$tree" | sort)
[[ $listed == "$committed" ]] ||
  fail "kit-bindings lists other files than the committed ones: $(diff <(echo "$committed") <(echo "$listed") | grep '^[<>]' | tr '\n' ' ')"
refused=$(cd "$tree" && "$src/packaging/windows/build-output" bindings)
[[ $refused == "$made" ]] ||
  fail "build-output names other paths than the runs made: $(diff <(echo "$made") <(echo "$refused") | grep '^[<>]' | tr '\n' ' ')"
echo "the kit takes the $(wc -l <<<"$listed") committed files; build-output names the $(wc -l <<<"$made") things the runs made"
