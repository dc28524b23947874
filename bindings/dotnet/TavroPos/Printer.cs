// SPDX-License-Identifier: MIT
// The idiomatic layer: a Printer on its own handle (several at once, each usable from any thread), methods that
// throw the exception of the library's reason when a call fails, and English names for the argument tables.
using System;
using System.Collections.Generic;
using System.Linq;

namespace TavroPos
{
    public enum Alignment { Left = 0, Center = 1, Right = 2 }
    public enum Font { A = 0, B = 1 }
    /// <summary>Line spacing in dots.</summary>
    public enum LineSpacing { Dots32 = 0, Dots40 = 1, Dots48 = 2, Dots53 = 3, Dots64 = 4, Dots69 = 5, Dots21 = 6 }
    /// <summary>The print modes of TextFormatted (ESC ! 01, 02, 08, 10, 30, 80).</summary>
    public enum TextStyle { FontB = 1, ModeBit1 = 2, Bold = 3, DoubleHeight = 4, DoubleSize = 5, Underline = 6 }
    public enum LogoSize { Normal = 0, DoubleWidth = 1, DoubleHeight = 2, DoubleSize = 3 }
    public enum BarcodeSystem
    {
        UpcA = 0, UpcE = 1, Ean13 = 2, Ean8 = 3, Code39 = 4, Itf = 5, Codabar = 6, Code93 = 7, Code128 = 8, Gs1128 = 9
    }
    /// <summary>Bar height in dots.</summary>
    public enum BarHeight { Dots32 = 0, Dots50 = 1, Dots80 = 2 }
    public enum ModuleWidth { Default = 0, Narrow = 1, Medium = 2, Wide = 3 }
    /// <summary>Where a linear barcode's human-readable digits go.</summary>
    public enum Digits { None = 0, Above = 1, Below = 2, Both = 3 }
    /// <summary>Automatic: the GS Z / ESC Z command set only; the printer picks the version.</summary>
    public enum QrModel { Model1 = 1, Model2 = 2, Automatic = 3 }
    public enum QrLevel { L = 0, M = 1, Q = 2, H = 3 }
    public enum QrCommands { GsK = 1, EscZ = 2 }
    public enum Pdf417Level
    {
        Level0 = 0, Level1 = 1, Level2 = 2, Level3 = 3, Level4 = 4, Level5 = 5, Level6 = 6, Level7 = 7, Level8 = 8
    }
    public enum DataMatrixHeight { Automatic = 0, Code1 = 1, Code2 = 2, Code3 = 3, Code4 = 4 }
    /// <summary>Width in modules.</summary>
    public enum DataMatrixWidth { Automatic = 0, Modules8 = 1, Modules9 = 2, Modules10 = 3, Modules11 = 4 }

    /// <summary>
    /// A printer on its own handle: "a.b.c.d[:port]" over TCP, anything else a device path ("tcp:" and "serial:" in
    /// front name the kind).
    /// <code>using (var p = new Printer("192.168.0.50")) { p.Text("Olá, Κόσμε"); p.Cut(); p.Confirm(); }</code>
    /// </summary>
    public sealed class Printer : IDisposable
    {
        IntPtr handle;
        readonly object gate = new object();

        public string Target { get; private set; }
        public Family Family { get; private set; }
        public bool IsClosed { get { return handle == IntPtr.Zero; } }

        public Printer(string target, Family family = Family.Kr5)
        {
            Target = target;
            Family = family;
            byte[] t = NativeText.Utf8(target, "target", "TavroPos_Open");
            handle = Native.TavroPos_Open(t, (int)family);
            if (handle == IntPtr.Zero) throw LastFailure("TavroPos_Open");
        }

        /// <summary>Closes the printer; closing twice does nothing. Other printers are not touched.</summary>
        public void Dispose()
        {
            IntPtr h;
            lock (gate)
            {
                h = handle;
                handle = IntPtr.Zero;
            }
            if (h != IntPtr.Zero) Native.TavroPos_Close(h);
        }

        public void Close() { Dispose(); }

        Exception LastFailure(string call)
        {
            string words;
            Reason reason = Native.LastError(out words);
            if (reason == Reason.Ok)
            {
                reason = Reason.Device;
                words = "the call failed without a reason";
            }
            return TavroPosErrors.Of(reason, words, call, Target);
        }

        // Runs one call on the handle; `check` throws the reason when the result is not 1.
        int Call(string call, Func<IntPtr, int> f, bool check = true)
        {
            lock (gate)
            {
                if (handle == IntPtr.Zero)
                    throw new TavroPosArgumentException(Reason.UnknownPrinter, "the printer is closed", call, Target);
                int result = f(handle);
                if (check && result != 1) throw LastFailure(call);
                return result;
            }
        }

