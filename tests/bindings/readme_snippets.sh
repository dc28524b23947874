#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every code block of each binding's README (```python, ```js, ```csharp, ```pascal), taken from the README and run
# as written, as a reader would save and run it: a Python script, a Node script (an ES module when it imports,
# CommonJS otherwise), a C# program built with mcs against the binding, a Free Pascal program. The README's
# printer addresses 192.168.0.50 and 192.168.0.51 become two virtual printers, 127.0.NET.1 and 127.0.NET.2. Each
# block must exit 0, and the blocks of each language together must print on the first printer. The Pascal README's
# shell lines (fpc, then the example) run too, with its /path/to placeholders filled in. The other shell blocks run
# where they install: python_install.sh (Python's), dotnet_package.sh (C#'s mcs line), node_package.sh (Node's).
# A language whose toolchain is missing is reported and left out.
# Usage: readme_snippets.sh NET
# Environment (set by CTest): TAVROPOS_SIM, TAVROPOS_LIBRARY, TAVROPOS_BINDINGS_BUILD.
set -uo pipefail
net="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_SIM:?}" "${TAVROPOS_LIBRARY:?}" "${TAVROPOS_BINDINGS_BUILD:?}"
export TAVROPOS_LIBRARY TAVROPOS_BINDINGS_BUILD PYTHONDONTWRITEBYTECODE=1
libdir="$(dirname "$TAVROPOS_LIBRARY")"
first="127.0.$net.1" second="127.0.$net.2"

source "$root/tests/bindings/printers.sh" snippets
for i in 1 2; do
  start_printer "127.0.$net.$i" "$work/receipts$i" "$work/sim$i.log" || { echo "FAIL: printer $i did not start" >&2; exit 1; }
done

# Writes each ```$2 block of README $1 to $3/block<N>.<ext $4>, the addresses put in; prints the files' names.
blocks() {
  local readme="$1" kind="$2" dir="$3" ext="$4"
  mkdir -p "$dir"
  awk -v kind="$kind" -v dir="$dir" -v ext="$ext" -v a="$first" -v b="$second" '
    { line = $0; sub(/^ +/, "", line) }
    !inblock && line == "```" kind { inblock = 1; n++; file = dir "/block" n "." ext; printf "" > file; next }
    inblock && line == "```" { inblock = 0; close(file); print file; next }
    inblock { gsub(/192\.168\.0\.50/, a); gsub(/192\.168\.0\.51/, b); print $0 > file }' "$readme"
}

receipts() { ls "$work/receipts1" 2>/dev/null | grep -c '^receipt-.*\.txt$'; }

# The logo.png the READMEs' picture blocks print, in the folder their blocks run in: 96 x 48 grey, a dark disc.
make_logo() {
  mkdir -p "$1"
  python3 - "$1/logo.png" <<'PY'
import struct, sys, zlib
w, h = 96, 48
rows = b"".join(b"\0" + bytes(40 if (x - 48) ** 2 + (y - 24) ** 2 < 400 else 230 for x in range(w)) for y in range(h))
chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
}

# language, README, block kind, extension, runner (a function taking the block's file)
run_blocks() {
  local lang="$1" readme="$2" kind="$3" ext="$4" runner="$5" file before n=0
  before="$(receipts)"
  make_logo "$work/$lang"
  while IFS= read -r file; do
    n=$((n + 1))
    echo "--- $lang: ${readme#"$root/"}, block $n"
    cat "$file"
    "$runner" "$file" >"$file.out" 2>&1
    local rc=$?
    cat "$file.out"
    [[ $rc -eq 0 ]] || fail "$lang: block $n of ${readme#"$root/"} exited with $rc"
  done < <(blocks "$readme" "$kind" "$work/$lang" "$ext")
  [[ $n -gt 0 ]] || fail "$lang: ${readme#"$root/"} has no \`\`\`$kind block"
  sleep 0.3  # the printer writes a receipt when its cut arrives
  [[ "$(receipts)" -gt "$before" ]] || fail "$lang: the README's blocks printed nothing on $first"
}

