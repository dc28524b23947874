#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs browser.test.js: the browser tests' npm packages installed into the build folder (tests/web/npm-install.sh),
# then pages from two other loopback origins print through the service's client.js.
# Usage: run.sh ADDRESS   (TAVROPOS_SIM, TAVROPOS_SERVE and TAVROPOS_SERVE_BUILD set by CTest)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
address=${1:?address}
out=${TAVROPOS_SERVE_BUILD:?}

"$here/../../web/npm-install.sh" "$out"

work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-serve-browser.XXXXXX")"
trap 'rm -rf "$work"' EXIT
TAVROPOS_WORK="$work" NODE_PATH="$out/node_modules" PUPPETEER_SKIP_DOWNLOAD=1 node "$here/browser.test.js" "$address"
