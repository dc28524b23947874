// SPDX-License-Identifier: MIT
// Receipt layout in character columns: a text's width (East Asian wide characters two columns, combining marks and
// zero-width characters none, from the generated Widths table), the columns a line holds for a paper width, font
// and text size, and cells laid out side by side, each wrapped or cut to its column.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;

namespace TavroPos
{
    /// <summary>What a cell longer than its column does.</summary>
    public enum Overflow
    {
        /// <summary>Goes on over more lines, broken at spaces where it can.</summary>
        Wrap,
        /// <summary>Is cut at the column's edge.</summary>
        Cut,
    }

    public static class Layout
    {
        // Dots across a character cell of each font (font A 12 x 24, font B 9 x 17).
        static readonly int[] FontDots = { 12, 9 };

        /// <summary>Columns of one code point: 2 wide, 0 combining or zero-width, 1 any other.</summary>
        public static int CodePointWidth(int codePoint)
        {
            int[] r = Widths.Ranges;
            int lo = 0, hi = r.Length / 3 - 1;
            while (lo <= hi)
            {
                int mid = (lo + hi) / 2;
                if (codePoint < r[3 * mid]) hi = mid - 1;
                else if (codePoint > r[3 * mid + 1]) lo = mid + 1;
                else return r[3 * mid + 2];
            }
            return 1;
        }

        /// <summary>The columns the text takes on the paper.</summary>
        public static int TextWidth(string text)
        {
            int width = 0;
            foreach (int cp in CodePoints(text)) width += CodePointWidth(cp);
            return width;
        }

        /// <summary>The character columns of a line: the paper's dots over the font's cell times the text width.</summary>
        public static int LineColumns(int paperWidth, Font font = Font.A, int textWidth = 1)
        {
            if ((int)font < 0 || (int)font >= FontDots.Length)
                throw new ArgumentOutOfRangeException("font", "font " + (int)font + " is not A or B");
            if (textWidth < 1 || textWidth > 8)
                throw new ArgumentOutOfRangeException("textWidth", "text width " + textWidth + " is outside 1..8");
            return paperWidth / (FontDots[(int)font] * textWidth);
        }

        /// <summary>
        /// The lines of cells side by side in a line of `lineColumns`: `widths` the columns of each cell (null: the
        /// line shared out equally, the last cell taking what does not divide), `aligns` each cell's alignment
        /// (null: all left). A cell too long wraps onto more lines, or is cut to one line.
        /// </summary>
        public static IList<string> Columns(int lineColumns, IList<string> cells, IList<int> widths = null,
                                            IList<Alignment> aligns = null, Overflow overflow = Overflow.Wrap)
        {
            if (cells == null || cells.Count == 0) throw new ArgumentException("no cells", "cells");
            if (cells.Any(c => c == null)) throw new ArgumentNullException("cells", "a cell is null");
            int n = cells.Count;
            if (widths == null)
                widths = Enumerable.Range(0, n).Select(i => lineColumns / n + (i == n - 1 ? lineColumns % n : 0)).ToList();
            if (widths.Count != n)
                throw new ArgumentException(widths.Count + " widths for " + n + " cells", "widths");
            if (widths.Any(w => w < 1))
                throw new ArgumentOutOfRangeException("widths", "a column is narrower than 1");
            if (widths.Sum() > lineColumns)
                throw new ArgumentOutOfRangeException("widths", "the columns take " + widths.Sum() + " of a line of " +
                                                                lineColumns);
            if (aligns != null && aligns.Count != n)
                throw new ArgumentException(aligns.Count + " alignments for " + n + " cells", "aligns");
            var pieces = new List<string>[n];
            for (int i = 0; i < n; i++) pieces[i] = Fit(cells[i], widths[i], overflow);
            int rows = pieces.Max(p => p.Count);
            var lines = new List<string>(rows);
            for (int row = 0; row < rows; row++)
            {
                var line = new StringBuilder();
                for (int i = 0; i < n; i++)
                {
                    Alignment align = aligns != null ? aligns[i] : Alignment.Left;
                    line.Append(Pad(row < pieces[i].Count ? pieces[i][row] : "", widths[i], align));
                }
                lines.Add(line.ToString().TrimEnd(' '));
            }
            return lines;
        }

