#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the browser tests' npm packages (puppeteer-core, koffi, axe-core) at the versions of this folder's
# package-lock.json into DIR/node_modules, once per change of the lock file and one install at a time. npm's cache
# serves them without the network once downloaded; no browser is downloaded (Debian's chromium is used).
# Checks that node, npm and chromium are there. Usage: npm-install.sh DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out=${1:?directory}

command -v node >/dev/null || { echo "FAIL: node is not installed (scripts/deps installs nodejs)" >&2; exit 1; }
command -v npm >/dev/null || { echo "FAIL: npm is not installed (scripts/deps installs it)" >&2; exit 1; }
[[ -x ${CHROMIUM:-/usr/bin/chromium} ]] ||
  { echo "FAIL: chromium is not installed (scripts/deps installs it)" >&2; exit 1; }

mkdir -p "$out"
exec 9>"$out/.install.lock"
flock 9
if ! cmp -s "$here/package-lock.json" "$out/package-lock.json" || [[ ! -d $out/node_modules/puppeteer-core ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$out/"
  npm_ci=(npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  (cd "$out" && { PUPPETEER_SKIP_DOWNLOAD=1 "${npm_ci[@]}" --offline 2>/dev/null ||
    PUPPETEER_SKIP_DOWNLOAD=1 "${npm_ci[@]}" --prefer-offline; }) >&2
fi
