// SPDX-License-Identifier: MIT
// The idiomatic layer: a Printer that owns the process's one connection, methods that throw
// TavroPosException naming the export when the library answers 0, and the status codes as enums.
using System;
using System.Runtime.InteropServices;

namespace TavroPos
{
    /// <summary>Results of _Le_Status.</summary>
    public enum Status
    {
        NoStatus = 1,          // no reply: communication error or printer offline
        OfflineDrawerLow = 5,  // offline, drawer connector signal low
        Offline = 9,           // offline (drawer signal high), or a paper sensor set (family 2)
        Online = 24,           // online (drawer signal high), or paper present (family 2)
        OnlineDrawerLow = 32,  // online, drawer connector signal low
        PaperPresent = 24,     // family 2 (ESC v 1): paper sensor clear, the same code as Online
        PaperSensor = 9,       // family 2: paper sensor set, paper near its end or out; the code of Offline
    }

    /// <summary>Results of _Le_Status_Gaveta.</summary>
    public enum DrawerStatus
    {
        NoStatus = 0,
        Open = 1,
        Closed = 2,
    }

    public enum Alignment
    {
        Left = 0,
        Center = 1,
        Right = 2,
    }

    /// <summary>A call the library answered with 0. Call is the export's name, Reason what 0 means for it.</summary>
    public class TavroPosException : Exception
    {
        public string Call { get; private set; }
        public string Reason { get; private set; }

        public TavroPosException(string call, string reason) : base(call + " failed: " + reason)
        {
            Call = call;
            Reason = reason;
        }
    }

    /// <summary>
    /// One printer connection: using (var p = Printer.OpenSocket("192.168.0.50")) { p.Text("Olá"); p.Cut(); }.
    /// The library keeps one connection per process, so keep one Printer at a time.
    /// </summary>
    public sealed class Printer : IDisposable
    {
        enum Kind { Closed, Socket, Serial }
        Kind kind;

        public int Modelo { get; private set; }
        public bool IsOpen { get { return kind != Kind.Closed; } }

        Printer(Kind kind, int modelo)
        {
            this.kind = kind;
            Modelo = modelo;
        }

        public static Printer OpenSocket(string ip, int modelo = 1)
        {
            if (Native._AbreSocket(ip, modelo) != 1)
                throw Failure("_AbreSocket");
            return new Printer(Kind.Socket, modelo);
        }

        public static Printer OpenSerial(string porta, int modelo = 1)
        {
            if (Native._AbrePortaSerial(porta, modelo) != 1)
                throw Failure("_AbrePortaSerial");
            return new Printer(Kind.Serial, modelo);
        }

        /// <summary>Closes the connection; disposing twice does nothing.</summary>
        public void Dispose()
        {
            Kind was = kind;
            kind = Kind.Closed;
            if (was == Kind.Socket)
                Native._FechaSocket();
            else if (was == Kind.Serial)
                Native._FechaPortaSerial();
        }

