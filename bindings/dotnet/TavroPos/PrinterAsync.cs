// SPDX-License-Identifier: MIT
// The Task-based forms of Printer's calls: each runs its synchronous twin on the thread pool, so a caller's thread
// (a UI thread, an ASP.NET request) does not wait for the printer. Calls on one printer still run one at a time, in
// the order they take its lock; the library's reason is read on the thread that made the call, inside it.
using System.Collections.Generic;
using System.Threading.Tasks;

namespace TavroPos
{
    public sealed partial class Printer
    {
        /// <summary>Opens the printer on the thread pool (a TCP connect may take up to 3 s).</summary>
        public static Task<Printer> OpenAsync(string target, Family family = Family.Kr5)
        {
            return Task.Run(() => new Printer(target, family));
        }

        public Task TextAsync(string text, Alignment align = Alignment.Left, Font font = Font.A,
                              LineSpacing spacing = LineSpacing.Dots32, bool bold = false)
        {
            return Task.Run(() => Text(text, align, font, spacing, bold));
        }

        public Task TextAndFeedAsync(string text, int feed, Alignment align = Alignment.Left, Font font = Font.A,
                                     LineSpacing spacing = LineSpacing.Dots32, bool bold = false)
        {
            return Task.Run(() => TextAndFeed(text, feed, align, font, spacing, bold));
        }

        public Task TextInvertedAsync(string text, Alignment align = Alignment.Left, Font font = Font.A,
                                      LineSpacing spacing = LineSpacing.Dots32)
        {
            return Task.Run(() => TextInverted(text, align, font, spacing));
        }

        public Task TextUpsideDownAsync(string text, Alignment align = Alignment.Left, Font font = Font.A,
                                        LineSpacing spacing = LineSpacing.Dots32, bool bold = false)
        {
            return Task.Run(() => TextUpsideDown(text, align, font, spacing, bold));
        }

        public Task TextFormattedAsync(string text, TextStyle style, Alignment align = Alignment.Left,
                                       LineSpacing spacing = LineSpacing.Dots32)
        {
            return Task.Run(() => TextFormatted(text, style, align, spacing));
        }

        public Task BarcodeAsync(string data, BarcodeSystem system, Alignment align = Alignment.Left,
                                 BarHeight height = BarHeight.Dots50, ModuleWidth width = ModuleWidth.Default,
                                 Digits digits = Digits.Below, bool lengthPrefixed = false)
        {
            return Task.Run(() => Barcode(data, system, align, height, width, digits, lengthPrefixed));
        }

        public Task Code128CAsync(IEnumerable<int> pairs, Alignment align = Alignment.Left,
                                  BarHeight height = BarHeight.Dots50)
        {
            var list = new List<int>(pairs);
            return Task.Run(() => Code128C(list, align, height));
        }

        public Task Code128CSplitAsync(IEnumerable<int> pairs, Alignment align = Alignment.Left,
                                       BarHeight height = BarHeight.Dots50, ModuleWidth width = ModuleWidth.Default)
        {
            var list = new List<int>(pairs);
            return Task.Run(() => Code128CSplit(list, align, height, width));
        }

        public Task QrCodeAsync(string data, Alignment align = Alignment.Left, int size = 4, QrLevel level = QrLevel.M,
                                QrModel model = QrModel.Model2, QrCommands commands = QrCommands.GsK)
        {
            return Task.Run(() => QrCode(data, align, size, level, model, commands));
        }

        public Task Pdf417Async(string data, Alignment align = Alignment.Left, int columns = 4, int ratio = 3,
                                Pdf417Level level = Pdf417Level.Level2)
        {
            return Task.Run(() => Pdf417(data, align, columns, ratio, level));
        }

        public Task DataMatrixAsync(string data, Alignment align = Alignment.Left,
                                    DataMatrixHeight height = DataMatrixHeight.Automatic,
                                    DataMatrixWidth width = DataMatrixWidth.Automatic, int size = 4)
        {
            return Task.Run(() => DataMatrix(data, align, height, width, size));
        }

        public Task LogoAsync(int number, Alignment align = Alignment.Left, LogoSize size = LogoSize.Normal)
        {
            return Task.Run(() => Logo(number, align, size));
        }

        public Task CommandAsync(IEnumerable<int> values)
        {
            var list = new List<int>(values);
            return Task.Run(() => Command(list));
        }

        public Task WriteAsync(byte[] bytes) { return Task.Run(() => Write(bytes)); }
        public Task OpenDrawerAsync() { return Task.Run(() => OpenDrawer()); }
        public Task SelfTestAsync() { return Task.Run(() => SelfTest()); }
        public Task ConfirmAsync(int timeoutMs = 5000) { return Task.Run(() => Confirm(timeoutMs)); }
        public Task<Status> ReadStatusAsync() { return Task.Run(() => ReadStatus()); }
        public Task<PaperStatus> ReadPaperStatusAsync() { return Task.Run(() => ReadPaperStatus()); }
        public Task<DrawerStatus> ReadDrawerStatusAsync() { return Task.Run(() => ReadDrawerStatus()); }
        public Task<PrinterState> ReadStateAsync() { return Task.Run(() => ReadState()); }
    }
}
