#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Type-checks the Node binding's declarations with TypeScript from npm (tests/bindings/typescript/package-lock.json,
# installed into the build folder, npm's cache first and the registry for what it lacks): tsc --strict --noEmit on
# a program that uses the whole documented API from an ES module and from a CommonJS one, and on a program of
# three mistakes, each of which tsc must name.
# Environment (set by CTest): TAVROPOS_BINDINGS_BUILD.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
src="$root/tests/bindings/typescript"
: "${TAVROPOS_BINDINGS_BUILD:?}"
command -v node >/dev/null && command -v npm >/dev/null || { echo "SKIPPED: node and npm are not installed"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# Installed afresh each run (from npm's cache when it has them), so that a run with an empty cache proves the
# install, not what an earlier run left in the build folder.
ts="$TAVROPOS_BINDINGS_BUILD/typescript"
mkdir -p "$ts"
cp "$src/package.json" "$src/package-lock.json" "$ts/"
(cd "$ts" && npm ci --prefer-offline --no-audit --no-fund --ignore-scripts --loglevel=error) ||
  fail "npm ci of TypeScript"

work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-node-types.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$src"/*.ts "$src"/*.mts "$src"/*.cts "$src/tsconfig.json" "$work/"
mkdir -p "$work/node_modules"
ln -s "$root/bindings/node" "$work/node_modules/tavropos"
ln -s "$ts/node_modules/@types" "$work/node_modules/@types"
tsc="$ts/node_modules/.bin/tsc"

(cd "$work" && "$tsc" -p tsconfig.json) || fail "tsc --strict rejects the program that uses the documented API"

(cd "$work" && "$tsc" --strict --noEmit --module nodenext --moduleResolution nodenext --target es2022 wrong.mts) \
  >"$work/wrong.log" 2>&1 && fail "tsc accepted wrong.mts"
cat "$work/wrong.log"
for error in "wrong.mts(6,18): error TS2345" "wrong.mts(7,25): error TS2322" "wrong.mts(8,20): error TS2339"; do
  grep -qF "$error" "$work/wrong.log" || fail "tsc did not report $error"
done
echo "PASS: the Node declarations type-check, as an ES module and as CommonJS"