        [DllImport(Native.LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_LastError")]
        static extern int LastError(byte[] text, int size);

        // The error of this thread's last call, in the library's own words (TavroPos_LastError).
        static TavroPosException Failure(string call)
        {
            var words = new byte[256];
            LastError(words, words.Length);
            int end = Array.IndexOf(words, (byte)0);
            return new TavroPosException(call, System.Text.Encoding.UTF8.GetString(words, 0, end < 0 ? words.Length : end));
        }

        void EnsureOpen(string call)
        {
            if (kind == Kind.Closed) throw new TavroPosException(call, "the printer is closed");
        }

        void Check(string call, int result)
        {
            if (result != 1) throw Failure(call);
        }

        // Text: font 0 A, 1 B; spacing 0..6 (32, 40, 48, 53, 64, 69, 21 dots).
        public void Text(string text, Alignment align = Alignment.Left, int font = 0, int spacing = 0,
                         bool bold = false)
        {
            EnsureOpen("_ImprimeTexto");
            Check("_ImprimeTexto", Native._ImprimeTexto(text, (int)align, font, spacing, bold ? 1 : 0));
        }

        public void TextLines(string text, int feed, Alignment align = Alignment.Left, int font = 0, int spacing = 0,
                              bool bold = false)
        {
            EnsureOpen("_ImprimeTextoLF");
            Check("_ImprimeTextoLF", Native._ImprimeTextoLF(text, (int)align, font, spacing, bold ? 1 : 0, feed));
        }

        public void TextInverted(string text, Alignment align = Alignment.Left, int font = 0, int spacing = 0)
        {
            EnsureOpen("_ImprimeTextoInvertido");
            Check("_ImprimeTextoInvertido", Native._ImprimeTextoInvertido(text, (int)align, font, spacing));
        }

        public void TextUpsideDown(string text, Alignment align = Alignment.Left, int font = 0, int spacing = 0,
                                   bool bold = false)
        {
            EnsureOpen("_ImprimeTexto180");
            Check("_ImprimeTexto180", Native._ImprimeTexto180(text, (int)align, font, spacing, bold ? 1 : 0));
        }

        /// <summary>formato 1..6: font B, -, bold, double height, double height and width, underline.</summary>
        public void TextFormatted(string text, int formato, Alignment align = Alignment.Left, int spacing = 0)
        {
            EnsureOpen("_ImprimeTxFormatado");
            Check("_ImprimeTxFormatado", Native._ImprimeTxFormatado(text, (int)align, spacing, formato));
        }

        /// <summary>tipo 0 UPC-A … 8 CODE128, 9 GS1-128; height 0..2; width 0..3; hri 0..3 (2: digits below).</summary>
        public void Barcode(string data, int tipo, Alignment align = Alignment.Left, int height = 1, int width = 0,
                            int hri = 2, bool lengthPrefixed = false)
        {
            string call = lengthPrefixed ? "_ImprimeCodigoBarras_C" : "_ImprimeCodigoBarras";
            EnsureOpen(call);
            Check(call, lengthPrefixed ? Native._ImprimeCodigoBarras_C((int)align, tipo, height, width, hri, data)
                                       : Native._ImprimeCodigoBarras((int)align, tipo, height, width, hri, data));
        }

        /// <summary>CODE128 code set C from a comma-separated list of 22 values (a 44-digit key).</summary>
        public void Code128C(string lista, Alignment align = Alignment.Left, int height = 1)
        {
            EnsureOpen("_ImprimeCode128C");
            Check("_ImprimeCode128C", Native._ImprimeCode128C(lista, (int)align, height));
        }

        public void Code128CSplit(string lista, Alignment align = Alignment.Left, int height = 1, int width = 0)
        {
            EnsureOpen("_ImprimeCode128_C");
            Check("_ImprimeCode128_C", Native._ImprimeCode128_C(lista, (int)align, height, width));
        }

        /// <summary>QR code: commandSet 1 (GS ( k, model 1|2) or 2 (GS Z, model 1..3); size 1..7; level 0..3.</summary>
        public void QrCode(string data, Alignment align = Alignment.Left, int size = 4, int level = 1, int model = 2,
                           int commandSet = 1)
        {
            string call = commandSet == 1 ? "_ImprimeQRCODE_M1" : "_ImprimeQRCODE_M2";
            EnsureOpen(call);
            Check(call, commandSet == 1 ? Native._ImprimeQRCODE_M1((int)align, model, size, level, data)
                                        : Native._ImprimeQRCODE_M2((int)align, model, size, level, data));
        }

        public void Pdf417(string data, Alignment align = Alignment.Left, int columns = 4, int ratio = 3, int level = 2)
        {
            EnsureOpen("_ImprimePDF417_M2");
            Check("_ImprimePDF417_M2", Native._ImprimePDF417_M2((int)align, columns, ratio, level, data));
        }

        public void DataMatrix(string data, Alignment align = Alignment.Left, int height = 0, int width = 0,
                               int size = 4)
        {
            EnsureOpen("_ImprimeDataMatrix_M2");
            Check("_ImprimeDataMatrix_M2", Native._ImprimeDataMatrix_M2((int)align, height, width, size, data));
        }

        public void Logo(int numero, Alignment align = Alignment.Left, int size = 0)
        {
            EnsureOpen("_ImprimeLogoNV");
            Check("_ImprimeLogoNV", Native._ImprimeLogoNV(numero, (int)align, size));
        }

        /// <summary>Raw command bytes as a decimal list, "27,105".</summary>
        public void Command(string lista)
        {
            EnsureOpen("_ComandoTx");
            Check("_ComandoTx", Native._ComandoTx(lista));
        }

        public void Cut()
        {
            EnsureOpen("_AcionaGuilhotina");
            Check("_AcionaGuilhotina", Native._AcionaGuilhotina());
        }

        public void OpenDrawer()
        {
            EnsureOpen("_Abre_Gaveta");
            Check("_Abre_Gaveta", Native._Abre_Gaveta());
        }

        public void SelfTest()
        {
            EnsureOpen("_ImprimeAutoTeste");
            Check("_ImprimeAutoTeste", Native._ImprimeAutoTeste());
        }

        /// <summary>The printer status (Status.NoStatus when none could be read).</summary>
        public Status ReadStatus()
        {
            EnsureOpen("_Le_Status");
            return (Status)Native._Le_Status();
        }

        public DrawerStatus ReadDrawerStatus()
        {
            EnsureOpen("_Le_Status_Gaveta");
            return (DrawerStatus)Native._Le_Status_Gaveta();
        }

        public static string Version { get { return Native._Le_VersaoDLL(); } }
    }
}
