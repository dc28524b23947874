#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs browser.test.js: installs its npm packages into the build folder (npm-install.sh), then drives the page
# of a virtual printer on ADDRESS.
# Usage: run.sh ADDRESS   (TAVROPOS_SIM, TAVROPOS_LIBRARY and TAVROPOS_WEB_BUILD set by CTest)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
address=${1:?address}
out=${TAVROPOS_WEB_BUILD:?}

"$here/npm-install.sh" "$out"

work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-browser.XXXXXX")"
trap 'rm -rf "$work"' EXIT
TAVROPOS_ROOT="$root" TAVROPOS_WORK="$work" NODE_PATH="$out/node_modules" PUPPETEER_SKIP_DOWNLOAD=1 \
  node "$here/browser.test.js" "$address" || {
  rc=$?
  [[ -f $work/failure.png ]] && cp "$work/failure.png" "$out/failure.png" && echo "screenshot kept: $out/failure.png" >&2
  exit $rc
}
