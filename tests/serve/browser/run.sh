#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs browser.test.js: puppeteer-core at the versions of tests/web/package-lock.json, installed into the build
# folder (npm's cache serves it once downloaded; Debian's chromium is the browser), then pages from two other
# loopback origins print through the service's client.js.
# Usage: run.sh ADDRESS   (TAVROPOS_SIM, TAVROPOS_SERVE and TAVROPOS_SERVE_BUILD set by CTest)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lock="$here/../../web"
address=${1:?address}
out=${TAVROPOS_SERVE_BUILD:?}

command -v node >/dev/null || { echo "FAIL: node is not installed (scripts/deps installs nodejs)" >&2; exit 1; }
command -v npm >/dev/null || { echo "FAIL: npm is not installed (scripts/deps installs it)" >&2; exit 1; }
[[ -x ${CHROMIUM:-/usr/bin/chromium} ]] ||
  { echo "FAIL: chromium is not installed (scripts/deps installs it)" >&2; exit 1; }

mkdir -p "$out"
exec 9>"$out/.install.lock"
flock 9
if ! cmp -s "$lock/package-lock.json" "$out/package-lock.json" || [[ ! -d $out/node_modules/puppeteer-core ]]; then
  cp "$lock/package.json" "$lock/package-lock.json" "$out/"
  npm_ci=(npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  (cd "$out" && { PUPPETEER_SKIP_DOWNLOAD=1 "${npm_ci[@]}" --offline 2>/dev/null ||
    PUPPETEER_SKIP_DOWNLOAD=1 "${npm_ci[@]}" --prefer-offline; }) >&2
fi
flock -u 9

work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-serve-browser.XXXXXX")"
trap 'rm -rf "$work"' EXIT
TAVROPOS_WORK="$work" NODE_PATH="$out/node_modules" PUPPETEER_SKIP_DOWNLOAD=1 node "$here/browser.test.js" "$address"
