// SPDX-License-Identifier: MIT
// The idiomatic layer: a Printer on its own handle (several at once, each usable from any thread), methods that
// throw the exception of the library's reason when a call fails, and English names for the argument tables.
using System;
using System.Collections.Generic;
using System.Linq;

namespace TavroPos
{
    /// <summary>Which command set prints a QR code: GS ( k, or GS Z / ESC Z.</summary>
    public enum QrCommands { GsK = 1, EscZ = 2 }

    /// <summary>The printer's condition as Printer.ReadState reads it: each true, false, or null when the family has
    /// no request that tells it (family 2 tells only PaperOut and DrawerOpen).</summary>
    public sealed class PrinterState
    {
        // TavroPos_State: size, the five conditions, the four replies; -1 is TAVROPOS_STATE_UNKNOWN.
        internal const int Fields = 10;
        const int Unknown = -1;

        public bool? Offline { get; private set; }
        public bool? CoverOpen { get; private set; }
        public bool? PaperOut { get; private set; }
        public bool? PaperNearEnd { get; private set; }
        public bool? DrawerOpen { get; private set; }
        /// <summary>The status bytes as they came, 0-255, null for a request not sent: DLE EOT 1 to 4; for family 2
        /// ESC v 1 and GS r 2.</summary>
        public IReadOnlyList<int?> Replies { get; private set; }

        internal PrinterState(int[] f)
        {
            Offline = Condition(f[1]);
            CoverOpen = Condition(f[2]);
            PaperOut = Condition(f[3]);
            PaperNearEnd = Condition(f[4]);
            DrawerOpen = Condition(f[5]);
            Replies = f.Skip(6).Select(v => v == Unknown ? (int?)null : v).ToList().AsReadOnly();
        }

        static bool? Condition(int v) { return v == Unknown ? (bool?)null : v != 0; }

        public override string ToString()
        {
            Func<bool?, string> b = v => v.HasValue ? (v.Value ? "true" : "false") : "unknown";
            return "offline " + b(Offline) + ", cover open " + b(CoverOpen) + ", paper out " + b(PaperOut) +
                   ", paper near end " + b(PaperNearEnd) + ", drawer open " + b(DrawerOpen) + ", replies " +
                   string.Join(" ", Replies.Select(r => r.HasValue ? r.Value.ToString("X2") : "-"));
        }
    }

    /// <summary>
    /// A printer on its own handle: "a.b.c.d[:port]" over TCP, anything else a device path ("tcp:" and "serial:" in
    /// front name the kind).
    /// <code>using (var p = new Printer("192.168.0.50")) { p.Text("Olá, Κόσμε"); p.Cut(); p.Confirm(); }</code>
    /// </summary>
    public sealed partial class Printer : IDisposable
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
            handle = Native.Loaded(() => Native.TavroPos_Open(t, (int)family));
            if (handle == IntPtr.Zero) throw LastFailure("TavroPos_Open", "target family");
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

        Exception LastFailure(string call, string names)
        {
            string words;
            Reason reason = Native.LastError(out words);
            return TavroPosErrors.Of(reason, Native.InTermsOf(words, call, names), call, Target);
        }

