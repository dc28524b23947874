#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One binding against two virtual printers, each on its own loopback address.
# Usage: binding_test.sh example|unit LANG NET
#   example: bindings/run-example LANG 127.0.NET.1 127.0.NET.3: both printers print the whole receipt at once (the
#            accented, Greek and Cyrillic lines in each transcript, zbarimg reads the CODE128 and the QR code from
#            each picture), each is confirmed, and the example prints the two error lines of the library's reasons.
#   unit:    the binding's own tests against 127.0.NET.2 and 127.0.NET.4 (its control API on 127.0.NET.4:9180),
#            and 127.0.NET.6, a printer whose paper is out (127.0.NET.5 is free for a test's own listener that never
#            answers).
# Environment (set by CTest): TAVROPOS_SIM, TAVROPOS_LIBRARY, TAVROPOS_BINDINGS_BUILD.
# Exits 77 (skipped) only when the language's toolchain is not installed.
set -uo pipefail
mode="$1" lang="$2" net="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_SIM:?}" "${TAVROPOS_LIBRARY:?}" "${TAVROPOS_BINDINGS_BUILD:?}"
export TAVROPOS_LIBRARY TAVROPOS_BINDINGS_BUILD

skip_without() {
  command -v "$1" >/dev/null && return
  echo "SKIPPED: $1 is not installed (package $2; scripts/deps installs it)"
  exit 77
}
case "$lang" in
  dotnet) skip_without mcs mono-mcs; skip_without mono mono-runtime ;;
  pascal) skip_without fpc fp-compiler ;;
  python) skip_without python3 python3 ;;
  node) skip_without node nodejs; skip_without npm npm ;;
  *) echo "unknown language $lang" >&2; exit 2 ;;
esac

if [[ "$mode" == "example" ]]; then
  addresses=("127.0.$net.1" "127.0.$net.3")
else
  addresses=("127.0.$net.2" "127.0.$net.4" "127.0.$net.6")
fi
source "$root/tests/bindings/printers.sh" "$lang-$mode"
# A failure here ends the test at once, with the printers' logs.
fail() {
  echo "FAIL: $*" >&2
  local i
  for i in "${!addresses[@]}"; do
    echo "--- virtual printer ${addresses[$i]}" >&2
    cat "$work/sim$i.log" >&2
  done
  exit 1
}

for i in "${!addresses[@]}"; do
  state=()
  [[ $i -eq 2 ]] && state=(--paper-out)
  start_printer "${addresses[$i]}" "$work/receipts$i" "$work/sim$i.log" "${state[@]}" ||
    fail "the virtual printer ${addresses[$i]} did not start"
done

