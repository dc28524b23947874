#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# README.md's section "Share a printer between terminals", run as a reader runs it: its shell blocks in order (the
# virtual printer and the service in the background, the two clients after them), with the README's 127.0.0.1 on
# ADDRESS instead (and the service listening there). The paper must hold each till's receipt whole, and the
# status asked through the raw port must say online.
# Usage: readme_share.sh ADDRESS   (TAVROPOS_SIM, TAVROPOS_SERVE, TAVROPOS_CLI set by CTest)
set -uo pipefail
address=${1:?address}
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_SIM:?}" "${TAVROPOS_SERVE:?}" "${TAVROPOS_CLI:?}"
work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-readme-share.XXXXXX")"
pids=()
cleanup() {
  # Each block runs in a session of its own: its programs (the printer, the service) end with it.
  for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.log; do echo "--- $f" >&2; cat "$f" >&2; done
  exit 1
}

# The section's ```sh blocks, one file each.
awk '/^## Share a printer between terminals/ {on = 1; next} on && /^## / {exit}
     on && /^```sh$/ {n++; block = 1; next} block && /^```$/ {block = 0; next}
     block {print > (dir "/block" n ".sh")}' dir="$work" "$root/README.md"
[[ -f $work/block4.sh ]] || fail "the section has not its four shell blocks"
sed -i -e "s/127\.0\.0\.1/$address/g" -e "s|\"journal\": \"jobs.db\",|\"listen\": \"$address:9190\", \"journal\": \"jobs.db\",|" \
  "$work"/block*.sh
sed -i "s|^tavropos-sim \(.*\)$|tavropos-sim \1 --listen $address:9100 --no-web --no-serial|" "$work/block1.sh"

cat >"$work/commands.sh" <<SH
tavropos() { if [[ \$1 == serve ]]; then "$TAVROPOS_SERVE" "\$@"; else "$TAVROPOS_CLI" "\$@"; fi; }
tavropos-sim() { "$TAVROPOS_SIM" "\$@"; }
SH
cd "$work" || exit 1
setsid bash -c "source commands.sh; source block1.sh" >sim.log 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "tavropos-sim: ready" sim.log && break; sleep 0.1; done
setsid bash -c "source commands.sh; source block2.sh" >serve.log 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "raw port $address:9101" serve.log && break; sleep 0.1; done
grep -q "raw port $address:9101" serve.log || fail "the service did not open its raw port"
bash -c "source commands.sh; source block3.sh" >clients.log 2>&1 || fail "block 3 failed"
bash -c "source commands.sh; source block4.sh" >>clients.log 2>&1 || fail "block 4 failed"
grep -q "^online" clients.log || fail "the status through the raw port is not online"

for _ in $(seq 100); do [[ -f receipts/receipt-0002.txt ]] && break; sleep 0.1; done
paper="$(cat receipts/receipt-*.txt 2>/dev/null)"
for receipt in $'Till 1: 2 x coffee\n[cut full]' $'Till 2: 1 x tea\n[cut full]'; do
  found=0
  # The paper of each receipt: its transcript without the printer's notes of the job IDs it reached.
  for f in receipts/receipt-*.txt; do [[ "$(grep -v '^\[process-id\] ' "$f")" == "$receipt" ]] && found=1; done
  ((found)) || fail "no receipt reads exactly:"$'\n'"$receipt"$'\n'"paper:"$'\n'"$paper"
done
echo "ok: the README's raw-port section printed each till's receipt whole"
