#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages the packages ship: each renders without a warning from man, has the NAME line that whatis
# reads and, where its .TH line names a version, the project's; tavropos-sim.1 describes exactly the options
# of tavropos-sim --help.
# Usage: man_pages.sh SOURCE_DIR VERSION [TAVROPOS_SIM]
set -euo pipefail
src=$1
version=$2
sim=${3:-}
fail() {
  echo "man pages: $*" >&2
  exit 1
}
command -v man >/dev/null || fail "man is missing (Debian's man-db, installed by scripts/deps)"

pages=("$src/docs/tavropos.3" "$src/docs/tavropos-sim.1" "$src/docs/TavroPosExemplo.1")
[[ -f $src/docs/tavropos.1 ]] && pages+=("$src/docs/tavropos.1")
for page in "${pages[@]}"; do
  name=$(basename "$page")
  [[ -f $page ]] || fail "no $page"
  # As lintian reads it: every warning of man and groff is a fault.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$name: $warnings"
  section=${name##*.}
  th=$(grep -m1 '^\.TH' "$page") || fail "$name: no .TH line"
  [[ $th =~ ^\.TH\ [^\ ]+\ $section\  ]] || fail "$name: its .TH line does not name section $section: $th"
  # A page that names the version names this one.
  if [[ $th =~ \"TavroPos\ ([0-9.]+)\" && ${BASH_REMATCH[1]} != "$version" ]]; then
    fail "$name: its .TH line names TavroPos ${BASH_REMATCH[1]}, the project is $version"
  fi
  if command -v lexgrog >/dev/null; then
    lexgrog "$page" >/dev/null || fail "$name: no NAME line whatis can read"
  fi
  echo "$name: renders"
done

if [[ -n $sim ]]; then
  # --name in the help text, \-\-name in the page's source.
  options() { grep -oE -- '(\\?-){2}[a-z]([a-z]|\\?-)*' | sed 's/\\//g' | sort -u; }
  help=$("$sim" --help | options)
  [[ -n $help ]] || fail "tavropos-sim --help lists no options"
  # The options the page describes: the bold words of its OPTIONS section.
  page=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$src/docs/tavropos-sim.1" | options)
  if [[ $help != "$page" ]]; then
    diff <(echo "$help") <(echo "$page") | sed 's/^</  only in --help:/; s/^>/  only in the page:/' | grep only >&2
    fail "tavropos-sim.1 and tavropos-sim --help describe different options"
  fi
  echo "tavropos-sim.1: the $(wc -l <<<"$help") options of --help"
fi
