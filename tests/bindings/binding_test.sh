#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One binding against the virtual printer on its own loopback address.
# Usage: binding_test.sh example|unit LANG ADDRESS
#   example: bindings/run-example LANG ADDRESS; then the receipt's transcript holds the accented line, zbarimg
#            reads the CODE128 and the QR code from its picture, and the example printed status 24.
#   unit:    the binding's own tests (declarations against TavroPos.h, encoding, refused calls).
# Environment (set by CTest): TAVROPOS_SIM, TAVROPOS_LIBRARY, TAVROPOS_HEADER, TAVROPOS_BINDINGS_BUILD.
# Exits 77 (skipped) only when the language's toolchain is not installed.
set -uo pipefail
mode="$1" lang="$2" address="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_SIM:?}" "${TAVROPOS_LIBRARY:?}" "${TAVROPOS_HEADER:?}" "${TAVROPOS_BINDINGS_BUILD:?}"
export TAVROPOS_LIBRARY TAVROPOS_BINDINGS_BUILD TAVROPOS_HEADER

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

work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-$lang-$mode.XXXXXX")"
sim_pid=""
cleanup() {
  [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- virtual printer log" >&2
  cat "$work/sim.log" >&2
  exit 1
}

"$TAVROPOS_SIM" --headless --no-serial --listen "$address:9100" --out "$work/receipts" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q "ready" "$work/sim.log" && break
  kill -0 "$sim_pid" 2>/dev/null || fail "the virtual printer did not start"
  sleep 0.05
done
grep -q "ready" "$work/sim.log" || fail "the virtual printer is not ready after 5 s"

if [[ "$mode" == "unit" ]]; then
  "$root/bindings/run-example" --build "$lang" || fail "building the $lang binding"
  libdir="$(dirname "$TAVROPOS_LIBRARY")"
  export TAVROPOS_TEST_ADDRESS="$address"
  case "$lang" in
    dotnet) LD_LIBRARY_PATH="$libdir" mono "$TAVROPOS_BINDINGS_BUILD/dotnet/Tests.exe" "$TAVROPOS_HEADER" "$address" ;;
    pascal) LD_LIBRARY_PATH="$libdir" "$TAVROPOS_BINDINGS_BUILD/pascal/test_tavropos" "$address" ;;
    python) (cd "$root/bindings/python" && PYTHONDONTWRITEBYTECODE=1 python3 -m unittest -v tests.test_tavropos) ;;
    node) NODE_PATH="$TAVROPOS_BINDINGS_BUILD/node/node_modules" node --test "$root/bindings/node/test/tavropos.test.js" ;;
  esac || fail "the $lang binding's tests"
  exit 0
fi

# example
"$root/bindings/run-example" "$lang" "$address" >"$work/stdout" 2>"$work/stderr"
rc=$?
cat "$work/stdout"
cat "$work/stderr" >&2
[[ $rc -eq 0 ]] || fail "run-example $lang exited with $rc"
grep -qx "_Le_Status: 24" "$work/stdout" || fail "the example did not print \"_Le_Status: 24\""

# The cut ends the receipt; the printer says so once it has written both files.
for _ in $(seq 100); do
  grep -q "receipt 0001 written" "$work/sim.log" && break
  sleep 0.05
done
receipt="$work/receipts/receipt-0001"
[[ -s "$receipt.txt" ]] || fail "no receipt-0001.txt"
echo "--- transcript"
cat "$receipt.txt"
grep -qxF "Impressão de teste — ção ÁÉÍ" "$receipt.txt" ||
  fail "the transcript lacks the line \"Impressão de teste — ção ÁÉÍ\""
[[ ! -e "$work/receipts/receipt-0002.txt" ]] || fail "the example made more than one receipt"

symbols="$(zbarimg --quiet "$receipt.png" 2>/dev/null)"
echo "--- zbarimg"
echo "$symbols"
grep -qxF "CODE-128:TAVROPOS-128" <<<"$symbols" || fail "zbarimg did not read the CODE128 \"TAVROPOS-128\""
grep -qxF "QR-Code:https://example.com/tavropos" <<<"$symbols" ||
  fail "zbarimg did not read the QR code \"https://example.com/tavropos\""
echo "PASS: $lang example"
