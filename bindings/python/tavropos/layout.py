# SPDX-License-Identifier: MIT
"""Receipt lines laid out in columns of characters: the width of a text as a printer prints it, and lines of
columns, left and right parts and rules. Pure text functions; `Printer.columns()` and the like print their lines.

A character takes the columns the Unicode table of `_widths` gives: 2 for an East Asian wide or fullwidth one, none
for a combining mark or a zero-width one, 1 for every other.
"""

import bisect
from typing import List, Optional, Sequence

from ._declarations import Alignment, Font, Reason
from ._widths import WIDTH_RANGES
from .errors import TavroPosArgumentError

_FIRSTS = WIDTH_RANGES[0::3]
# A character cell's width in dots, per font.
CELL_DOTS = {Font.A: 12, Font.B: 9}
OVERFLOWS = ("wrap", "cut")


def char_width(ch: str) -> int:
    """The columns one character takes: 0, 1 or 2."""
    cp = ord(ch)
    i = bisect.bisect_right(_FIRSTS, cp) - 1
    if i >= 0 and cp <= WIDTH_RANGES[3 * i + 1]:
        return WIDTH_RANGES[3 * i + 2]
    return 1


def text_width(text: str) -> int:
    """The columns a text takes on the paper."""
    return sum(char_width(ch) for ch in text)


def line_columns(paper_width: int, font: Font = Font.A, text_width_times: int = 1) -> int:
    """Characters across the paper: its width in dots over the font's cell, times the text size's width."""
    return max(1, paper_width // (CELL_DOTS[Font(font)] * text_width_times))


def _refuse(call: str, what: str) -> TavroPosArgumentError:
    return TavroPosArgumentError(Reason.ARGUMENT, "refused: " + what, call)


def _cut(text: str, width: int) -> str:
    """The longest start of `text` that fits in `width` columns; the zero-width marks of its last character stay."""
    used, end = 0, 0
    for i, ch in enumerate(text):
        w = char_width(ch)
        if used + w > width:
            break
        used += w
        end = i + 1
    return text[:end]


def _wrap(text: str, width: int) -> List[str]:
    """`text` in lines of at most `width` columns, broken at spaces where a word fits, inside a longer word."""
    lines: List[str] = []
    for paragraph in text.split("\n"):
        line = ""
        for word in paragraph.split(" "):
            candidate = word if not line else line + " " + word
            if text_width(candidate) <= width:
                line = candidate
                continue
            if line:
                lines.append(line)
            while text_width(word) > width:
                head = _cut(word, width) or word[0]  # a character wider than the column still goes, alone
                lines.append(head)
                word = word[len(head):]
            line = word
        lines.append(line)
    return lines


def _pad(text: str, width: int, align: Alignment) -> str:
    room = max(0, width - text_width(text))
    if align == Alignment.RIGHT:
        return " " * room + text
    if align == Alignment.CENTER:
        return " " * (room // 2) + text + " " * (room - room // 2)
    return text + " " * room


def columns(cells: Sequence[str], widths: Optional[Sequence[int]], aligns: Optional[Sequence[Alignment]],
            line: int, overflow: str = "wrap") -> List[str]:
    """The lines of one row: each cell in its width of columns (None: the line shared out evenly) and alignment
    (None: all left); a cell longer than its width wraps onto more lines or is cut, as `overflow` says. The lines
    have no trailing blanks."""
    n = len(cells)
    if n == 0:
        raise _refuse("columns", "no cells")
    if widths is None:
        widths = [line // n] * (n - 1) + [line - (line // n) * (n - 1)]
    if aligns is None:
        aligns = [Alignment.LEFT] * n
    if len(widths) != n or len(aligns) != n:
        raise _refuse("columns", "%d cells, %d widths and %d alignments" % (n, len(widths), len(aligns)))
    if any(not isinstance(w, int) or w < 1 for w in widths) or sum(widths) > line:
        raise _refuse("columns", "the widths %r do not fit a line of %d columns" % (list(widths), line))
    if overflow not in OVERFLOWS:
        raise _refuse("columns", "overflow is %r, not one of %s" % (overflow, ", ".join(OVERFLOWS)))
    parts = [_wrap(c, w) if overflow == "wrap" else [_cut(c.replace("\n", " "), w)] for c, w in zip(cells, widths)]
    rows = max(len(p) for p in parts)
    out = []
    for r in range(rows):
        out.append("".join(_pad(p[r] if r < len(p) else "", w, Alignment(a))
                           for p, w, a in zip(parts, widths, aligns)).rstrip(" "))
    return out


def left_right(left: str, right: str, line: int, overflow: str = "wrap") -> List[str]:
    """`left` at the start of the line and `right` at its end, a blank at least between; a left part too long for
    the room wraps or is cut, the right part stays on the first line."""
    room = text_width(right) + 1
    if room >= line:  # the right part alone fills the line: each on its own
        return columns([left], [line], [Alignment.LEFT], line, overflow) + \
            columns([right], [line], [Alignment.RIGHT], line, overflow)
    return columns([left, " " + right], [line - room, room], [Alignment.LEFT, Alignment.RIGHT], line, overflow)


def rule(line: int, char: str = "-") -> str:
    """A line of `char` across the paper."""
    w = text_width(char)
    if len(char) != 1 or w == 0:
        raise _refuse("rule", "%r is not one character that takes a column" % char)
    return char * (line // w)


__all__ = ["char_width", "text_width", "line_columns", "columns", "left_right", "rule"]