if [[ "$mode" == "unit" ]]; then
  "$root/bindings/run-example" --build "$lang" || fail "building the $lang binding"
  libdir="$(dirname "$TAVROPOS_LIBRARY")"
  export TAVROPOS_TEST_ADDRESS="${addresses[0]}" TAVROPOS_TEST_ADDRESS2="${addresses[1]}"
  export TAVROPOS_TEST_RECEIPTS="$work/receipts0" TAVROPOS_TEST_RECEIPTS2="$work/receipts1"
  export TAVROPOS_TEST_SILENT="127.0.$net.5" TAVROPOS_TEST_PAPER_OUT="${addresses[2]}"
  export TAVROPOS_TEST_WEB2="http://${addresses[1]}:9180"
  case "$lang" in
    dotnet)
      LD_LIBRARY_PATH="$libdir" mono "$TAVROPOS_BINDINGS_BUILD/dotnet/Tests.exe" || fail "the dotnet binding's tests"
      # TAVROPOS_LIBRARY naming no file: a TavroPosLibraryException naming it, although LD_LIBRARY_PATH has one.
      tests=("$TAVROPOS_BINDINGS_BUILD/dotnet/Tests.exe")
      LD_LIBRARY_PATH="$libdir" TAVROPOS_LIBRARY="$work/no/libTavroPos.so.1" \
        mono "${tests[0]}" --missing-library "$work/no/libTavroPos.so.1 (missing)" || fail "TAVROPOS_LIBRARY missing"
      # The library only where TAVROPOS_LIBRARY names it.
      (cd "$work" && env -u LD_LIBRARY_PATH mono "${tests[0]}" --library-from-environment) ||
        fail "the library from TAVROPOS_LIBRARY alone"
      # Nowhere Mono looks: the exception names those places.
      if ! /sbin/ldconfig -p | grep -q libTavroPos.so.1; then
        (cd "$work" && env -u LD_LIBRARY_PATH -u TAVROPOS_LIBRARY mono "${tests[0]}" --missing-library LD_LIBRARY_PATH)
      fi
      ;;
    pascal)
      LD_LIBRARY_PATH="$libdir" "$TAVROPOS_BINDINGS_BUILD/pascal/test_tavropos" || fail "the pascal binding's tests"
      # TAVROPOS_LIBRARY naming no file: ETavroPosLibrary, although the loader's search would find the library.
      LD_LIBRARY_PATH="$libdir" TAVROPOS_LIBRARY="$work/no/libTavroPos.so.1" \
        "$TAVROPOS_BINDINGS_BUILD/pascal/test_tavropos" --missing-library
      ;;
    python) (cd "$root/bindings/python" && PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v tests.test_tavropos) ;;
    node) NODE_PATH="$TAVROPOS_BINDINGS_BUILD/node/node_modules" node --test "$root/bindings/node/test/tavropos.test.js" ;;
  esac || fail "the $lang binding's tests"
  exit 0
fi

# example
"$root/bindings/run-example" "$lang" "${addresses[@]}" >"$work/stdout" 2>"$work/stderr"
rc=$?
cat "$work/stdout"
cat "$work/stderr" >&2
[[ $rc -eq 0 ]] || fail "run-example $lang exited with $rc"
for a in "${addresses[@]}"; do
  grep -qxF "$a: confirmed, status ONLINE" "$work/stdout" || fail "the example did not print \"$a: confirmed, status ONLINE\""
done
grep -qE "^error: connection: .+" "$work/stdout" || fail "the example printed no \"error: connection: \" line"
grep -qE "^error: argument: .+" "$work/stdout" || fail "the example printed no \"error: argument: \" line"
grep -q "^error: connection: .*127\.0\.0\.1:1" "$work/stdout" ||
  fail "the connection error does not name 127.0.0.1:1 in the library's words"

for i in 0 1; do
  # The cut ends the receipt; the printer says so once it has written both files.
  for _ in $(seq 100); do
    grep -q "receipt 0001 written" "$work/sim$i.log" && break
    sleep 0.05
  done
  receipt="$work/receipts$i/receipt-0001"
  [[ -s "$receipt.txt" ]] || fail "no receipt-0001.txt from ${addresses[$i]}"
  echo "--- transcript of ${addresses[$i]}"
  cat "$receipt.txt"
  for line in "Impressão de teste — ção ÁÉÍ" "Καλημέρα — Привет"; do
    grep -qxF "$line" "$receipt.txt" || fail "the transcript of ${addresses[$i]} lacks the line \"$line\""
  done
  [[ ! -e "$work/receipts$i/receipt-0002.txt" ]] || fail "the example made more than one receipt on ${addresses[$i]}"
  symbols="$(zbarimg --quiet "$receipt.png" 2>/dev/null)"
  echo "--- zbarimg"
  echo "$symbols"
  grep -qxF "CODE-128:TAVROPOS-128" <<<"$symbols" || fail "zbarimg did not read the CODE128 \"TAVROPOS-128\""
  grep -qxF "QR-Code:https://example.com/tavropos" <<<"$symbols" ||
    fail "zbarimg did not read the QR code \"https://example.com/tavropos\""
done
echo "PASS: $lang example"
