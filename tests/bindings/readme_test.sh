#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two lines of each language that README.md shows under "Use it from your program", taken from the README
# itself and run as a reader would run them, each against a virtual printer of its own: 127.0.NET.1 Python,
# .2 Node, .3 C#, .4 Pascal (the README's 127.0.0.1 is replaced by that address). Each must leave one receipt
# whose transcript holds its line of text and the cut. A language whose toolchain is not installed is reported
# and left out; the test is skipped (77) only when none is installed. Python and Node must be there.
# Usage: readme_test.sh NET
# Environment (set by CTest): TAVROPOS_SIM, TAVROPOS_LIBRARY, TAVROPOS_BINDINGS_BUILD.
set -uo pipefail
net="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_SIM:?}" "${TAVROPOS_LIBRARY:?}" "${TAVROPOS_BINDINGS_BUILD:?}"
export TAVROPOS_LIBRARY TAVROPOS_BINDINGS_BUILD
libdir="$(dirname "$TAVROPOS_LIBRARY")"

source "$root/tests/bindings/printers.sh" readme

# The fenced blocks of kind $1 in the README's section "Use it from your program", indentation removed; blocks
# are separated by a line "----".
readme_block() {
  awk -v kind="$1" '
    /^## / && !inblock { insection = ($0 == "## Use it from your program") }
    !insection { next }
    {
      line = $0
      sub(/^ +/, "", line)
      if (!inblock && line == "```" kind) { inblock = 1; if (n++) print "----"; next }
      if (inblock && line == "```") { inblock = 0; next }
      if (inblock) print line
    }' "$root/README.md"
}

# The program's lines with the printer's address put in for the README's.
program_of() {
  local lines
  lines="$(readme_block "$1")"
  [[ -n "$lines" ]] || return 1
  [[ "$lines" != *----* ]] || { echo "README.md has more than one \`\`\`$1 block" >&2; return 1; }
  grep -q "127\.0\.0\.1" <<<"$lines" || { echo "the \`\`\`$1 block names no 127.0.0.1" >&2; return 1; }
  sed "s/127\.0\.0\.1/$2/g" <<<"$lines"
}

# Starts the virtual printer number $1 on 127.0.NET.$1.
start_printer_number() { start_printer "127.0.$net.$1" "$work/receipts$1" "$work/sim$1.log"; }

# Checks the receipt of printer $1: its text line $2, then the cut.
check_receipt() {
  local i="$1" text="$2" receipt="$work/receipts$1/receipt-0001.txt"
  for _ in $(seq 100); do
    grep -q "receipt 0001 written" "$work/sim$i.log" && break
    sleep 0.05
  done
  if [[ ! -s "$receipt" ]]; then
    fail "no receipt from the $3 lines"
    cat "$work/sim$i.log" >&2
    return
  fi
  echo "--- transcript of the $3 lines"
  cat "$receipt"
  [[ "$(cat "$receipt")" == "$text"$'\n'"[cut full]" ]] ||
    fail "the $3 lines' receipt is not \"$text\" and a cut"
  [[ ! -e "$work/receipts$i/receipt-0002.txt" ]] || fail "the $3 lines made more than one receipt"
}

# language, ```kind, printer number, text it prints, toolchain commands
run_lines() {
  local lang="$1" kind="$2" i="$3" text="$4"
  local a="127.0.$net.$i" program rc
  program="$(program_of "$kind" "$a")" || { fail "README.md has no usable \`\`\`$kind block for $lang"; return; }
  echo "--- $lang, from README.md"
  echo "$program"
  start_printer_number "$i" || { fail "the virtual printer $a did not start"; return; }
  case "$lang" in
    Python)
      (cd "$work" && PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/bindings/python" python3 -c "$program")
      ;;
    Node)
      "$root/bindings/run-example" --build node >/dev/null || { fail "building the Node binding"; return; }
      mkdir -p "$work/node/node_modules"
      ln -s "$root/bindings/node" "$work/node/node_modules/tavropos"
      printf '%s\n' "$program" >"$work/node/app.js"
      (cd "$work/node" && NODE_PATH="$TAVROPOS_BINDINGS_BUILD/node/node_modules" node app.js)
      ;;
    C#)
      "$root/bindings/run-example" --build dotnet >/dev/null || { fail "building the C# binding"; return; }
      mkdir -p "$work/dotnet"
      cp "$TAVROPOS_BINDINGS_BUILD/dotnet/TavroPos.Net.dll" "$TAVROPOS_BINDINGS_BUILD/dotnet/TavroPos.Net.dll.config" \
        "$work/dotnet/"
      # The first line (the using directive) above the class, the second inside Main.
      { head -n 1 <<<"$program"; echo "static class App { static void Main() {"; tail -n +2 <<<"$program"; echo "} }"; } \
        >"$work/dotnet/App.cs"
      mcs -nologo -r:"$work/dotnet/TavroPos.Net.dll" -out:"$work/dotnet/App.exe" "$work/dotnet/App.cs" &&
        LD_LIBRARY_PATH="$libdir" mono "$work/dotnet/App.exe"
      ;;
    Pascal)
      mkdir -p "$work/pascal/units"
      # The first line (the uses clause) after the program heading, the second as the program's body.
      { echo "program app;"; echo "{\$MODE DELPHI}{\$H+}{\$CODEPAGE UTF8}"; head -n 1 <<<"$program"; echo "begin";
        tail -n +2 <<<"$program"; echo "end."; } >"$work/pascal/app.pas"
      fpc -v0 -l- -FU"$work/pascal/units" -FE"$work/pascal" -Fu"$root/bindings/pascal" -Fl"$libdir" \
        "$work/pascal/app.pas" >"$work/pascal/fpc.log" 2>&1 || { cat "$work/pascal/fpc.log" >&2; false; } &&
        LD_LIBRARY_PATH="$libdir" "$work/pascal/app"
      ;;
  esac
  rc=$?
  [[ $rc -eq 0 ]] || { fail "the $lang lines exited with $rc"; return; }
  check_receipt "$i" "$text" "$lang"
}

command -v python3 >/dev/null || { echo "SKIPPED: python3 is not installed"; exit 77; }
command -v node >/dev/null && command -v npm >/dev/null || { echo "SKIPPED: node/npm are not installed"; exit 77; }
run_lines Python python 1 "Olá, Python"
run_lines Node js 2 "Olá, Node"
if command -v mcs >/dev/null && command -v mono >/dev/null; then
  run_lines C# csharp 3 "Olá, C#"
else
  echo "C# left out: mcs or mono is not installed (scripts/deps installs mono-mcs, mono-runtime)"
fi
if command -v fpc >/dev/null; then
  run_lines Pascal pascal 4 "Olá, Pascal"
else
  echo "Pascal left out: fpc is not installed (scripts/deps installs fp-compiler)"
fi
[[ $failures -eq 0 ]] || exit 1
echo "PASS: the README's lines of every language print"