run_python() { (cd "$(dirname "$1")" && PYTHONPATH="$root/bindings/python" python3 "$1"); }

run_node() {
  local dir="$(dirname "$1")" file="$1"
  mkdir -p "$dir/node_modules"
  [[ -e "$dir/node_modules/tavropos" ]] || ln -s "$root/bindings/node" "$dir/node_modules/tavropos"
  if grep -q "^import " "$file"; then mv "$file" "${file%.js}.mjs" && file="${file%.js}.mjs"; fi
  (cd "$dir" && NODE_PATH="$TAVROPOS_BINDINGS_BUILD/node/node_modules" node "$file")
}

run_csharp() {
  local exe="${1%.cs}.exe"
  mcs -nologo -r:"$TAVROPOS_BINDINGS_BUILD/dotnet/TavroPos.Net.dll" -out:"$exe" "$1" &&
    cp "$TAVROPOS_BINDINGS_BUILD/dotnet/TavroPos.Net.dll" "$TAVROPOS_BINDINGS_BUILD/dotnet/TavroPos.Net.dll.config" \
      "$(dirname "$1")/" &&
    (cd "$(dirname "$1")" && LD_LIBRARY_PATH="$libdir" mono "$exe")
}

run_pascal() {
  local dir="${1%.pas}.units"
  mkdir -p "$dir"
  fpc -v0 -l- -FU"$dir" -FE"$(dirname "$1")" -Fu"$root/bindings/pascal" -Fl"$libdir" "$1" >"$dir/fpc.log" 2>&1 ||
    { cat "$dir/fpc.log"; return 1; }
  (cd "$(dirname "$1")" && LD_LIBRARY_PATH="$libdir" "${1%.pas}")
}

# The shell lines of the Pascal README's Install section, its /path/to placeholders filled in, in a folder with a
# copy of the example; the tree's bindings/pascal must stay free of compiled units.
run_pascal_shell() {
  local dir="$work/pascal-shell" lines
  mkdir -p "$dir"
  cp "$root/bindings/pascal/example.pas" "$dir/"
  lines="$(awk '/^## Install/ { on = 1; next } /^## / { on = 0 } { l = $0; sub(/^ +/, "", l) }
                on && l == "```sh" { b = 1; next } b && l == "```" { b = 0 } b { print l }' \
             "$root/bindings/pascal/README.md")"
  lines="${lines//\/path\/to\/bindings\/pascal/$root/bindings/pascal}"
  lines="${lines//\/path\/to\/lib/$libdir}"
  lines="${lines//127.0.0.1/$first}"
  echo "--- Pascal: bindings/pascal/README.md, Install"
  echo "$lines"
  (cd "$dir" && bash -euo pipefail -c "$lines") || fail "Pascal: the README's fpc lines"
  [[ -z "$(ls "$root/bindings/pascal" | grep -E '\.(o|ppu)$')" ]] || fail "Pascal: the fpc lines left units in bindings/pascal"
}

command -v python3 >/dev/null && run_blocks Python "$root/bindings/python/README.md" python py run_python ||
  { command -v python3 >/dev/null || echo "Python left out: python3 is not installed"; }
if command -v node >/dev/null && "$root/bindings/run-example" --build node >/dev/null; then
  run_blocks Node "$root/bindings/node/README.md" js js run_node
else
  echo "Node left out: node or koffi is not installed (scripts/deps installs nodejs; npm installs koffi)"
fi
if command -v mcs >/dev/null && command -v mono >/dev/null && "$root/bindings/run-example" --build dotnet >/dev/null; then
  run_blocks C# "$root/bindings/dotnet/README.md" csharp cs run_csharp
else
  echo "C# left out: mcs or mono is not installed (scripts/deps installs mono-mcs, mono-runtime)"
fi
if command -v fpc >/dev/null; then
  run_blocks Pascal "$root/bindings/pascal/README.md" pascal pas run_pascal
  run_pascal_shell
else
  echo "Pascal left out: fpc is not installed (scripts/deps installs fp-compiler)"
fi
[[ $failures -eq 0 ]] || exit 1
echo "PASS: every code block of the bindings' READMEs runs as written"
