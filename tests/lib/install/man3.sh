#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The functions' manual pages, as libtavropos-dev installs them: every exported name (the export list as the
# preprocessor reads it) has a page that `man 3 NAME` finds under the installed MANPATH, each page renders without a
# warning and has a NAME line whatis reads, a few pages say what TavroPos.h's comments say, and a changed comment
# changes the page (they are made from the header, not kept beside it). docs/api.md is installed too.
# Usage: man3.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "man3: $*" >&2
  exit 1
}
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" --component libtavropos-dev >/dev/null
export MANPATH=$prefix/share/man
[[ -f $prefix/share/doc/libtavropos-dev/api.md ]] || fail "docs/api.md is not installed"
cmp -s "$prefix/share/doc/libtavropos-dev/api.md" "$src/docs/api.md" || fail "the installed api.md is not docs/api.md"

names=$(cc -E -P -I"$prefix/include" "$src/lib/export_names.c" | grep -v '^TAVROPOS_NAMES_' | grep .)
[[ $(wc -l <<<"$names") -gt 28 ]] || fail "the export list gave only $(wc -l <<<"$names") names"
missing=()
for name in $names; do
  page=$(man -w 3 "$name" 2>/dev/null) || {
    missing+=("$name")
    continue
  }
  [[ $page == "$prefix"/* ]] || fail "man 3 $name finds $page, not the installed page"
done
[[ ${#missing[@]} -eq 0 ]] || fail "no manual page for ${missing[*]}"
echo "every one of the $(wc -l <<<"$names") exported names has its page"

for page in "$prefix"/share/man/man3/*.3.gz; do
  [[ -L $page ]] && continue
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
  lexgrog "$page" >/dev/null || fail "$(basename "$page"): no NAME line whatis can read"
done

# show NAME: the page man 3 NAME shows, as plain text. The checks read it from a string: grep -q would end at its
# first match and man, still writing into the pipe, would fail the pipeline.
show() { MANWIDTH=200 man 3 "$1" 2>/dev/null | col -bx; }
grep -q 'TavroPos_Open - Opens a printer and gives its handle' <<<"$(show TavroPos_Open)" || fail "TavroPos_Open: $(show TavroPos_Open)"
grep -q 'TavroPos_Printer\* TavroPos_Open(const char\* target, int32_t modelo);' <<<"$(show TavroPos_Open)" ||
  fail "TavroPos_Open: no declaration in the synopsis"
grep -qE '^ *ip +Dotted +IPv4 +address' <<<"$(show _AbreSocket)" || fail "_AbreSocket: no argument ip: $(show _AbreSocket)"
# A twin is on its flat export's page, with its own declaration.
grep -q '_ImprimeTexto, TavroPos_ImprimeTexto - Prints a line of text' <<<"$(show TavroPos_ImprimeTexto)" ||
  fail "TavroPos_ImprimeTexto does not lead to _ImprimeTexto's page"
grep -q 'int32_t TavroPos_ImprimeTexto(TavroPos_Printer\* printer,' <<<"$(show TavroPos_ImprimeTexto)" ||
  fail "_ImprimeTexto's page does not declare its twin"
# A family's shared words are on each of its pages.
grep -q 'Two-dimensional codes' <<<"$(show _ImprimeQRCODE_M2)" || fail "_ImprimeQRCODE_M2 lacks its family's notes"

echo "== made from the header"
header=$work/TavroPos.h
sed 's/@brief Opens a printer and gives its handle\./@brief Opens a printer (a changed comment)./' \
  "$src/lib/include/TavroPos.h" >"$header"
cat >>"$header" <<'EOT'
TAVROPOS_API int32_t TAVROPOS_CALL TavroPos_Undocumented(void);
EOT
"$src/packaging/man3/make-pages" "$header" 0.0.0 "$work/pages" 2>"$work/stderr"
grep -q 'TavroPos_Open - Opens a printer (a changed comment)' <<<"$(MANWIDTH=200 man -l "$work/pages/TavroPos_Open.3.gz" | col -bx)" ||
  fail "the page does not follow the header's comment"
grep -q 'TavroPos_Undocumented without a comment of its own' "$work/stderr" ||
  fail "an undocumented declaration is not named: $(cat "$work/stderr")"
[[ ! -e $work/pages/TavroPos_Undocumented.3.gz ]] || fail "an undocumented declaration got a page"
echo "the pages follow TavroPos.h"
