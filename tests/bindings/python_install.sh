#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python binding as a user installs it, offline, each into a fresh venv: the wheel bindings/python/make-wheel
# builds (tavropos-<version>-py3-none-any.whl, pure Python) with the default python3 and with Debian's
# /usr/bin/python3; then the README's install lines as written (the wheel, and the source folder into a venv of
# Debian's Python), run in a copy of the tree's bindings so that the tree stays clean. Each installed package calls
# the real library, carries py.typed and its stubs, and Debian's mypy --strict accepts a program that uses it (and
# rejects one that misuses it, so the check has teeth).
# Environment (set by CTest): TAVROPOS_LIBRARY.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_LIBRARY:?}"
/usr/bin/python3 -m pip --version >/dev/null 2>&1 || { echo "SKIPPED: Debian's python3-pip is not installed"; exit 77; }
/usr/bin/python3 -c "import venv, wheel" 2>/dev/null || { echo "SKIPPED: python3-venv or python3-wheel missing"; exit 77; }
command -v mypy >/dev/null || { echo "SKIPPED: Debian's mypy is not installed (scripts/deps installs it)"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-pip.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1
version="$(sed -n 's/^version = "\(.*\)"$/\1/p' "$root/bindings/python/pyproject.toml")"
wheel="tavropos-$version-py3-none-any.whl"

cat >"$work/app.py" <<'PY'
import tavropos
from tavropos import Alignment, Printer, Reason, TavroPosConnectionError, TavroPosError


def main() -> int:
    assert tavropos.version() == tavropos.VERSION, tavropos.version()
    n: int = tavropos._strlen1("four")
    try:
        with Printer("127.0.0.1:1") as printer:
            printer.text("never", align=Alignment.CENTER)
    except TavroPosConnectionError as e:
        assert e.reason == Reason.CONNECTION_REFUSED, e
        return n - 4
    except TavroPosError:
        raise
    raise SystemExit("opening 127.0.0.1:1 raised nothing")


def receipt(printer: Printer) -> int:  # type-checked only: jobs, pictures and columns
    with printer.job() as job:
        printer.image("logo.png", dithering=tavropos.Dithering.ATKINSON, align=tavropos.ImageAlignment.CENTER,
                      scale=tavropos.Scaling.NO_SCALE, invert=True)
        printer.image(b"\x00" * 8, width=8, height=1, format=tavropos.PixelFormat.GREY)
        lines: list[str] = printer.columns(["a", "b"], [10, 5], [Alignment.LEFT, Alignment.RIGHT], overflow="cut")
        printer.left_right("Total", "1,00")
        printer.rule("=")
        printer.text_size(2, 1)
        printer.paper_width = 384
        printer.feed(2)
        printer.cut(partial=True, feed=3)
    job.wait(3000)
    printed: bool = job.printed is True
    width: int = tavropos.layout.text_width("漢") + printer.line_columns(tavropos.Font.B)
    return printer.last_printed_job() + len(lines) + width + int(printed) + (job.id or 0)


raise SystemExit(main())
PY
printf 'import tavropos\ntavropos._strlen1(4)\ntavropos.Printer("x").text("a", align=7)\n' >"$work/wrong.py"
printf 'tavropos.Printer("x").image("a.png", dithering=7)\n' >>"$work/wrong.py"

# Checks the package installed in venv $1 ($2 says which).
check_venv() {
  local venv="$1" what="$2" site
  site="$("$venv/bin/python" -c 'import tavropos, os; print(os.path.dirname(tavropos.__file__))')" ||
    fail "$what: tavropos does not import"
  [[ "$site" == "$venv"/* ]] || fail "$what: tavropos came from $site, not from the venv"
  for f in py.typed _functions.pyi; do [[ -f "$site/$f" ]] || fail "$what: the installed package has no $f"; done
  [[ ! -e "$site/tests" && ! -e "$site/../tests" ]] || fail "$what: the tests were installed with the package"
  (cd "$work" && TAVROPOS_LIBRARY="$TAVROPOS_LIBRARY" "$venv/bin/python" app.py) ||
    fail "$what: the installed package does not work"
  (cd "$work" && mypy --strict --no-incremental --python-executable "$venv/bin/python" app.py) ||
    fail "$what: mypy --strict rejects app.py"
  (cd "$work" && mypy --strict --no-incremental --python-executable "$venv/bin/python" wrong.py) >"$work/wrong.log" &&
    fail "$what: mypy --strict accepted wrong.py"
  grep -q 'wrong.py:2: error: Argument 1 to "_strlen1" has incompatible type "int"' "$work/wrong.log" &&
    grep -q 'wrong.py:3: error: Argument "align" to "text" of "Printer"' "$work/wrong.log" &&
    grep -q 'wrong.py:4: error: Argument "dithering" to "image" of "Printer"' "$work/wrong.log" ||
    { cat "$work/wrong.log" >&2; fail "$what: mypy did not name the three mistakes of wrong.py"; }
  echo "ok: $what"
}

before="$(git -C "$root" status --porcelain --ignored -- bindings/python)"
"$root/bindings/python/make-wheel" "$work/dist" || fail "make-wheel"
[[ -f "$work/dist/$wheel" ]] || fail "make-wheel wrote no $wheel"
unzip -l "$work/dist/$wheel" | grep -qE '\.(so|dll|pyd)' && fail "the wheel holds a binary"
[[ "$(git -C "$root" status --porcelain --ignored -- bindings/python)" == "$before" ]] ||
  fail "make-wheel left files in bindings/python"
for python in python3 /usr/bin/python3; do
  command -v "$python" >/dev/null || continue
  venv="$work/venv-$(basename "$(dirname "$(command -v "$python")")")-$(basename "$python")"
  "$python" -m venv "$venv" || fail "$python -m venv"
  "$venv/bin/pip" install --quiet "$work/dist/$wheel" || fail "$python: pip install $wheel"
  check_venv "$venv" "the wheel in a fresh venv of $python ($("$python" --version 2>&1))"
done

# The README's install lines, as written, in a copy of the folders they name.
mkdir -p "$work/tree/bindings"
cp -r "$root/bindings/python" "$work/tree/bindings/python"
cp "$root/LICENSE" "$work/tree/LICENSE"
awk '/^## Install/ { on = 1; next } /^## / { on = 0 } on && /^```sh$/ { block = 1; next } block && /^```$/ { block = 0 }
     block { print }' "$root/bindings/python/README.md" >"$work/install.sh"
echo "--- bindings/python/README.md, Install"
cat "$work/install.sh"
grep -q "pip install" "$work/install.sh" || fail "no install lines in the README's Install section"
(cd "$work/tree" && bash -euo pipefail "$work/install.sh") || fail "the README's install lines"
for venv in "$work/tree"/venv*; do check_venv "$venv" "the README's $(basename "$venv")"; done
echo "PASS: the wheel and the README's install lines install the Python binding offline into fresh venvs"
