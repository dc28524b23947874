// SPDX-License-Identifier: MIT
// Pictures, paper feed, cuts, text size and the layout helpers of a Printer: the paper width, font and text size
// it was given decide the columns of a line.
using System;
using System.Collections.Generic;
using System.Threading.Tasks;

namespace TavroPos
{
    public sealed partial class Printer
    {
        int paperWidth = Limits.PaperWidthDefault;
        int textWidth = 1;

        static int Options(Dithering dithering, ImageAlignment align, Scaling scale, bool invert)
        {
            return (int)dithering | (int)align | (int)scale | (invert ? Flags.ImageInvert : 0);
        }

        /// <summary>Prints a PNG, JPEG, BMP or GIF file, dithered into black dots and fitted to the paper.</summary>
        public void Image(string path, Dithering dithering = Dithering.FloydSteinberg,
                          ImageAlignment align = ImageAlignment.Left, Scaling scale = Scaling.ScaleDown,
                          bool invert = false)
        {
            const string c = "TavroPos_PrintImageFile";
            byte[] p = T(path, "path", c);
            int options = Options(dithering, align, scale, invert);
            Call(c, "path options", h => Native.TavroPos_PrintImageFile(h, p, options));
        }

        /// <summary>Prints pixels from memory: `height` rows `stride` bytes apart, top row first, in `format`.</summary>
        public void Image(byte[] pixels, int width, int height, int stride, PixelFormat format,
                          Dithering dithering = Dithering.FloydSteinberg, ImageAlignment align = ImageAlignment.Left,
                          Scaling scale = Scaling.ScaleDown, bool invert = false)
        {
            const string c = "TavroPos_PrintImage";
            if (pixels == null)
                throw new TavroPosArgumentException(Reason.Argument, "refused: pixels is null", c, Target, "pixels");
            // The library reads height rows of stride bytes: an array shorter than that is refused here.
            long row = RowBytes(format, width);
            if (row > 0 && height > 0 && stride >= row && pixels.LongLength < (long)stride * (height - 1) + row)
                throw new TavroPosArgumentException(Reason.Argument, "refused: pixels holds " + pixels.LongLength +
                                                    " bytes, a picture of " + width + " x " + height + " at stride " +
                                                    stride + " needs " + ((long)stride * (height - 1) + row),
                                                    c, Target, "pixels");
            int options = Options(dithering, align, scale, invert);
            Call(c, "pixels width height stride format options",
                 h => Native.TavroPos_PrintImage(h, pixels, width, height, stride, (int)format, options));
        }

        // A row's bytes; 0 for a width or format the library refuses on its own.
        static long RowBytes(PixelFormat format, int width)
        {
            if (width < 1) return 0;
            switch (format)
            {
                case PixelFormat.Grey: return width;
                case PixelFormat.Rgb: return 3L * width;
                case PixelFormat.Rgba: return 4L * width;
                case PixelFormat.Mono: return (width + 7L) / 8;
                default: return 0;
            }
        }

        /// <summary>Prints what the printer holds and feeds `lines` lines (0..255).</summary>
        public void Feed(int lines = 1)
        {
            Call("TavroPos_Feed", "lines", h => Native.TavroPos_Feed(h, lines));
        }

        /// <summary>Feeds `feed` lines (0..255), then the paper past the cutter, and cuts: fully, or partially (one
        /// point left uncut).</summary>
        public void Cut(bool partial = false, int feed = 0)
        {
            Call("TavroPos_Cut", "partial feed", h => Native.TavroPos_Cut(h, B(partial), feed));
        }

        // The parameterless form is a method of its own, so a program compiled against an assembly with only it binds.
        public void Cut() { Cut(false, 0); }

        /// <summary>Sets the size of the printer's text from now on, times the normal width and height (1..8 each;
        /// the height as the width when not given); the layout helpers count a line's columns at that width.</summary>
        public void TextSize(int width, int? height = null)
        {
            int tall = height ?? width;
            Call("TavroPos_SetTextSize", "width height", h => Native.TavroPos_SetTextSize(h, width, tall));
            textWidth = width;
        }

        /// <summary>The paper's width in dots that pictures are fitted to and lines are laid out in: 576 (80 mm, the
        /// default) or 384 (58 mm), Limits.PaperWidthMin..Limits.PaperWidthMax.</summary>
        public int PaperWidth
        {
            get { return paperWidth; }
            set
            {
                Call("TavroPos_SetPaperWidth", "dots", h => Native.TavroPos_SetPaperWidth(h, value));
                paperWidth = value;
            }
        }

        /// <summary>The character columns of a line in `font` on this paper at the text size set.</summary>
        public int LineColumns(Font font = Font.A) { return Layout.LineColumns(paperWidth, font, textWidth); }

        /// <summary>Prints cells side by side (see Layout.Columns): `widths` in character columns (null: the line
        /// shared out), `aligns` each cell's alignment (null: all left). Returns the lines.</summary>
        public IList<string> Columns(IList<string> cells, IList<int> widths = null, IList<Alignment> aligns = null,
                                     Overflow overflow = Overflow.Wrap, Font font = Font.A, bool bold = false)
        {
            var lines = Layout.Columns(LineColumns(font), cells, widths, aligns, overflow);
            Text(string.Join("\n", lines), Alignment.Left, font, LineSpacing.Dots32, bold);
            return lines;
        }

        /// <summary>Prints `left` at the line's start and `right` at its end. Returns the lines.</summary>
        public IList<string> LeftRight(string left, string right, Overflow overflow = Overflow.Wrap, Font font = Font.A,
                                       bool bold = false)
        {
            var lines = Layout.LeftRight(LineColumns(font), left, right, overflow);
            Text(string.Join("\n", lines), Alignment.Left, font, LineSpacing.Dots32, bold);
            return lines;
        }

        /// <summary>Prints a line of `c` across the paper. Returns it.</summary>
        public string Rule(string c = "-", Font font = Font.A)
        {
            string line = Layout.Rule(LineColumns(font), c);
            Text(line, Alignment.Left, font);
            return line;
        }

        public Task ImageAsync(string path, Dithering dithering = Dithering.FloydSteinberg,
                               ImageAlignment align = ImageAlignment.Left, Scaling scale = Scaling.ScaleDown,
                               bool invert = false)
        {
            return Task.Run(() => Image(path, dithering, align, scale, invert));
        }

        public Task ImageAsync(byte[] pixels, int width, int height, int stride, PixelFormat format,
                               Dithering dithering = Dithering.FloydSteinberg,
                               ImageAlignment align = ImageAlignment.Left, Scaling scale = Scaling.ScaleDown,
                               bool invert = false)
        {
            return Task.Run(() => Image(pixels, width, height, stride, format, dithering, align, scale, invert));
        }

        public Task FeedAsync(int lines = 1) { return Task.Run(() => Feed(lines)); }
        public Task CutAsync(bool partial = false, int feed = 0) { return Task.Run(() => Cut(partial, feed)); }
        public Task CutAsync() { return CutAsync(false, 0); }
    }
}
