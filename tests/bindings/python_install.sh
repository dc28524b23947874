#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pip install of bindings/python, offline, with Debian's setuptools (--no-build-isolation), into a scratch folder;
# the installed package carries py.typed and calls the real library. Built from a copy, so the tree stays clean.
# Environment (set by CTest): TAVROPOS_LIBRARY.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_LIBRARY:?}"
python=/usr/bin/python3
"$python" -m pip --version >/dev/null 2>&1 || { echo "SKIPPED: Debian's python3-pip is not installed"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-pip.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp -r "$root/bindings/python" "$work/source"
rm -rf "$work/source/build" "$work/source"/*.egg-info
PIP_NO_INDEX=1 "$python" -m pip install --quiet --no-build-isolation --no-deps --target "$work/site" "$work/source" \
  2>"$work/pip.log" || { cat "$work/pip.log" >&2; fail "pip install"; }
[[ -f "$work/site/tavropos/py.typed" ]] || fail "the installed package has no py.typed"
[[ ! -e "$work/site/tavropos/tests" ]] || fail "the tests were installed with the package"
(cd "$work" && PYTHONPATH="$work/site" TAVROPOS_LIBRARY="$TAVROPOS_LIBRARY" "$python" -c "
import tavropos
assert tavropos.version() == tavropos.VERSION, tavropos.version()
try:
    tavropos.Printer('127.0.0.1:1')
except ConnectionError as e:
    assert e.reason == tavropos.Reason.CONNECTION_REFUSED, e
else:
    raise SystemExit('opening 127.0.0.1:1 raised nothing')
") || fail "the installed package does not work"
echo "PASS: pip installs bindings/python offline"
