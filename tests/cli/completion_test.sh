#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion: commands, options of the command typed, their values, barcode systems, picture files.
# Usage: completion_test.sh cli/tavropos.bash-completion
set -u
source "$1"
passes=0
fails=0
expect() {  # expect "WORDS TYPED" "expected replies, space-separated"
  read -r -a COMP_WORDS <<< "$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tavropos
  local got="${COMPREPLY[*]}"
  if [[ $got != "$2" ]]; then
    echo "FAIL: '$1' -> '$got', wanted '$2'"
    fails=$((fails + 1))
  else
    passes=$((passes + 1))
  fi
}
expect "tavropos ba" "barcode"
expect "tavropos s" "status selftest"
expect "tavropos barcode 127.0.0.1 EA" "EAN13 EAN8"
expect "tavropos barcode 127.0.0.1 EAN13 " ""
expect "tavropos print 127.0.0.1 --al" "--align"
expect "tavropos print 127.0.0.1 --align " "left center right"
expect "tavropos --model 2 qr 127.0.0.1 --le" "--level"
expect "tavropos logo 127.0.0.1 1 --size " "normal wide tall double"
expect "tavropos qr 127.0.0.1 x --size 1" "1"
expect "tavropos cut 127.0.0.1 --b" ""
expect "tavropos help pr" "print probe"
expect "tavropos status --j" "--json"
expect "tavropos i" "image"
expect "tavropos f" "feed"
expect "tavropos image 127.0.0.1 logo.png --dither " "floyd-steinberg atkinson ordered threshold"
expect "tavropos image 127.0.0.1 logo.png --width " "576 384"
expect "tavropos barcode 127.0.0.1 EAN13 1 --width " "1 2 3"
expect "tavropos image 127.0.0.1 logo.png --in" "--invert"
expect "tavropos cut 127.0.0.1 --p" "--partial"
expect "tavropos print 127.0.0.1 --size 2" "2x1 2x2"
# A capture file is a target only as file:PATH.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
: > "$scratch/cap.bin"
expect "tavropos cut file:$scratch/ca" "file:$scratch/cap.bin"
expect "tavropos cut $scratch/ca" ""
expect "tavropos print $scratch/ca" "$scratch/cap.bin"
expect "tavropos cut fi" "file:"
# A picture file after the target: pictures and folders, nothing else.
mkdir "$scratch/pics"
: > "$scratch/pics/logo.png"
: > "$scratch/pics/notes.txt"
expect "tavropos image 127.0.0.1 $scratch/pics/" "$scratch/pics/logo.png"
echo "$passes passed, $fails failed"
exit $((fails > 0))
