#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/run on an X display without a window manager (a private Xvfb), with the real virtual printer and the real
# panel: both windows are shown side by side, neither over the other, both on the screen (their geometry as the X
# server has it). Address 127.0.61.1 only.
# Usage: run_windows_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
bin=$(cd "$2" && pwd)
if [[ -z ${TAVROPOS_RUN_WINDOWS_DISPLAY:-} ]]; then
  # Again inside a display of its own, the size scripts/run's own virtual display has.
  exec xvfb-run -a -s "-screen 0 2048x1152x24" env TAVROPOS_RUN_WINDOWS_DISPLAY=1 "$0" "$@"
fi
work=$(mktemp -d)
run=""
cleanup() {
  [[ -n $run ]] && kill "$run" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

TAVROPOS_RUN_BIN=$bin "$source_dir/scripts/run" --no-build --listen 127.0.61.1:9100 >"$work/out" 2>&1 &
run=$!
# geometry CLASS: "W H X Y" of the top-level window of that class, once it is shown.
geometry() {
  local id info
  id=$(xwininfo -root -tree | sed -n -E "s/^ *(0x[0-9a-f]+) .*\\(\"$1\" .*/\\1/p" | head -n 1)
  [[ -n $id ]] && info=$(xwininfo -id "$id") && grep -q 'Map State: IsViewable' <<<"$info" || return 1
  sed -n 's/^ *Width: //p; s/^ *Height: //p; s/^ *Absolute upper-left X: //p; s/^ *Absolute upper-left Y: //p' \
    <<<"$info" | awk '{ v[NR] = $1 } END { print v[3], v[4], v[1], v[2] }'
}
sim="" panel=""
for _ in $(seq 300); do
  sim=$(geometry tavropos-sim) && panel=$(geometry TavroPosExemplo) && break
  kill -0 "$run" 2>/dev/null || fail "scripts/run ended: $(cat "$work/out")"
  sleep 0.05
done
[[ -n $sim && -n $panel ]] || fail "the two windows were not both shown (virtual printer: '$sim', panel: '$panel'): $(cat "$work/out")"
read -r sw sh sx sy <<<"$sim"
read -r pw ph px py <<<"$panel"
echo "virtual printer ${sw}x${sh}+${sx}+${sy}, panel ${pw}x${ph}+${px}+${py}"
# Apart: one lies wholly left of the other (or above it).
((sx + sw <= px || px + pw <= sx || sy + sh <= py || py + ph <= sy)) || fail "the panel covers the virtual printer's window"
screen_w=$(xwininfo -root | sed -n 's/^ *Width: //p')
screen_h=$(xwininfo -root | sed -n 's/^ *Height: //p')
for w in "$sim" "$panel"; do
  read -r ww wh wx wy <<<"$w"
  ((wx >= 0 && wy >= 0 && wx + ww <= screen_w && wy + wh <= screen_h)) || fail "a window ${w} leaves the ${screen_w}x${screen_h} screen"
done
# Closing the panel ends scripts/run, which stops the virtual printer.
kill "$(pgrep -P "$run" -x TavroPosExemplo)"
wait "$run" || true
run=""
echo "scripts/run shows the panel beside the virtual printer"
