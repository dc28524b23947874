#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Node binding into a fresh app, as an app developer would, from its packed tarball and from its
# folder (with install-links=true in the app's .npmrc, so npm copies it instead of linking the source tree, now and
# at every later install); after each, a later unrelated npm install (a small local package) must leave it working.
# The app loads the real library and calls it. npm reads its cache first and asks the registry for what the cache
# lacks (--prefer-offline): an app's install needs koffi's registry document, which the binding's own `npm ci`
# (tarballs by their locked address) does not leave in the cache, so a machine with an empty cache must reach it.
# Environment (set by CTest): TAVROPOS_LIBRARY, TAVROPOS_BINDINGS_BUILD (run-example --build node fills npm's cache).
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_LIBRARY:?}" "${TAVROPOS_BINDINGS_BUILD:?}"
command -v node >/dev/null && command -v npm >/dev/null || { echo "SKIPPED: node and npm are not installed"; exit 77; }
"$root/bindings/run-example" --build node >/dev/null || { echo "FAIL: koffi could not be installed" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-node-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
npm_() { npm --prefer-offline --no-audit --no-fund --loglevel=error "$@"; }

(cd "$work" && npm pack --silent "$root/bindings/node" >pack.out) || fail "npm pack"
tarball="$work/$(tail -1 "$work/pack.out")"
[[ -f "$tarball" ]] || fail "npm pack wrote no tarball"
tar -tzf "$tarball" | sed 's|^package/||' | sort >"$work/files"
for f in index.js native.js worker.js declarations.js index.d.ts printer.d.ts package.json LICENSE example.js; do
  grep -qxF "$f" "$work/files" || fail "the packed tarball lacks $f"
done

# The package's LICENSE is the tree's (npm packs only a real file of the package's own folder).
tar -xzf "$tarball" -C "$work" package/LICENSE && cmp -s "$work/package/LICENSE" "$root/LICENSE" ||
  fail "the packed LICENSE is not the tree's LICENSE"

mkdir -p "$work/other"
printf '{ "name": "unrelated-helper", "version": "1.0.0", "main": "index.js" }\n' >"$work/other/package.json"
printf 'module.exports = 42;\n' >"$work/other/index.js"

check_app() { # app, what
  (cd "$1" && TAVROPOS_LIBRARY="$TAVROPOS_LIBRARY" node -e "
    const tp = require('tavropos');
    if (tp.version() !== tp.VERSION) throw new Error('version ' + tp.version());
    tp.Printer.open('127.0.0.1:1').then(() => process.exit(1), (e) => {
      if (e.code !== 'TAVROPOS_E_CONNECTION_REFUSED') throw e;
    });") || fail "$2"
  # Named ES imports, as Node's CommonJS export detection offers them.
  (cd "$1" && TAVROPOS_LIBRARY="$TAVROPOS_LIBRARY" node --input-type=module -e "
    import { Printer, Reason, Alignment, TavroPosError, TAVROPOS_TEXT_MAX, DECLARATIONS, REASONS, version } from 'tavropos';
    if (typeof Printer.open !== 'function' || Alignment.Center !== 1 || !DECLARATIONS._ImprimeTexto) process.exit(1);
    if (TAVROPOS_TEXT_MAX !== 8171 || REASONS[Reason.Argument].code !== 'TAVROPOS_E_ARGUMENT') process.exit(1);
    try { Printer.openSync('127.0.0.1:1'); process.exit(1); } catch (e) {
      if (!(e instanceof TavroPosError) || e.code !== 'TAVROPOS_E_CONNECTION_REFUSED') throw e;
    }
    console.log('import:', version());") || fail "$2 (import { Printer } from 'tavropos')"
}

for source in tarball folder; do
  app="$work/app-$source"
  mkdir -p "$app"
  printf '{ "name": "app-%s", "version": "1.0.0", "private": true }\n' "$source" >"$app/package.json"
  if [[ "$source" == tarball ]]; then
    (cd "$app" && npm_ install "$tarball") || fail "npm install of the tarball"
  else
    echo "install-links=true" >"$app/.npmrc"
    (cd "$app" && npm_ install "$root/bindings/node") || fail "npm install of the folder"
  fi
  [[ -L "$app/node_modules/tavropos" ]] && fail "$source: node_modules/tavropos is a symlink into the source tree"
  check_app "$app" "$source: the installed binding does not work"
  (cd "$app" && npm_ install "$work/other") || fail "$source: the unrelated npm install"
  check_app "$app" "$source: the binding broke after an unrelated npm install"
  grep -q '"koffi"' "$app/package-lock.json" || fail "$source: koffi is not in the app's lock file"
done
# The README's install lines, as written (the folder's path put in for /path/to/bindings/node), each block into a
# fresh app; npm's cache first here too (npm_config_prefer_offline), the registry for what it lacks.
awk '/^## Install/ { on = 1; next } /^## / { on = 0 } on && /^```sh$/ { b = 1; n++; next } b && /^```$/ { b = 0 }
     b { print > (dir "/install" n ".sh") }' dir="$work" "$root/bindings/node/README.md"
ls "$work"/install*.sh >/dev/null 2>&1 || fail "no install lines in the README's Install section"
for lines in "$work"/install*.sh; do
  app="$work/app-readme-$(basename "$lines" .sh)"
  mkdir -p "$app"
  sed -i "s|/path/to/bindings/node|$root/bindings/node|g" "$lines"
  echo "--- bindings/node/README.md, Install:"
  cat "$lines"
  (cd "$app" && npm_config_prefer_offline=true npm_config_audit=false npm_config_fund=false bash -euo pipefail "$lines") ||
    fail "the README's install lines ($(basename "$lines"))"
  check_app "$app" "the README's install lines ($(basename "$lines"))"
done
[[ ! -e "$root/bindings/node/node_modules" ]] || fail "an install wrote node_modules into the source tree"
echo "PASS: the Node package installs from its tarball and its folder, and survives a later npm install"
