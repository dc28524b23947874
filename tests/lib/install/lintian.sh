#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Debian's own check of the packages of scripts/package: lintian, failing on any error or warning it does not
# find overridden (the overrides ship in the packages, each with its reason, and are listed here as O: lines).
# Usage: lintian.sh DIR   (DIR holds libtavropos1_*.deb, libtavropos-dev_*.deb, tavropos-tools_*.deb)
set -euo pipefail
command -v lintian >/dev/null || {
  echo "lintian.sh: lintian is missing (Debian's lintian, installed by scripts/deps)" >&2
  exit 1
}
debs=()
for package in libtavropos1 libtavropos-dev tavropos-tools; do
  found=("$1"/"${package}"_*.deb)
  [[ -f ${found[0]} ]] || {
    echo "lintian.sh: no $package package in $1" >&2
    exit 1
  }
  debs+=("${found[0]}")
done
# One run that shows the overrides too (with them shown, lintian's own --fail-on would count them), and the verdict
# from its tags. Root runs it as well (containers), with lintian's note about that left out.
report=$(lintian --fail-on none --show-overrides "${debs[@]}" 2> >(grep -v 'running with root privileges' >&2))
[[ -z $report ]] || echo "$report"
if grep -qE '^[EW]: ' <<<"$report"; then
  echo "lintian.sh: lintian reports errors or warnings (above)" >&2
  exit 1
fi
echo "lintian: no error or warning in ${debs[*]##*/}"