        // Runs one call on the handle; `check` throws the reason when the result is not 1. `names` are this API's
        // names of the C function's arguments after the handle, which the library's words then use.
        int Call(string call, string names, Func<IntPtr, int> f, bool check = true)
        {
            lock (gate)
            {
                if (handle == IntPtr.Zero)
                    throw new TavroPosArgumentException(Reason.UnknownPrinter, "the printer is closed", call, Target);
                int result = f(handle);
                if (check && result != 1) throw LastFailure(call, names);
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
            Call(c, "text align font spacing bold", h => Native.TavroPos_ImprimeTexto(h, t, (int)align, (int)font, (int)spacing, B(bold)));
        }

        /// <summary>Prints the text and feeds `feed` lines after it.</summary>
        public void TextAndFeed(string text, int feed, Alignment align = Alignment.Left, Font font = Font.A,
                                LineSpacing spacing = LineSpacing.Dots32, bool bold = false)
        {
            const string c = "TavroPos_ImprimeTextoLF";
            byte[] t = T(text, "text", c);
            Call(c, "text align font spacing bold feed", h => Native.TavroPos_ImprimeTextoLF(h, t, (int)align, (int)font, (int)spacing, B(bold), feed));
        }

        public void TextInverted(string text, Alignment align = Alignment.Left, Font font = Font.A,
                                 LineSpacing spacing = LineSpacing.Dots32)
        {
            const string c = "TavroPos_ImprimeTextoInvertido";
            byte[] t = T(text, "text", c);
            Call(c, "text align font spacing", h => Native.TavroPos_ImprimeTextoInvertido(h, t, (int)align, (int)font, (int)spacing));
        }

        public void TextUpsideDown(string text, Alignment align = Alignment.Left, Font font = Font.A,
                                   LineSpacing spacing = LineSpacing.Dots32, bool bold = false)
        {
            const string c = "TavroPos_ImprimeTexto180";
            byte[] t = T(text, "text", c);
            Call(c, "text align font spacing bold", h => Native.TavroPos_ImprimeTexto180(h, t, (int)align, (int)font, (int)spacing, B(bold)));
        }

        public void TextFormatted(string text, TextStyle style, Alignment align = Alignment.Left,
                                  LineSpacing spacing = LineSpacing.Dots32)
        {
            const string c = "TavroPos_ImprimeTxFormatado";
            byte[] t = T(text, "text", c);
            Call(c, "text align spacing style", h => Native.TavroPos_ImprimeTxFormatado(h, t, (int)align, (int)spacing, (int)style));
        }

        // ---- symbols ----
        public void Barcode(string data, BarcodeSystem system, Alignment align = Alignment.Left,
                            BarHeight height = BarHeight.Dots50, ModuleWidth width = ModuleWidth.Default,
                            Digits digits = Digits.Below, bool lengthPrefixed = false)
        {
            string c = lengthPrefixed ? "TavroPos_ImprimeCodigoBarras_C" : "TavroPos_ImprimeCodigoBarras";
            byte[] d = T(data, "data", c);
            if (lengthPrefixed)
                Call(c, "align system height width digits data", h => Native.TavroPos_ImprimeCodigoBarras_C(h, (int)align, (int)system, (int)height, (int)width,
                                                                    (int)digits, d));
            else
                Call(c, "align system height width digits data", h => Native.TavroPos_ImprimeCodigoBarras(h, (int)align, (int)system, (int)height, (int)width,
                                                                  (int)digits, d));
        }

        /// <summary>CODE128 code set C of a 44-digit key: 22 digit pairs.</summary>
        public void Code128C(IEnumerable<int> pairs, Alignment align = Alignment.Left,
                             BarHeight height = BarHeight.Dots50)
        {
            const string c = "TavroPos_ImprimeCode128C";
            byte[] l = T(List(pairs), "pairs", c);
            Call(c, "pairs align height", h => Native.TavroPos_ImprimeCode128C(h, l, (int)align, (int)height));
        }

        /// <summary>The 44-digit key as two CODE128 symbols of 11 pairs.</summary>
        public void Code128CSplit(IEnumerable<int> pairs, Alignment align = Alignment.Left,
                                  BarHeight height = BarHeight.Dots50, ModuleWidth width = ModuleWidth.Default)
        {
            const string c = "TavroPos_ImprimeCode128_C";
            byte[] l = T(List(pairs), "pairs", c);
            Call(c, "pairs align height width", h => Native.TavroPos_ImprimeCode128_C(h, l, (int)align, (int)height, (int)width));
        }

        /// <summary>size: module size in dots, 1..7.</summary>
        public void QrCode(string data, Alignment align = Alignment.Left, int size = 4, QrLevel level = QrLevel.M,
                           QrModel model = QrModel.Model2, QrCommands commands = QrCommands.GsK)
        {
            string c = commands == QrCommands.EscZ ? "TavroPos_ImprimeQRCODE_M2" : "TavroPos_ImprimeQRCODE_M1";
            byte[] d = T(data, "data", c);
            if (commands == QrCommands.EscZ)
                Call(c, "align model size level data", h => Native.TavroPos_ImprimeQRCODE_M2(h, (int)align, (int)model, size, (int)level, d));
            else
                Call(c, "align model size level data", h => Native.TavroPos_ImprimeQRCODE_M1(h, (int)align, (int)model, size, (int)level, d));
        }

        /// <summary>columns 1..30; ratio (height to width) 1..6.</summary>
        public void Pdf417(string data, Alignment align = Alignment.Left, int columns = 4, int ratio = 3,
                           Pdf417Level level = Pdf417Level.Level2)
        {
            const string c = "TavroPos_ImprimePDF417_M2";
            byte[] d = T(data, "data", c);
            Call(c, "align columns ratio level data", h => Native.TavroPos_ImprimePDF417_M2(h, (int)align, columns, ratio, (int)level, d));
        }

        /// <summary>size: module size in dots, 1..7.</summary>
        public void DataMatrix(string data, Alignment align = Alignment.Left,
                               DataMatrixHeight height = DataMatrixHeight.Automatic,
                               DataMatrixWidth width = DataMatrixWidth.Automatic, int size = 4)
        {
            const string c = "TavroPos_ImprimeDataMatrix_M2";
            byte[] d = T(data, "data", c);
            Call(c, "align height width size data", h => Native.TavroPos_ImprimeDataMatrix_M2(h, (int)align, (int)height, (int)width, size, d));
        }

        public void Logo(int number, Alignment align = Alignment.Left, LogoSize size = LogoSize.Normal)
        {
            Call("TavroPos_ImprimeLogoNV", "number align size", h => Native.TavroPos_ImprimeLogoNV(h, number, (int)align, (int)size));
        }

        // ---- raw bytes, actions, status ----
        /// <summary>Command bytes, framed by ESC @ and LF.</summary>
        public void Command(IEnumerable<int> values)
        {
            const string c = "TavroPos_ComandoTx";
            byte[] l = T(List(values), "values", c);
            Call(c, "values", h => Native.TavroPos_ComandoTx(h, l));
        }

        /// <summary>Sends the bytes as they are, in one write.</summary>
        public void Write(byte[] bytes)
        {
            if (bytes == null)
                throw new TavroPosArgumentException(Reason.Argument, "refused: bytes is null", "TavroPos_Write", Target,
                                                    "bytes");
            Call("TavroPos_Write", "bytes count", h => Native.TavroPos_Write(h, bytes, bytes.Length));
        }

        public void OpenDrawer() { Call("TavroPos_Abre_Gaveta", "", h => Native.TavroPos_Abre_Gaveta(h)); }
        public void SelfTest() { Call("TavroPos_ImprimeAutoTeste", "", h => Native.TavroPos_ImprimeAutoTeste(h)); }

        /// <summary>Returns once the printer has processed everything sent before and is ready; throws otherwise.</summary>
        public void Confirm(int timeoutMs = 5000)
        {
            Call("TavroPos_Confirm", "timeoutMs", h => Native.TavroPos_Confirm(h, timeoutMs));
        }

        /// <summary>The printer status of families 0, 1 and 3 (DLE EOT 1); Status.None when none could be read (an
        /// answer, not an exception). A family 2 printer answers in its own terms: ReadPaperStatus.</summary>
        public Status ReadStatus()
        {
            RefuseFamily(Family == Family.Kr4d, "ReadStatus", "ReadPaperStatus");
            return (Status)Call("TavroPos_Le_Status", "", h => Native.TavroPos_Le_Status(h), false);
        }

        /// <summary>The paper sensor of a family 2 printer (ESC v 1); PaperStatus.None when none could be read.</summary>
        public PaperStatus ReadPaperStatus()
        {
            RefuseFamily(Family != Family.Kr4d, "ReadPaperStatus", "ReadStatus");
            return (PaperStatus)Call("TavroPos_Le_Status", "", h => Native.TavroPos_Le_Status(h), false);
        }

        // The two families' replies share their codes (24 is online and paper present): each has its own reading.
        void RefuseFamily(bool refused, string method, string other)
        {
            if (refused)
                throw new TavroPosArgumentException(Reason.NoStatusRequest, "refused: family " + (int)Family + " has no " +
                                                    method + "; use " + other, "TavroPos_Le_Status", Target, "family");
        }

        public DrawerStatus ReadDrawerStatus()
        {
            return (DrawerStatus)Call("TavroPos_Le_Status_Gaveta", "", h => Native.TavroPos_Le_Status_Gaveta(h), false);
        }

        /// <summary>The full reading: offline, cover open, paper out, paper near end and the drawer apart, with the raw
        /// replies (ReadStatus gives one code). Throws the reason when a request went unanswered.</summary>
        public PrinterState ReadState()
        {
            var fields = new int[PrinterState.Fields];
            fields[0] = 4 * PrinterState.Fields;
            Call("TavroPos_ReadState", "state", h => Native.TavroPos_ReadState(h, fields));
            return new PrinterState(fields);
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
