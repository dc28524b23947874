# SPDX-License-Identifier: MIT
# Sourced by the bindings' test scripts (with a name for the scratch folder): $work, a scratch folder removed at
# exit; start_printer, virtual printers (the program $TAVROPOS_SIM) stopped at exit; fail, which counts failures
# in $failures and lets the script go on.
work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-$1.XXXXXX")"
sim_pids=()
stop_printers() {
  local pid
  for pid in "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop_printers EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Starts a virtual printer on $1:9100 writing its receipts to $2 and its log to $3 (further arguments are its
# options); returns once it says it is ready, or 1 (its log on standard error) when it does not within 5 s.
start_printer() {
  local address="$1" out="$2" log="$3" pid
  shift 3
  "$TAVROPOS_SIM" --headless --no-serial "$@" --listen "$address:9100" --out "$out" >"$log" 2>&1 &
  pid=$!
  sim_pids+=("$pid")
  for _ in $(seq 100); do
    grep -q "ready" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$log" >&2
  return 1
}
