#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs browser.test.js: installs puppeteer-core and koffi at the versions of package-lock.json into the build
# folder (npm's cache serves them without the network once downloaded; no browser is downloaded, Debian's
# chromium is used), then drives the page of a virtual printer on ADDRESS.
# Usage: run.sh ADDRESS   (TAVROPOS_SIM, TAVROPOS_LIBRARY and TAVROPOS_WEB_BUILD set by CTest)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
address=${1:?address}
out=${TAVROPOS_WEB_BUILD:?}

command -v node >/dev/null || { echo "FAIL: node is not installed (scripts/deps installs nodejs)" >&2; exit 1; }
command -v npm >/dev/null || { echo "FAIL: npm is not installed (scripts/deps installs it)" >&2; exit 1; }
[[ -x ${CHROMIUM:-/usr/bin/chromium} ]] ||
  { echo "FAIL: chromium is not installed (scripts/deps installs it)" >&2; exit 1; }

mkdir -p "$out"
# One install at a time, when the lock file changed.
exec 9>"$out/.install.lock"
flock 9
if ! cmp -s "$here/package-lock.json" "$out/package-lock.json" || [[ ! -d $out/node_modules/puppeteer-core ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$out/"
  npm_ci=(npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  (cd "$out" && { PUPPETEER_SKIP_DOWNLOAD=1 "${npm_ci[@]}" --offline 2>/dev/null ||
    PUPPETEER_SKIP_DOWNLOAD=1 "${npm_ci[@]}" --prefer-offline; }) >&2
fi
flock -u 9

work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-browser.XXXXXX")"
trap 'rm -rf "$work"' EXIT
TAVROPOS_ROOT="$root" TAVROPOS_WORK="$work" NODE_PATH="$out/node_modules" PUPPETEER_SKIP_DOWNLOAD=1 \
  node "$here/browser.test.js" "$address" || {
  rc=$?
  [[ -f $work/failure.png ]] && cp "$work/failure.png" "$out/failure.png" && echo "screenshot kept: $out/failure.png" >&2
  exit $rc
}