        byte[] T(string text, string parameter, string call)
        {
            try
            {
                return NativeText.Utf8(text, parameter, call);
            }
            catch (TavroPosArgumentException e)
            {
                throw new TavroPosArgumentException(e.Reason, e.Words, call, Target, parameter);
            }
        }

        static int B(bool v) { return v ? 1 : 0; }

        static string List(IEnumerable<int> values)
        {
            return string.Join(",", values.Select(v => v.ToString(System.Globalization.CultureInfo.InvariantCulture)));
        }

        // ---- text ----
        public void Text(string text, Alignment align = Alignment.Left, Font font = Font.A,
                         LineSpacing spacing = LineSpacing.Dots32, bool bold = false)
        {
            const string c = "TavroPos_ImprimeTexto";
            byte[] t = T(text, "text", c);
            Call(c, h => Native.TavroPos_ImprimeTexto(h, t, (int)align, (int)font, (int)spacing, B(bold)));
        }

        /// <summary>Prints the text and feeds `feed` lines after it.</summary>
        public void TextAndFeed(string text, int feed, Alignment align = Alignment.Left, Font font = Font.A,
                                LineSpacing spacing = LineSpacing.Dots32, bool bold = false)
        {
            const string c = "TavroPos_ImprimeTextoLF";
            byte[] t = T(text, "text", c);
            Call(c, h => Native.TavroPos_ImprimeTextoLF(h, t, (int)align, (int)font, (int)spacing, B(bold), feed));
        }

        public void TextInverted(string text, Alignment align = Alignment.Left, Font font = Font.A,
                                 LineSpacing spacing = LineSpacing.Dots32)
        {
            const string c = "TavroPos_ImprimeTextoInvertido";
            byte[] t = T(text, "text", c);
            Call(c, h => Native.TavroPos_ImprimeTextoInvertido(h, t, (int)align, (int)font, (int)spacing));
        }

        public void TextUpsideDown(string text, Alignment align = Alignment.Left, Font font = Font.A,
                                   LineSpacing spacing = LineSpacing.Dots32, bool bold = false)
        {
            const string c = "TavroPos_ImprimeTexto180";
            byte[] t = T(text, "text", c);
            Call(c, h => Native.TavroPos_ImprimeTexto180(h, t, (int)align, (int)font, (int)spacing, B(bold)));
        }

        public void TextFormatted(string text, TextStyle style, Alignment align = Alignment.Left,
                                  LineSpacing spacing = LineSpacing.Dots32)
        {
            const string c = "TavroPos_ImprimeTxFormatado";
            byte[] t = T(text, "text", c);
            Call(c, h => Native.TavroPos_ImprimeTxFormatado(h, t, (int)align, (int)spacing, (int)style));
        }

        // ---- symbols ----
        public void Barcode(string data, BarcodeSystem system, Alignment align = Alignment.Left,
                            BarHeight height = BarHeight.Dots50, ModuleWidth width = ModuleWidth.Default,
                            Digits digits = Digits.Below, bool lengthPrefixed = false)
        {
            string c = lengthPrefixed ? "TavroPos_ImprimeCodigoBarras_C" : "TavroPos_ImprimeCodigoBarras";
            byte[] d = T(data, "data", c);
            if (lengthPrefixed)
                Call(c, h => Native.TavroPos_ImprimeCodigoBarras_C(h, (int)align, (int)system, (int)height, (int)width,
                                                                    (int)digits, d));
            else
                Call(c, h => Native.TavroPos_ImprimeCodigoBarras(h, (int)align, (int)system, (int)height, (int)width,
                                                                  (int)digits, d));
        }

        /// <summary>CODE128 code set C of a 44-digit key: 22 digit pairs.</summary>
        public void Code128C(IEnumerable<int> pairs, Alignment align = Alignment.Left,
                             BarHeight height = BarHeight.Dots50)
        {
            const string c = "TavroPos_ImprimeCode128C";
            byte[] l = T(List(pairs), "pairs", c);
            Call(c, h => Native.TavroPos_ImprimeCode128C(h, l, (int)align, (int)height));
        }

        /// <summary>The 44-digit key as two CODE128 symbols of 11 pairs.</summary>
        public void Code128CSplit(IEnumerable<int> pairs, Alignment align = Alignment.Left,
                                  BarHeight height = BarHeight.Dots50, ModuleWidth width = ModuleWidth.Default)
        {
            const string c = "TavroPos_ImprimeCode128_C";
            byte[] l = T(List(pairs), "pairs", c);
            Call(c, h => Native.TavroPos_ImprimeCode128_C(h, l, (int)align, (int)height, (int)width));
        }

