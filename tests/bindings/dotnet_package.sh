#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The C# binding's NuGet package as an app developer uses it, offline: bindings/dotnet/make-nupkg packs it, Debian's
# nuget installs it from that folder into a fresh app's packages/, and a program built against the installed
# assembly (with its TavroPos.Net.dll.config beside it, as MSBuild copies it) loads the real library and gets the
# library's reason for a refused connection; the README's mcs line does the same from the source folder.
# Environment (set by CTest): TAVROPOS_LIBRARY.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${TAVROPOS_LIBRARY:?}"
for tool in mcs mono nuget; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (scripts/deps installs it)"; exit 77; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/tavropos-nupkg-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
libdir="$(dirname "$TAVROPOS_LIBRARY")"
version="$(sed -n 's/^project(TavroPos VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
export HOME="$work"  # nuget keeps its settings and caches under HOME

"$root/bindings/dotnet/make-nupkg" "$work/feed" || fail "make-nupkg"
unzip -l "$work/feed/TavroPos.Net.$version.nupkg" >"$work/files"
for f in lib/net45/TavroPos.Net.dll lib/net45/TavroPos.Net.dll.config LICENSE README.md; do
  grep -qE " $f\$" "$work/files" || fail "the package lacks $f"
done

cat >"$work/App.cs" <<'CS'
using System;
using TavroPos;

static class App
{
    static int Main()
    {
        if (Layout.TextWidth("日本é") != 5) return 3;  // the width table is in the package's assembly
        try
        {
            using (var printer = new Printer("127.0.0.1:1"))
            using (var job = printer.Job())
            {
                printer.Cut();
                job.Wait();
            }
        }
        catch (TavroPosIOException e)
        {
            Console.WriteLine(e.Reason + ": " + e.Message);
            return e.Reason == Reason.ConnectionRefused ? 0 : 1;
        }
        return 2;
    }
}
CS
# Runs App.cs built against the assembly $1 in a fresh folder $2, the config copied beside it.
run_app() {
  mkdir -p "$2"
  cp "$1" "$1.config" "$2/" || fail "$3: no $(basename "$1").config beside $1"
  mcs -nologo -r:"$2/TavroPos.Net.dll" -out:"$2/App.exe" "$work/App.cs" || fail "$3: mcs"
  (cd "$2" && LD_LIBRARY_PATH="$libdir" mono App.exe) || fail "$3: the program did not get the library's reason"
}

mkdir -p "$work/app"
(cd "$work/app" && nuget install TavroPos.Net -Version "$version" -Source "$work/feed" -OutputDirectory packages \
  -NonInteractive) || fail "nuget install from the package folder"
run_app "$work/app/packages/TavroPos.Net.$version/lib/net45/TavroPos.Net.dll" "$work/app/bin" "the NuGet package"

# The README's build line, as written, in a folder where bindings/ is the tree's (its output lands there).
line="$(grep -m1 '^mcs .*TavroPos.Net.dll' "$root/bindings/dotnet/README.md")" || fail "no mcs line in the README"
echo "--- bindings/dotnet/README.md: $line"
mkdir -p "$work/readme"
ln -s "$root/bindings" "$work/readme/bindings"
(cd "$work/readme" && eval "$line") || fail "the README's mcs line"
[[ -f "$work/readme/TavroPos.Net.dll.config" ]] || fail "the README's mcs line leaves no TavroPos.Net.dll.config"
run_app "$work/readme/TavroPos.Net.dll" "$work/readme/bin" "the README's mcs line"
echo "PASS: the NuGet package and the README's mcs line give a working TavroPos.Net.dll"
