#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs rawport.test.js: node-thermal-printer (npm, at the version of this folder's package-lock.json, installed
# into the build folder once per change of the lock file) and the library's flat exports print at once through one
# raw port of `tavropos serve`.
# Usage: run.sh ADDRESS   (TAVROPOS_SIM, TAVROPOS_SERVE, TAVROPOS_RAW_FLAT and TAVROPOS_SERVE_BUILD set by CTest)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
address=${1:?address}
out=${TAVROPOS_SERVE_BUILD:?}

command -v node >/dev/null || { echo "FAIL: node is not installed (scripts/deps installs nodejs)" >&2; exit 1; }
command -v npm >/dev/null || { echo "FAIL: npm is not installed (scripts/deps installs it)" >&2; exit 1; }
mkdir -p "$out"
exec 9>"$out/.install.lock"
flock 9
if ! cmp -s "$here/package-lock.json" "$out/package-lock.json" || [[ ! -d $out/node_modules/node-thermal-printer ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$out/"
  npm_ci=(npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  (cd "$out" && { "${npm_ci[@]}" --offline 2>/dev/null || "${npm_ci[@]}" --prefer-offline; }) >&2
fi
exec 9>&-

work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-serve-rawport.XXXXXX")"
trap 'rm -rf "$work"' EXIT
TAVROPOS_WORK="$work" NODE_PATH="$out/node_modules" node "$here/rawport.test.js" "$address"
