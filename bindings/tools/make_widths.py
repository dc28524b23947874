#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the column-width table of the bindings' layout helpers from Python's unicodedata.

A code point takes 2 columns when its East Asian width is W or F, none when it is a combining or enclosing mark
(Mn, Me), a format character (Cf) but the soft hyphen, or a Hangul medial vowel or final consonant (U+1160-U+11FF,
U+D7B0-U+D7FF, which join the syllable before them); an unassigned code point takes 2 inside the blocks Unicode
reserves for ideographs and 1 elsewhere (unicodedata has no East Asian width for it); every other code point
takes 1. The table lists only the
ranges that are not 1, sorted and merged, as one flat list of (first, last, width) triples, so each language looks a
code point up by a binary search over the same numbers:
    bindings/python/tavropos/_widths.py
    bindings/node/widths.js
    bindings/dotnet/TavroPos/Widths.g.cs
    bindings/pascal/TavroPosWidths.inc

Usage: make_widths.py            rewrite them in place (bindings/regenerate runs this)
       make_widths.py --check    fail (exit 1) naming each file that is not what this script would write; skip
                                 (exit 77) when this Python's Unicode is not the one the files were written from
"""
import pathlib
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
NOTE = ("Written by bindings/tools/make_widths.py from Unicode %s (Python's unicodedata); run bindings/regenerate."
        % unicodedata.unidata_version)
# Hangul Jamo that join the syllable before them: no column of their own.
JAMO_JOINING = ((0x1160, 0x11FF), (0xD7B0, 0xD7FF))
SOFT_HYPHEN = 0x00AD
# Where Unicode's East Asian width of an unassigned code point is W: the ideograph blocks and planes 2 and 3.
IDEOGRAPH_RESERVED = ((0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x2FFFD), (0x30000, 0x3FFFD))
PER_LINE = 4  # triples per line of the written tables


def width(cp):
    if any(first <= cp <= last for first, last in JAMO_JOINING):
        return 0
    ch = chr(cp)
    category = unicodedata.category(ch)
    if category == "Cn":
        return 2 if any(first <= cp <= last for first, last in IDEOGRAPH_RESERVED) else 1
    if category in ("Mn", "Me") or (category == "Cf" and cp != SOFT_HYPHEN):
        return 0
    if unicodedata.east_asian_width(ch) in ("W", "F"):
        return 2
    return 1


def ranges():
    """[(first, last, width)] of every run of code points whose width is not 1, merged and sorted."""
    out = []
    for cp in range(0x110000):
        w = width(cp)
        if w == 1:
            continue
        if out and out[-1][1] == cp - 1 and out[-1][2] == w:
            out[-1][1] = cp
        else:
            out.append([cp, cp, w])
    return [tuple(r) for r in out]


def rows(table, fmt, sep=", ", end=","):
    """The triples PER_LINE to a line, each as fmt makes it; the last line without end."""
    cells = [fmt % r for r in table]
    lines = [sep.join(cells[i:i + PER_LINE]) for i in range(0, len(cells), PER_LINE)]
    return [line + (end if i + 1 < len(lines) else "") for i, line in enumerate(lines)]


def python(table):
    out = ['# SPDX-License-Identifier: MIT', '# ' + NOTE,
           '"""Code point ranges whose column width is not 1, as (first, last, width) triples in one sorted tuple."""',
           '', 'UNICODE_VERSION = "%s"' % unicodedata.unidata_version, '', 'WIDTH_RANGES = (']
    out += ['    ' + line for line in rows(table, "0x%04X, 0x%04X, %d", end=",")]
    out[-1] += ','
    out += [')', '']
    return "\n".join(out)


def node(table):
    out = ['// SPDX-License-Identifier: MIT', '// ' + NOTE, "'use strict';", '',
           '/** Code point ranges whose column width is not 1, as (first, last, width) triples, sorted. */',
           'const WIDTH_RANGES = Object.freeze([']
    out += ['  ' + line for line in rows(table, "0x%04X, 0x%04X, %d", end=",")]
    out[-1] += ','
    out += [']);', '', "const UNICODE_VERSION = '%s';" % unicodedata.unidata_version, '',
            'module.exports = { UNICODE_VERSION, WIDTH_RANGES };', '']
    return "\n".join(out)


def dotnet(table):
    out = ['// SPDX-License-Identifier: MIT', '// ' + NOTE, '', 'namespace TavroPos', '{',
           '    internal static partial class Widths', '    {',
           '        public const string UnicodeVersion = "%s";' % unicodedata.unidata_version, '',
           '        /// <summary>Code point ranges whose column width is not 1, as (first, last, width) triples, sorted.</summary>',
           '        public static readonly int[] Ranges =', '        {']
    out += ['            ' + line for line in rows(table, "0x%04X, 0x%04X, %d", end=",")]
    out[-1] += ','
    out += ['        };', '    }', '}', '']
    return "\n".join(out)


def pascal(table):
    out = ['// SPDX-License-Identifier: MIT', '{ ' + NOTE, '  Included by TavroPos.pas in its implementation. }', '',
           'const', "  TavroPosUnicodeVersion = '%s';" % unicodedata.unidata_version,
           '  { Code point ranges whose column width is not 1, as (first, last, width) triples, sorted. }',
           '  TavroPosWidthRanges: array[0..%d] of Cardinal = (' % (3 * len(table) - 1)]
    out += ['    ' + line for line in rows(table, "$%04X, $%04X, %d", end=",")]
    out += ['  );', '']
    return "\n".join(out)


FILES = (
    ("bindings/python/tavropos/_widths.py", python),
    ("bindings/node/widths.js", node),
    ("bindings/dotnet/TavroPos/Widths.g.cs", dotnet),
    ("bindings/pascal/TavroPosWidths.inc", pascal),
)


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1] != "--check"):
        print(__doc__, file=sys.stderr)
        return 2
    if len(argv) == 2:
        written = ROOT / FILES[0][0]
        if written.exists() and ("Unicode %s " % unicodedata.unidata_version) not in written.read_text(encoding="utf-8"):
            print("make_widths.py: this Python has Unicode %s, the tables another version"
                  % unicodedata.unidata_version, file=sys.stderr)
            return 77
    table = ranges()
    stale = []
    for rel, make in FILES:
        path = ROOT / rel
        text = make(table)
        if len(argv) == 2:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(rel)
        else:
            path.write_text(text, encoding="utf-8")
    for rel in stale:
        print("%s is not the width table of Unicode %s: run bindings/regenerate"
              % (rel, unicodedata.unidata_version), file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
