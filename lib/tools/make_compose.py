#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes lib/src/compose_table.h: for every character of the printer's tables (lib/src/charsets_tables.h) whose
canonical decomposition is a base character and one combining mark (U+0300-U+036F), the pair and the character, so
that the UTF-8 conversion composes decomposed text (NFC) where a table can show the result. Run by hand after
make_charsets:
    python3 lib/tools/make_compose.py > lib/src/compose_table.h && scripts/check-format --fix
"""
import pathlib
import re
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
TABLES = (ROOT / "lib" / "src" / "charsets_tables.h").read_text(encoding="utf-8")

points = {int(h, 16) for h in re.findall(r"0x([0-9A-F]{4})", TABLES)} - {0}
rows = []
for c in sorted(points):
    d = unicodedata.decomposition(chr(c))
    if not d or d.startswith("<"):
        continue
    parts = [int(p, 16) for p in d.split()]
    if len(parts) == 2 and 0x300 <= parts[1] <= 0x36F:
        rows.append((parts[0], parts[1], c))
rows.sort()

print("/* SPDX-License-Identifier: MIT */")
print("// Canonical compositions of a base character and one combining mark into a character of the printer's tables,")
print(f"// sorted by base and mark (Unicode {unicodedata.unidata_version}). Written by lib/tools/make_compose.py; do not edit.")
print("#pragma once")
print("")
print("#include <cstdint>")
print("")
print("namespace tavropos::charsets {")
print("")
print("struct Composition {")
print("  char16_t base;")
print("  char16_t mark;")
print("  char16_t composed;")
print("};")
print("")
print("inline constexpr Composition kCompositions[] = {")
for base, mark, c in rows:
    print(f"    {{0x{base:04X}, 0x{mark:04X}, 0x{c:04X}}},  // {unicodedata.name(chr(c)).lower()}")
print("};")
print("")
print("}  // namespace tavropos::charsets")
