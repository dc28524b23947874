// SPDX-License-Identifier: MIT
// Written by bindings/tools/generate.py from the build's manifest of TavroPos.exports.inc; run bindings/regenerate.
// Every C function of the library by its own name: cdecl, int for int32_t, NUL-terminated byte arrays for
// texts (NativeText makes them), IntPtr for a printer handle and for the texts the library owns.
using System;
using System.Runtime.InteropServices;

namespace TavroPos
{
    public static partial class Native
    {
        public const string LibraryName = "TavroPos";
        public const string Version = "1.2.0.0";

        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_AbrePortaSerial")]
        public static extern int _AbrePortaSerial(byte[] porta, int modelo);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_FechaPortaSerial")]
        public static extern int _FechaPortaSerial();
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_AbreSocket")]
        public static extern int _AbreSocket(byte[] ip, int modelo);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_FechaSocket")]
        public static extern int _FechaSocket();
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_concat")]
        public static extern IntPtr _concat([In, Out] byte[] destino, byte[] origem, uint qtdOrigem, byte[] extra, uint qtdExtra);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_strlen1")]
        public static extern int _strlen1(byte[] texto);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_separa")]
        public static extern int _separa([In, Out] byte[] lista, [In, Out] int[] valores);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ComandoTx")]
        public static extern int _ComandoTx([In, Out] byte[] lista);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeTexto")]
        public static extern int _ImprimeTexto(byte[] texto, int posicao, int fonte, int espaco, int negrito);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeTextoLF")]
        public static extern int _ImprimeTextoLF(byte[] texto, int posicao, int fonte, int espaco, int negrito, int avanco);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeTextoInvertido")]
        public static extern int _ImprimeTextoInvertido(byte[] texto, int posicao, int fonte, int espaco);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeTexto180")]
        public static extern int _ImprimeTexto180(byte[] texto, int posicao, int fonte, int espaco, int negrito);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeTxFormatado")]
        public static extern int _ImprimeTxFormatado(byte[] texto, int posicao, int espaco, int formato);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_Le_Status")]
        public static extern int _Le_Status();
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_Le_Status_Gaveta")]
        public static extern int _Le_Status_Gaveta();
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_AcionaGuilhotina")]
        public static extern int _AcionaGuilhotina();
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_Abre_Gaveta")]
        public static extern int _Abre_Gaveta();
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeAutoTeste")]
        public static extern int _ImprimeAutoTeste();
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeLogoNV")]
        public static extern int _ImprimeLogoNV(int numero, int posicao, int tamanho);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_Le_VersaoDLL")]
        public static extern IntPtr _Le_VersaoDLL();
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeCodigoBarras")]
        public static extern int _ImprimeCodigoBarras(int posicao, int tipo, int altura, int largura, int leitura, byte[] codigo);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeCodigoBarras_C")]
        public static extern int _ImprimeCodigoBarras_C(int posicao, int tipo, int altura, int largura, int leitura, byte[] codigo);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeCode128C")]
        public static extern int _ImprimeCode128C([In, Out] byte[] lista, int posicao, int altura);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeCode128_C")]
        public static extern int _ImprimeCode128_C([In, Out] byte[] lista, int posicao, int altura, int largura);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeQRCODE_M1")]
        public static extern int _ImprimeQRCODE_M1(int posicao, int modeloQR, int tamanho, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeQRCODE_M2")]
        public static extern int _ImprimeQRCODE_M2(int posicao, int modeloQR, int tamanho, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimePDF417_M2")]
        public static extern int _ImprimePDF417_M2(int posicao, int colunas, int relacaoXY, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "_ImprimeDataMatrix_M2")]
        public static extern int _ImprimeDataMatrix_M2(int posicao, int altura, int largura, int tamanho, byte[] texto);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Open")]
        public static extern IntPtr TavroPos_Open(byte[] target, int modelo);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Close")]
        public static extern int TavroPos_Close(IntPtr printer);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_LastError")]
        public static extern int TavroPos_LastError([In, Out] byte[] text, int size);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Confirm")]
        public static extern int TavroPos_Confirm(IntPtr printer, int timeoutMs);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Write")]
        public static extern int TavroPos_Write(IntPtr printer, byte[] bytes, int count);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_LinkKind")]
        public static extern int TavroPos_LinkKind(IntPtr printer);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_FromUtf8")]
        public static extern int TavroPos_FromUtf8(byte[] utf8, [In, Out] byte[] text, int size);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_PrintImage")]
        public static extern int TavroPos_PrintImage(IntPtr printer, byte[] pixels, int width, int height, int stride, int format, int options);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_PrintImageFile")]
        public static extern int TavroPos_PrintImageFile(IntPtr printer, byte[] path, int options);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_SetPaperWidth")]
        public static extern int TavroPos_SetPaperWidth(IntPtr printer, int dots);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Feed")]
        public static extern int TavroPos_Feed(IntPtr printer, int lines);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Cut")]
        public static extern int TavroPos_Cut(IntPtr printer, int partial, int feedLines);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_SetTextSize")]
        public static extern int TavroPos_SetTextSize(IntPtr printer, int width, int height);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ReadState")]
        public static extern int TavroPos_ReadState(IntPtr printer, [In, Out] int[] state);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_EndJob")]
        public static extern int TavroPos_EndJob(IntPtr printer, [In, Out] uint[] jobId);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_WaitJob")]
        public static extern int TavroPos_WaitJob(IntPtr printer, uint jobId, int timeoutMs);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_LastPrintedJob")]
        public static extern int TavroPos_LastPrintedJob(IntPtr printer, [In, Out] uint[] jobId);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_SetFirstJobId")]
        public static extern int TavroPos_SetFirstJobId(uint firstJobId);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ComandoTx")]
        public static extern int TavroPos_ComandoTx(IntPtr printer, [In, Out] byte[] lista);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeTexto")]
        public static extern int TavroPos_ImprimeTexto(IntPtr printer, byte[] texto, int posicao, int fonte, int espaco, int negrito);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeTextoLF")]
        public static extern int TavroPos_ImprimeTextoLF(IntPtr printer, byte[] texto, int posicao, int fonte, int espaco, int negrito, int avanco);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeTextoInvertido")]
        public static extern int TavroPos_ImprimeTextoInvertido(IntPtr printer, byte[] texto, int posicao, int fonte, int espaco);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeTexto180")]
        public static extern int TavroPos_ImprimeTexto180(IntPtr printer, byte[] texto, int posicao, int fonte, int espaco, int negrito);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeTxFormatado")]
        public static extern int TavroPos_ImprimeTxFormatado(IntPtr printer, byte[] texto, int posicao, int espaco, int formato);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Le_Status")]
        public static extern int TavroPos_Le_Status(IntPtr printer);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Le_Status_Gaveta")]
        public static extern int TavroPos_Le_Status_Gaveta(IntPtr printer);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_AcionaGuilhotina")]
        public static extern int TavroPos_AcionaGuilhotina(IntPtr printer);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_Abre_Gaveta")]
        public static extern int TavroPos_Abre_Gaveta(IntPtr printer);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeAutoTeste")]
        public static extern int TavroPos_ImprimeAutoTeste(IntPtr printer);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeLogoNV")]
        public static extern int TavroPos_ImprimeLogoNV(IntPtr printer, int numero, int posicao, int tamanho);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeCodigoBarras")]
        public static extern int TavroPos_ImprimeCodigoBarras(IntPtr printer, int posicao, int tipo, int altura, int largura, int leitura, byte[] codigo);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeCodigoBarras_C")]
        public static extern int TavroPos_ImprimeCodigoBarras_C(IntPtr printer, int posicao, int tipo, int altura, int largura, int leitura, byte[] codigo);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeCode128C")]
        public static extern int TavroPos_ImprimeCode128C(IntPtr printer, [In, Out] byte[] lista, int posicao, int altura);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeCode128_C")]
        public static extern int TavroPos_ImprimeCode128_C(IntPtr printer, [In, Out] byte[] lista, int posicao, int altura, int largura);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeQRCODE_M1")]
        public static extern int TavroPos_ImprimeQRCODE_M1(IntPtr printer, int posicao, int modeloQR, int tamanho, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeQRCODE_M2")]
        public static extern int TavroPos_ImprimeQRCODE_M2(IntPtr printer, int posicao, int modeloQR, int tamanho, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimePDF417_M2")]
        public static extern int TavroPos_ImprimePDF417_M2(IntPtr printer, int posicao, int colunas, int relacaoXY, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = CallingConvention.Cdecl, EntryPoint = "TavroPos_ImprimeDataMatrix_M2")]
        public static extern int TavroPos_ImprimeDataMatrix_M2(IntPtr printer, int posicao, int altura, int largura, int tamanho, byte[] texto);

        /// <summary>Each C function's argument names after the handle, as the library's words name them.</summary>
        public static readonly System.Collections.Generic.Dictionary<string, string[]> ArgumentNames =
            new System.Collections.Generic.Dictionary<string, string[]>
        {
            { "_AbrePortaSerial", new string[] { "porta", "modelo" } },
            { "_FechaPortaSerial", new string[] {  } },
            { "_AbreSocket", new string[] { "ip", "modelo" } },
            { "_FechaSocket", new string[] {  } },
            { "_concat", new string[] { "destino", "origem", "qtdOrigem", "extra", "qtdExtra" } },
            { "_strlen1", new string[] { "texto" } },
            { "_separa", new string[] { "lista", "valores" } },
            { "_ComandoTx", new string[] { "lista" } },
            { "_ImprimeTexto", new string[] { "texto", "posicao", "fonte", "espaco", "negrito" } },
            { "_ImprimeTextoLF", new string[] { "texto", "posicao", "fonte", "espaco", "negrito", "avanco" } },
            { "_ImprimeTextoInvertido", new string[] { "texto", "posicao", "fonte", "espaco" } },
            { "_ImprimeTexto180", new string[] { "texto", "posicao", "fonte", "espaco", "negrito" } },
            { "_ImprimeTxFormatado", new string[] { "texto", "posicao", "espaco", "formato" } },
            { "_Le_Status", new string[] {  } },
            { "_Le_Status_Gaveta", new string[] {  } },
            { "_AcionaGuilhotina", new string[] {  } },
            { "_Abre_Gaveta", new string[] {  } },
            { "_ImprimeAutoTeste", new string[] {  } },
            { "_ImprimeLogoNV", new string[] { "numero", "posicao", "tamanho" } },
            { "_Le_VersaoDLL", new string[] {  } },
            { "_ImprimeCodigoBarras", new string[] { "posicao", "tipo", "altura", "largura", "leitura", "codigo" } },
            { "_ImprimeCodigoBarras_C", new string[] { "posicao", "tipo", "altura", "largura", "leitura", "codigo" } },
            { "_ImprimeCode128C", new string[] { "lista", "posicao", "altura" } },
            { "_ImprimeCode128_C", new string[] { "lista", "posicao", "altura", "largura" } },
            { "_ImprimeQRCODE_M1", new string[] { "posicao", "modeloQR", "tamanho", "nivel", "texto" } },
            { "_ImprimeQRCODE_M2", new string[] { "posicao", "modeloQR", "tamanho", "nivel", "texto" } },
            { "_ImprimePDF417_M2", new string[] { "posicao", "colunas", "relacaoXY", "nivel", "texto" } },
            { "_ImprimeDataMatrix_M2", new string[] { "posicao", "altura", "largura", "tamanho", "texto" } },
            { "TavroPos_Open", new string[] { "target", "modelo" } },
            { "TavroPos_Close", new string[] {  } },
            { "TavroPos_LastError", new string[] { "text", "size" } },
            { "TavroPos_Confirm", new string[] { "timeoutMs" } },
            { "TavroPos_Write", new string[] { "bytes", "count" } },
            { "TavroPos_LinkKind", new string[] {  } },
            { "TavroPos_FromUtf8", new string[] { "utf8", "text", "size" } },
            { "TavroPos_PrintImage", new string[] { "pixels", "width", "height", "stride", "format", "options" } },
            { "TavroPos_PrintImageFile", new string[] { "path", "options" } },
            { "TavroPos_SetPaperWidth", new string[] { "dots" } },
            { "TavroPos_Feed", new string[] { "lines" } },
            { "TavroPos_Cut", new string[] { "partial", "feedLines" } },
            { "TavroPos_SetTextSize", new string[] { "width", "height" } },
            { "TavroPos_ReadState", new string[] { "state" } },
            { "TavroPos_EndJob", new string[] { "jobId" } },
            { "TavroPos_WaitJob", new string[] { "jobId", "timeoutMs" } },
            { "TavroPos_LastPrintedJob", new string[] { "jobId" } },
            { "TavroPos_SetFirstJobId", new string[] { "firstJobId" } },
            { "TavroPos_ComandoTx", new string[] { "lista" } },
            { "TavroPos_ImprimeTexto", new string[] { "texto", "posicao", "fonte", "espaco", "negrito" } },
            { "TavroPos_ImprimeTextoLF", new string[] { "texto", "posicao", "fonte", "espaco", "negrito", "avanco" } },
            { "TavroPos_ImprimeTextoInvertido", new string[] { "texto", "posicao", "fonte", "espaco" } },
            { "TavroPos_ImprimeTexto180", new string[] { "texto", "posicao", "fonte", "espaco", "negrito" } },
            { "TavroPos_ImprimeTxFormatado", new string[] { "texto", "posicao", "espaco", "formato" } },
            { "TavroPos_Le_Status", new string[] {  } },
            { "TavroPos_Le_Status_Gaveta", new string[] {  } },
            { "TavroPos_AcionaGuilhotina", new string[] {  } },
            { "TavroPos_Abre_Gaveta", new string[] {  } },
            { "TavroPos_ImprimeAutoTeste", new string[] {  } },
            { "TavroPos_ImprimeLogoNV", new string[] { "numero", "posicao", "tamanho" } },
            { "TavroPos_ImprimeCodigoBarras", new string[] { "posicao", "tipo", "altura", "largura", "leitura", "codigo" } },
            { "TavroPos_ImprimeCodigoBarras_C", new string[] { "posicao", "tipo", "altura", "largura", "leitura", "codigo" } },
            { "TavroPos_ImprimeCode128C", new string[] { "lista", "posicao", "altura" } },
            { "TavroPos_ImprimeCode128_C", new string[] { "lista", "posicao", "altura", "largura" } },
            { "TavroPos_ImprimeQRCODE_M1", new string[] { "posicao", "modeloQR", "tamanho", "nivel", "texto" } },
            { "TavroPos_ImprimeQRCODE_M2", new string[] { "posicao", "modeloQR", "tamanho", "nivel", "texto" } },
            { "TavroPos_ImprimePDF417_M2", new string[] { "posicao", "colunas", "relacaoXY", "nivel", "texto" } },
            { "TavroPos_ImprimeDataMatrix_M2", new string[] { "posicao", "altura", "largura", "tamanho", "texto" } },
        };

        /// <summary>"connection", "argument" or "none": which exception a failed call raises.</summary>
        public static string Category(Reason reason)
        {
            switch (reason)
            {
                case Reason.Argument:
                case Reason.UnknownPrinter:
                case Reason.Address:
                case Reason.MalformedText:
                case Reason.NoStatusRequest:
                case Reason.NoRaster:
                case Reason.BadImage:
                case Reason.ImageTooLarge:
                case Reason.UnknownJob:
                    return "argument";
                case Reason.NotOpen:
                case Reason.ConnectionRefused:
                case Reason.ConnectTimeout:
                case Reason.WriteTimeout:
                case Reason.LinkTorn:
                case Reason.HungUp:
                case Reason.NoReply:
                case Reason.BadReply:
                case Reason.Device:
                case Reason.ConfirmTimeout:
                case Reason.TooManyPrinters:
                case Reason.Offline:
                case Reason.PaperOut:
                case Reason.CoverOpen:
                case Reason.AlreadyOpen:
                case Reason.Closed:
                case Reason.Permission:
                case Reason.InUse:
                case Reason.JobTimeout:
                case Reason.CannotKnow:
                    return "connection";
                case Reason.Ok:
                case Reason.NotPrintable:
                case Reason.ProcessedNotPrinted:
                    return "none";
                default:
                    return "connection";
            }
        }
    }

    /// <summary>The limits of TavroPos.h.</summary>
    public static class Limits
    {
        public const int ModuleSizeMin = 1;
        public const int Pdf417ColumnsMin = 1;
        public const int Pdf417RatioMin = 1;
        public const int Pdf417RatioMax = 6;
        public const int ModuleSizeMax = 7;
        public const int PaperWidthMin = 8;
        public const int Code128cValues = 22;
        public const int Pdf417ColumnsMax = 30;
        public const int MaxPrinters = 64;
        public const int Code128AutoSetMax = 79;
        public const int BarcodeMax = 81;
        public const int ComandotxMax = 97;
        public const int BarcodeFrameCapacity = 100;
        public const int CommandFrameCapacity = 100;
        public const int PaperWidth58mm = 384;
        public const int PaperWidthDefault = 576;
        public const int PaperWidthMax = 832;
        public const int ImageFrameCapacity = 4096;
        public const int QrcodeM1Max = 4295;
        public const int QrcodeMax = 4295;
        public const int Code2dM2Max = 4329;
        public const int Code2dFrameCapacity = 4344;
        public const int Imprimetexto180Max = 8171;
        public const int TextMax = 8171;
        public const int ImprimetextolfMax = 8172;
        public const int ImprimetextoinvertidoMax = 8174;
        public const int ImprimetextoMax = 8174;
        public const int ImprimetxformatadoMax = 8177;
        public const int TextFrameCapacity = 8192;
        public const int ImageHeightMax = 65535;
        public const int WriteMax = 65536;
        public const int ConfirmTimeoutMax = 600000;
        public const int ImageFilePixelsMax = 16777216;
        public const int VersionPatch = 0;
        public const int VersionMajor = 1;
        public const int VersionMinor = 2;
    }

    /// <summary>The option bits of TavroPos.h that are on or off.</summary>
    public static class Flags
    {
        public const int ImageInvert = 256;
    }

    /// <summary>Reason codes of TavroPos_LastError().</summary>
    public enum Reason
    {
        Ok = 0,
        Argument = 1,
        NotOpen = 2,
        UnknownPrinter = 3,
        Address = 4,
        ConnectionRefused = 5,
        ConnectTimeout = 6,
        WriteTimeout = 7,
        LinkTorn = 8,
        HungUp = 9,
        NoReply = 10,
        BadReply = 11,
        Device = 12,
        ConfirmTimeout = 13,
        NotPrintable = 14,
        TooManyPrinters = 15,
        MalformedText = 16,
        Offline = 17,
        PaperOut = 18,
        CoverOpen = 19,
        AlreadyOpen = 20,
        NoStatusRequest = 21,
        Closed = 22,
        Permission = 23,
        InUse = 24,
        NoRaster = 25,
        BadImage = 26,
        ImageTooLarge = 27,
        ProcessedNotPrinted = 28,
        JobTimeout = 29,
        UnknownJob = 30,
        CannotKnow = 31,
    }

    /// <summary>Results of _Le_Status() for families 0, 1 and 3 (DLE EOT 1).</summary>
    public enum Status
    {
        None = 1,
        OfflineDrawerLow = 5,
        Offline = 9,
        Online = 24,
        OnlineDrawerLow = 32,
    }

    /// <summary>Results of _Le_Status() for family 2 (ESC v 1, the paper sensor).</summary>
    public enum PaperStatus
    {
        None = 1,
        PaperSensor = 9,
        PaperPresent = 24,
    }

    /// <summary>Results of _Le_Status_Gaveta().</summary>
    public enum DrawerStatus
    {
        None = 0,
        Open = 1,
        Closed = 2,
    }

    /// <summary>Printer family codes (the modelo argument).</summary>
    public enum Family
    {
        Kr4 = 0,
        Kr5 = 1,
        Kr4d = 2,
        Kr3b = 3,
    }

    /// <summary>Results of TavroPos_LinkKind().</summary>
    public enum LinkKind
    {
        None = 0,
        Tcp = 1,
        Serial = 2,
        Device = 3,
        File = 4,
    }

    /// <summary>Justification.</summary>
    public enum Alignment
    {
        Left = 0,
        Center = 1,
        Right = 2,
    }

    /// <summary>Fonts.</summary>
    public enum Font
    {
        A = 0,
        B = 1,
    }

    /// <summary>Line spacing in dots.</summary>
    public enum LineSpacing
    {
        Dots32 = 0,
        Dots40 = 1,
        Dots48 = 2,
        Dots53 = 3,
        Dots64 = 4,
        Dots69 = 5,
        Dots21 = 6,
    }

    /// <summary>Print modes of formatted text (ESC ! 01, 02, 08, 10, 30, 80).</summary>
    public enum TextStyle
    {
        FontB = 1,
        ModeBit1 = 2,
        Bold = 3,
        DoubleHeight = 4,
        DoubleSize = 5,
        Underline = 6,
    }

    /// <summary>Sizes of a stored logo.</summary>
    public enum LogoSize
    {
        Normal = 0,
        DoubleWidth = 1,
        DoubleHeight = 2,
        DoubleSize = 3,
    }

    /// <summary>Linear barcode systems.</summary>
    public enum BarcodeSystem
    {
        UpcA = 0,
        UpcE = 1,
        Ean13 = 2,
        Ean8 = 3,
        Code39 = 4,
        Itf = 5,
        Codabar = 6,
        Code93 = 7,
        Code128 = 8,
        Gs1128 = 9,
    }

    /// <summary>Bar height in dots.</summary>
    public enum BarHeight
    {
        Dots32 = 0,
        Dots50 = 1,
        Dots80 = 2,
    }

    /// <summary>Module width of a linear barcode.</summary>
    public enum ModuleWidth
    {
        Default = 0,
        Narrow = 1,
        Medium = 2,
        Wide = 3,
    }

    /// <summary>Where a linear barcode's human-readable digits go.</summary>
    public enum Digits
    {
        None = 0,
        Above = 1,
        Below = 2,
        Both = 3,
    }

    /// <summary>QR models; Automatic (the printer picks the version) with the GS Z / ESC Z command set only.</summary>
    public enum QrModel
    {
        Model1 = 1,
        Model2 = 2,
        Automatic = 3,
    }

    /// <summary>QR error correction.</summary>
    public enum QrLevel
    {
        L = 0,
        M = 1,
        Q = 2,
        H = 3,
    }

    /// <summary>PDF417 error correction levels.</summary>
    public enum Pdf417Level
    {
        Level0 = 0,
        Level1 = 1,
        Level2 = 2,
        Level3 = 3,
        Level4 = 4,
        Level5 = 5,
        Level6 = 6,
        Level7 = 7,
        Level8 = 8,
    }

    /// <summary>DataMatrix height codes.</summary>
    public enum DataMatrixHeight
    {
        Automatic = 0,
        Code1 = 1,
        Code2 = 2,
        Code3 = 3,
        Code4 = 4,
    }

    /// <summary>DataMatrix width in modules.</summary>
    public enum DataMatrixWidth
    {
        Automatic = 0,
        Modules8 = 1,
        Modules9 = 2,
        Modules10 = 3,
        Modules11 = 4,
    }

    /// <summary>How a picture's greys become dots.</summary>
    public enum Dithering
    {
        FloydSteinberg = 0,
        Atkinson = 1,
        Ordered = 2,
        Threshold = 3,
    }

    /// <summary>Pixel formats of a picture.</summary>
    public enum PixelFormat
    {
        Grey = 1,
        Rgb = 2,
        Rgba = 3,
        Mono = 4,
    }

    /// <summary>A picture's place on the paper.</summary>
    public enum ImageAlignment
    {
        Left = 0,
        Center = 16,
        Right = 32,
    }

    /// <summary>How a picture is fitted to the paper.</summary>
    public enum Scaling
    {
        ScaleDown = 0,
        NoScale = 64,
        ScaleUp = 128,
    }
}