        /// <summary>`left` at the start of the line and `right` at its end, a space at least between them; a
        /// `left` too long for that is wrapped or cut. A `right` that fills the line alone goes on a line of its
        /// own.</summary>
        public static IList<string> LeftRight(int lineColumns, string left, string right,
                                              Overflow overflow = Overflow.Wrap)
        {
            if (left == null) throw new ArgumentNullException("left");
            if (right == null) throw new ArgumentNullException("right");
            int room = TextWidth(right) + 1;
            if (room >= lineColumns)
                return Columns(lineColumns, new[] { left }, new[] { lineColumns }, null, overflow)
                    .Concat(Columns(lineColumns, new[] { right }, new[] { lineColumns }, new[] { Alignment.Right },
                                    overflow))
                    .ToList();
            return Columns(lineColumns, new[] { left, " " + right }, new[] { lineColumns - room, room },
                           new[] { Alignment.Left, Alignment.Right }, overflow);
        }

        /// <summary>A line of `c` across the paper (a wide character fills it at two columns each).</summary>
        public static string Rule(int lineColumns, string c = "-")
        {
            int w = c == null ? 0 : TextWidth(c);
            if (w < 1) throw new ArgumentException("the rule's character takes no column", "c");
            var s = new StringBuilder();
            for (int i = 0; i + w <= lineColumns; i += w) s.Append(c);
            return s.ToString();
        }

        // ---- the cells ----
        static IEnumerable<int> CodePoints(string text)
        {
            for (int i = 0; i < text.Length; i++)
            {
                if (char.IsHighSurrogate(text[i]) && i + 1 < text.Length && char.IsLowSurrogate(text[i + 1]))
                {
                    yield return char.ConvertToUtf32(text[i], text[i + 1]);
                    i++;
                }
                else
                    yield return text[i];
            }
        }

        // Each user-perceived piece of the text: a character with the zero-width ones that follow it.
        static List<string> Clusters(string text)
        {
            var clusters = new List<string>();
            foreach (int cp in CodePoints(text))
            {
                string s = char.ConvertFromUtf32(cp);
                if (CodePointWidth(cp) == 0 && clusters.Count > 0) clusters[clusters.Count - 1] += s;
                else clusters.Add(s);
            }
            return clusters;
        }

        // The cell as lines of at most `width` columns: cut to one line (its line breaks as spaces), or wrapped at
        // its line breaks and at the last space that fits (a word longer than the column is broken inside).
        static List<string> Fit(string cell, int width, Overflow overflow)
        {
            cell = cell.Replace("\r\n", "\n");
            if (overflow == Overflow.Cut) return new List<string> { Take(Clusters(cell.Replace('\n', ' ')), 0, width) };
            var result = new List<string>();
            foreach (string paragraph in cell.Split('\n'))
            {
                var clusters = Clusters(paragraph);
                int start = 0;
                do
                {
                    int end = start + Take(clusters, start, width, out int lastSpace);
                    if (end < clusters.Count && lastSpace > start && clusters[end] != " ") end = lastSpace;
                    if (end == start && end < clusters.Count) end++;  // a character wider than the column, alone
                    result.Add(string.Concat(clusters.Skip(start).Take(end - start)).TrimEnd(' '));
                    start = end;
                    while (start < clusters.Count && clusters[start] == " ") start++;
                } while (start < clusters.Count);
            }
            return result;
        }

        // The longest run of clusters from `start` that fits in `width` columns.
        static string Take(List<string> clusters, int start, int width)
        {
            int n = Take(clusters, start, width, out int _);
            return string.Concat(clusters.Skip(start).Take(n));
        }

        static int Take(List<string> clusters, int start, int width, out int lastSpace)
        {
            int used = 0, end = start;
            lastSpace = -1;
            while (end < clusters.Count && used + TextWidth(clusters[end]) <= width)
            {
                if (clusters[end] == " ") lastSpace = end;
                used += TextWidth(clusters[end]);
                end++;
            }
            return end - start;
        }

        static string Pad(string s, int width, Alignment align)
        {
            int space = Math.Max(0, width - TextWidth(s));
            switch (align)
            {
                case Alignment.Right: return new string(' ', space) + s;
                case Alignment.Center: return new string(' ', space / 2) + s + new string(' ', space - space / 2);
                default: return s + new string(' ', space);
            }
        }
    }
}
