#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/run with the real virtual printer and a stand-in panel (which notes that it started and what it was
# told): with the address and the serial link free, the virtual printer starts first and the panel sees its
# link; when the address or the link is taken, or the virtual printer does not start, scripts/run stops with a
# message naming what is wrong and starts no panel. Addresses 127.0.60.x only.
# Usage: run_test.sh SOURCE_DIR TAVROPOS_SIM
set -euo pipefail
source_dir=$1
sim=$(realpath "$2")
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A build folder whose panel is the stand-in; `sim_program` is what runs as the virtual printer.
make_bin() {
  local bin=$1 sim_program=$2
  mkdir -p "$bin/sim" "$bin/demo"
  ln -s "$sim_program" "$bin/sim/tavropos-sim"
  cat >"$bin/demo/TavroPosExemplo" <<EOT
#!/bin/sh
{ echo "link \$TAVROPOS_SIM_SERIAL"; test -c "\$TAVROPOS_SIM_SERIAL" && echo "leads to a terminal"; } >"$bin/panel-started"
EOT
  chmod +x "$bin/demo/TavroPosExemplo"
}
bin=$work/bin
make_bin "$bin" "$sim"

run() { # run BIN ARGS...: scripts/run's status; its messages in $work/out
  local b=$1
  shift
  rm -f "$b/panel-started"
  set +e
  TAVROPOS_RUN_BIN=$b QT_QPA_PLATFORM=offscreen timeout 60 "$source_dir/scripts/run" --no-build "$@" >"$work/out" 2>&1
  local status=$?
  set -e
  return $status
}
expect_stop() { # expect_stop NAME TEXT: scripts/run failed, said TEXT, and started no panel
  if grep -qF -- "$2" "$work/out"; then :; else fail "$1: no message '$2' in: $(cat "$work/out")"; fi
  [[ ! -e $bin/panel-started ]] || fail "$1: the panel started anyway"
}
wait_ready() { # wait_ready LOG
  for _ in $(seq 200); do
    grep -q 'ready' "$1" && return 0
    sleep 0.05
  done
  fail "a virtual printer did not start: $(cat "$1")"
}

# Free: the virtual printer runs while the panel does, and the panel is told its link.
if run "$bin" --listen 127.0.60.1:9100; then
  grep -qx "link $bin/ttyTavroPos" "$bin/panel-started" 2>/dev/null || fail "free: panel not told the link"
  grep -qx "leads to a terminal" "$bin/panel-started" 2>/dev/null || fail "free: the link led nowhere while the panel ran"
  grep -q 'type 127.0.60.1 into the address box' "$work/out" || fail "free: no address shown: $(cat "$work/out")"
  grep -qF 'Its page (receipts as they are cut, state buttons, faults): http://127.0.60.1:9180/' "$work/out" ||
    fail "free: no page address shown: $(cat "$work/out")"
else
  fail "free: scripts/run failed: $(cat "$work/out")"
fi
[[ ! -e $bin/ttyTavroPos ]] || fail "free: the link outlived the virtual printer"

# Another port is named with the address.
run "$bin" --listen 127.0.60.1:9101 || fail "port 9101: $(cat "$work/out")"
grep -q 'type 127.0.60.1:9101 into the address box' "$work/out" || fail "port 9101: $(cat "$work/out")"

# A link left by a virtual printer that stopped is no obstacle.
ln -s "$work/pts-gone" "$bin/ttyTavroPos"
run "$bin" --listen 127.0.60.1:9100 || fail "stale link: $(cat "$work/out")"

# The address taken by another virtual printer.
"$sim" --headless --no-serial --listen 127.0.60.2:9100 --out "$work/other" >"$work/other.log" 2>&1 &
pids+=($!)
wait_ready "$work/other.log"
if run "$bin" --listen 127.0.60.2:9100; then fail "address taken: scripts/run went on"; fi
expect_stop "address taken" "127.0.60.2:9100 is taken"
expect_stop "address taken, the way out" "scripts/run --listen 127.0.60.2:9101"
[[ ! -e $bin/ttyTavroPos ]] || fail "address taken: a link was made"

# The serial link taken by a virtual printer that runs.
"$sim" --headless --no-tcp --serial-link "$bin/ttyTavroPos" --out "$work/other" >"$work/linked.log" 2>&1 &
pids+=($!)
wait_ready "$work/linked.log"
if run "$bin" --listen 127.0.60.3:9100; then fail "link taken: scripts/run went on"; fi
expect_stop "link taken" "the serial link $bin/ttyTavroPos is taken"
[[ -e $bin/ttyTavroPos ]] || fail "link taken: the running printer's link was removed"

# A virtual printer that does not start for another reason.
broken=$work/broken
cat >"$work/failing-sim" <<'EOT'
#!/bin/sh
echo "tavropos-sim: cannot listen: Permission denied" >&2
exit 1
EOT
chmod +x "$work/failing-sim"
make_bin "$broken" "$work/failing-sim"
if run "$broken" --listen 127.0.60.4:9100; then fail "printer fails: scripts/run went on"; fi
grep -qF "Permission denied" "$work/out" || fail "printer fails: its message is not shown: $(cat "$work/out")"
grep -qF "the virtual printer did not start" "$work/out" || fail "printer fails: $(cat "$work/out")"
[[ ! -e $broken/panel-started ]] || fail "printer fails: the panel started anyway"

# Addresses scripts/run does not take.
for bad in localhost:9100 127.0.60.5 127.0.60.5:0 127.0.60.5:65536 127.0.60.5:91x; do
  if run "$bin" --listen "$bad"; then fail "--listen $bad accepted"; fi
  expect_stop "--listen $bad" "--listen wants"
done

[[ $failures -eq 0 ]] || exit 1
echo "scripts/run starts both, or stops naming what is taken"
