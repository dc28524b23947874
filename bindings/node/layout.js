// SPDX-License-Identifier: MIT
'use strict';
// Receipt lines laid out in columns of characters: the width of a text as a printer prints it, and lines of
// columns, left and right parts and rules. Pure text functions; Printer's columns(), leftRight() and rule() print
// their lines. A character takes the columns the Unicode table of widths.js gives: 2 for an East Asian wide or
// fullwidth one, none for a combining mark or a zero-width one, 1 for every other.

const { WIDTH_RANGES } = require('./widths.js');
const { Alignment, Font, Reason } = require('./declarations.js');
const { TavroPosError } = require('./native.js');

/** A character cell's width in dots, per font. */
const CELL_DOTS = Object.freeze({ [Font.A]: 12, [Font.B]: 9 });
const OVERFLOWS = ['wrap', 'cut'];

function refuse(call, what) {
  return new TavroPosError(Reason.Argument, `refused: ${what}`, call, null);
}

/** The columns one code point takes: 0, 1 or 2 (a binary search over the table's ranges). */
function codePointWidth(cp) {
  let lo = 0;
  let hi = WIDTH_RANGES.length / 3 - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (cp < WIDTH_RANGES[3 * mid]) hi = mid - 1;
    else if (cp > WIDTH_RANGES[3 * mid + 1]) lo = mid + 1;
    else return WIDTH_RANGES[3 * mid + 2];
  }
  return 1;
}

/** The columns a text takes on the paper. */
function textWidth(text) {
  let n = 0;
  for (const ch of text) n += codePointWidth(ch.codePointAt(0));
  return n;
}

/** Characters across the paper: its width in dots over the font's cell, times the text size's width. */
function lineColumns(paperWidth, font = Font.A, widthTimes = 1) {
  const cell = CELL_DOTS[font];
  if (cell === undefined) throw refuse('lineColumns', `font ${font} is not a Font`);
  return Math.max(1, Math.floor(paperWidth / (cell * widthTimes)));
}

// The longest start of `text` that fits in `width` columns; the zero-width marks of its last character stay.
function cut(text, width) {
  let used = 0;
  let out = '';
  for (const ch of text) {
    const w = codePointWidth(ch.codePointAt(0));
    if (used + w > width) break;
    used += w;
    out += ch;
  }
  return out;
}

// `text` in lines of at most `width` columns, broken at spaces where a word fits, inside a longer word.
function wrap(text, width) {
  const lines = [];
  for (const paragraph of text.split('\n')) {
    let line = '';
    for (let word of paragraph.split(' ')) {
      const candidate = line ? `${line} ${word}` : word;
      if (textWidth(candidate) <= width) {
        line = candidate;
        continue;
      }
      if (line) lines.push(line);
      while (textWidth(word) > width) {
        const head = cut(word, width) || String.fromCodePoint(word.codePointAt(0)); // too wide: alone on its line
        lines.push(head);
        word = word.slice(head.length);
      }
      line = word;
    }
    lines.push(line);
  }
  return lines;
}

function pad(text, width, align) {
  const room = Math.max(0, width - textWidth(text));
  if (align === Alignment.Right) return ' '.repeat(room) + text;
  if (align === Alignment.Center) return ' '.repeat(room >> 1) + text + ' '.repeat(room - (room >> 1));
  return text + ' '.repeat(room);
}

/**
 * The lines of one row: each cell in its width of columns (undefined: the line shared out evenly) and alignment
 * (undefined: all left); a cell longer than its width wraps onto more lines or is cut, as `overflow` says. The
 * lines have no trailing blanks.
 */
function columns(cells, widths, aligns, line, overflow = 'wrap') {
  if (!Array.isArray(cells) || cells.length === 0) throw refuse('columns', 'no cells');
  const n = cells.length;
  if (cells.some((c) => typeof c !== 'string')) throw refuse('columns', 'a cell is no string');
  const share = Math.floor(line / n);
  const w = widths ?? [...Array(n - 1).fill(share), line - share * (n - 1)];
  const a = aligns ?? Array(n).fill(Alignment.Left);
  if (w.length !== n || a.length !== n) {
    throw refuse('columns', `${n} cells, ${w.length} widths and ${a.length} alignments`);
  }
  if (w.some((x) => !Number.isInteger(x) || x < 1) || w.reduce((s, x) => s + x, 0) > line) {
    throw refuse('columns', `the widths ${JSON.stringify(w)} do not fit a line of ${line} columns`);
  }
  if (!OVERFLOWS.includes(overflow)) throw refuse('columns', `overflow is ${JSON.stringify(overflow)}, not wrap or cut`);
  const parts = cells.map((c, i) => (overflow === 'wrap' ? wrap(c, w[i]) : [cut(c.replace(/\n/g, ' '), w[i])]));
  const rows = Math.max(...parts.map((p) => p.length));
  const out = [];
  for (let r = 0; r < rows; r++) {
    out.push(parts.map((p, i) => pad(p[r] ?? '', w[i], a[i])).join('').replace(/ +$/, ''));
  }
  return out;
}

/** `left` at the start of the line and `right` at its end, a blank at least between; a left part too long for the
 * room wraps or is cut, the right part stays on the first line. */
function leftRight(left, right, line, overflow = 'wrap') {
  const room = textWidth(right) + 1;
  if (room >= line) {
    return [...columns([left], [line], [Alignment.Left], line, overflow),
      ...columns([right], [line], [Alignment.Right], line, overflow)];
  }
  return columns([left, ` ${right}`], [line - room, room], [Alignment.Left, Alignment.Right], line, overflow);
}

/** A line of `char` across the paper. */
function rule(line, char = '-') {
  const w = typeof char === 'string' ? textWidth(char) : 0;
  if (typeof char !== 'string' || [...char].length !== 1 || w === 0) {
    throw refuse('rule', `${JSON.stringify(char)} is not one character that takes a column`);
  }
  return char.repeat(Math.floor(line / w));
}

module.exports = { codePointWidth, textWidth, lineColumns, columns, leftRight, rule, CELL_DOTS };