        /// <summary>size: module size in dots, 1..7.</summary>
        public void QrCode(string data, Alignment align = Alignment.Left, int size = 4, QrLevel level = QrLevel.M,
                           QrModel model = QrModel.Model2, QrCommands commands = QrCommands.GsK)
        {
            string c = commands == QrCommands.EscZ ? "TavroPos_ImprimeQRCODE_M2" : "TavroPos_ImprimeQRCODE_M1";
            byte[] d = T(data, "data", c);
            if (commands == QrCommands.EscZ)
                Call(c, h => Native.TavroPos_ImprimeQRCODE_M2(h, (int)align, (int)model, size, (int)level, d));
            else
                Call(c, h => Native.TavroPos_ImprimeQRCODE_M1(h, (int)align, (int)model, size, (int)level, d));
        }

        /// <summary>columns 1..30; ratio (height to width) 1..6.</summary>
        public void Pdf417(string data, Alignment align = Alignment.Left, int columns = 4, int ratio = 3,
                           Pdf417Level level = Pdf417Level.Level2)
        {
            const string c = "TavroPos_ImprimePDF417_M2";
            byte[] d = T(data, "data", c);
            Call(c, h => Native.TavroPos_ImprimePDF417_M2(h, (int)align, columns, ratio, (int)level, d));
        }

        /// <summary>size: module size in dots, 1..7.</summary>
        public void DataMatrix(string data, Alignment align = Alignment.Left,
                               DataMatrixHeight height = DataMatrixHeight.Automatic,
                               DataMatrixWidth width = DataMatrixWidth.Automatic, int size = 4)
        {
            const string c = "TavroPos_ImprimeDataMatrix_M2";
            byte[] d = T(data, "data", c);
            Call(c, h => Native.TavroPos_ImprimeDataMatrix_M2(h, (int)align, (int)height, (int)width, size, d));
        }

        public void Logo(int number, Alignment align = Alignment.Left, LogoSize size = LogoSize.Normal)
        {
            Call("TavroPos_ImprimeLogoNV", h => Native.TavroPos_ImprimeLogoNV(h, number, (int)align, (int)size));
        }

        // ---- raw bytes, actions, status ----
        /// <summary>Command bytes, framed by ESC @ and LF.</summary>
        public void Command(IEnumerable<int> values)
        {
            const string c = "TavroPos_ComandoTx";
            byte[] l = T(List(values), "values", c);
            Call(c, h => Native.TavroPos_ComandoTx(h, l));
        }

        /// <summary>Sends the bytes as they are, in one write.</summary>
        public void Write(byte[] bytes)
        {
            if (bytes == null)
                throw new TavroPosArgumentException(Reason.Argument, "refused: bytes is null", "TavroPos_Write", Target,
                                                    "bytes");
            Call("TavroPos_Write", h => Native.TavroPos_Write(h, bytes, bytes.Length));
        }

        public void Cut() { Call("TavroPos_AcionaGuilhotina", h => Native.TavroPos_AcionaGuilhotina(h)); }
        public void OpenDrawer() { Call("TavroPos_Abre_Gaveta", h => Native.TavroPos_Abre_Gaveta(h)); }
        public void SelfTest() { Call("TavroPos_ImprimeAutoTeste", h => Native.TavroPos_ImprimeAutoTeste(h)); }

        /// <summary>Returns once the printer has processed everything sent before and is ready; throws otherwise.</summary>
        public void Confirm(int timeoutMs = 5000)
        {
            Call("TavroPos_Confirm", h => Native.TavroPos_Confirm(h, timeoutMs));
        }

        /// <summary>The printer status; Status.None when none could be read (an answer, not an exception).</summary>
        public Status ReadStatus()
        {
            return (Status)Call("TavroPos_Le_Status", h => Native.TavroPos_Le_Status(h), false);
        }

        public DrawerStatus ReadDrawerStatus()
        {
            return (DrawerStatus)Call("TavroPos_Le_Status_Gaveta", h => Native.TavroPos_Le_Status_Gaveta(h), false);
        }

        public LinkKind LinkKind
        {
            get
            {
                lock (gate)
                    return handle == IntPtr.Zero ? LinkKind.None : (LinkKind)Native.TavroPos_LinkKind(handle);
            }
        }

        public static string Version { get { return Native.VersionText(); } }
    }
}
