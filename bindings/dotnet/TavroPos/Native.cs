// SPDX-License-Identifier: MIT
// The library's 28 exports, declared by their own names: cdecl, 32-bit int arguments and results, texts as
// NUL-terminated Windows-1252 byte arrays. Each text export also has a string overload that encodes its text
// with Windows1252.GetBytes ("?" for characters the code page lacks).
//
// DllImport("TavroPos") finds TavroPos.dll on Windows (beside the program or on PATH); this assembly is
// TavroPos.Net.dll, so the two can sit in one folder. On Linux the library is libTavroPos.so.1: Mono maps the
// name through TavroPos.Net.dll.config (shipped beside TavroPos.Net.dll); .NET 5 and later through the resolver
// registered below.
using System;
using System.Runtime.InteropServices;

namespace TavroPos
{
    public static class Native
    {
        public const string LibraryName = "TavroPos";
        const CallingConvention Cdecl = CallingConvention.Cdecl;

        // ---- Connection ----
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_AbrePortaSerial")]
        public static extern int _AbrePortaSerial(byte[] porta, int modelo);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_FechaPortaSerial")]
        public static extern int _FechaPortaSerial();
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_AbreSocket")]
        public static extern int _AbreSocket(byte[] ip, int modelo);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_FechaSocket")]
        public static extern int _FechaSocket();

        // ---- Frame routines and raw commands ----
        // Returns destino's address; destino must hold qtdOrigem + qtdExtra bytes.
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_concat")]
        public static extern IntPtr _concat([In, Out] byte[] destino, byte[] origem, uint qtdOrigem, byte[] extra,
                                            uint qtdExtra);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_strlen1")]
        public static extern int _strlen1(byte[] texto);
        // Splits lista in place; valores must hold one element per token.
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_separa")]
        public static extern int _separa([In, Out] byte[] lista, [In, Out] int[] valores);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ComandoTx")]
        public static extern int _ComandoTx([In, Out] byte[] lista);

        // ---- Text ----
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeTexto")]
        public static extern int _ImprimeTexto(byte[] texto, int posicao, int fonte, int espaco, int negrito);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeTextoLF")]
        public static extern int _ImprimeTextoLF(byte[] texto, int posicao, int fonte, int espaco, int negrito,
                                                 int avanco);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeTextoInvertido")]
        public static extern int _ImprimeTextoInvertido(byte[] texto, int posicao, int fonte, int espaco);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeTexto180")]
        public static extern int _ImprimeTexto180(byte[] texto, int posicao, int fonte, int espaco, int negrito);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeTxFormatado")]
        public static extern int _ImprimeTxFormatado(byte[] texto, int posicao, int espaco, int formato);

        // ---- Status ----
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_Le_Status")]
        public static extern int _Le_Status();
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_Le_Status_Gaveta")]
        public static extern int _Le_Status_Gaveta();

        // ---- Device actions ----
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_AcionaGuilhotina")]
        public static extern int _AcionaGuilhotina();
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_Abre_Gaveta")]
        public static extern int _Abre_Gaveta();
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeAutoTeste")]
        public static extern int _ImprimeAutoTeste();
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeLogoNV")]
        public static extern int _ImprimeLogoNV(int numero, int posicao, int tamanho);
        // The text belongs to the library: declared as a pointer, so the marshaller never frees it.
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_Le_VersaoDLL")]
        static extern IntPtr Le_VersaoDLL_Pointer();

        // ---- Linear barcodes ----
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeCodigoBarras")]
        public static extern int _ImprimeCodigoBarras(int posicao, int tipo, int altura, int largura, int leitura,
                                                      byte[] codigo);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeCodigoBarras_C")]
        public static extern int _ImprimeCodigoBarras_C(int posicao, int tipo, int altura, int largura, int leitura,
                                                        byte[] codigo);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeCode128C")]
        public static extern int _ImprimeCode128C([In, Out] byte[] lista, int posicao, int altura);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeCode128_C")]
        public static extern int _ImprimeCode128_C([In, Out] byte[] lista, int posicao, int altura, int largura);

        // ---- Two-dimensional codes ----
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeQRCODE_M1")]
        public static extern int _ImprimeQRCODE_M1(int posicao, int modeloQR, int tamanho, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeQRCODE_M2")]
        public static extern int _ImprimeQRCODE_M2(int posicao, int modeloQR, int tamanho, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimePDF417_M2")]
        public static extern int _ImprimePDF417_M2(int posicao, int colunas, int relacaoXY, int nivel, byte[] texto);
        [DllImport(LibraryName, CallingConvention = Cdecl, EntryPoint = "_ImprimeDataMatrix_M2")]
        public static extern int _ImprimeDataMatrix_M2(int posicao, int altura, int largura, int tamanho,
                                                       byte[] texto);

        // ---- string overloads (Windows-1252, "?" for what it lacks; null passes NULL, which is refused) ----
        static byte[] T(string s) { return Windows1252.GetBytes(s); }

        public static int _AbrePortaSerial(string porta, int modelo) { return _AbrePortaSerial(T(porta), modelo); }
        public static int _AbreSocket(string ip, int modelo) { return _AbreSocket(T(ip), modelo); }
        public static int _strlen1(string texto) { return _strlen1(T(texto)); }
        public static int _separa(string lista, int[] valores) { return _separa(T(lista), valores); }
        public static int _ComandoTx(string lista) { return _ComandoTx(T(lista)); }
        public static int _ImprimeTexto(string texto, int posicao, int fonte, int espaco, int negrito)
        {
            return _ImprimeTexto(T(texto), posicao, fonte, espaco, negrito);
        }
        public static int _ImprimeTextoLF(string texto, int posicao, int fonte, int espaco, int negrito, int avanco)
        {
            return _ImprimeTextoLF(T(texto), posicao, fonte, espaco, negrito, avanco);
        }
        public static int _ImprimeTextoInvertido(string texto, int posicao, int fonte, int espaco)
        {
            return _ImprimeTextoInvertido(T(texto), posicao, fonte, espaco);
        }
        public static int _ImprimeTexto180(string texto, int posicao, int fonte, int espaco, int negrito)
        {
            return _ImprimeTexto180(T(texto), posicao, fonte, espaco, negrito);
        }
        public static int _ImprimeTxFormatado(string texto, int posicao, int espaco, int formato)
        {
            return _ImprimeTxFormatado(T(texto), posicao, espaco, formato);
        }
        public static int _ImprimeCodigoBarras(int posicao, int tipo, int altura, int largura, int leitura,
                                               string codigo)
        {
            return _ImprimeCodigoBarras(posicao, tipo, altura, largura, leitura, T(codigo));
        }
        public static int _ImprimeCodigoBarras_C(int posicao, int tipo, int altura, int largura, int leitura,
                                                 string codigo)
        {
            return _ImprimeCodigoBarras_C(posicao, tipo, altura, largura, leitura, T(codigo));
        }
        public static int _ImprimeCode128C(string lista, int posicao, int altura)
        {
            return _ImprimeCode128C(T(lista), posicao, altura);
        }
        public static int _ImprimeCode128_C(string lista, int posicao, int altura, int largura)
        {
            return _ImprimeCode128_C(T(lista), posicao, altura, largura);
        }
        public static int _ImprimeQRCODE_M1(int posicao, int modeloQR, int tamanho, int nivel, string texto)
        {
            return _ImprimeQRCODE_M1(posicao, modeloQR, tamanho, nivel, T(texto));
        }
        public static int _ImprimeQRCODE_M2(int posicao, int modeloQR, int tamanho, int nivel, string texto)
        {
            return _ImprimeQRCODE_M2(posicao, modeloQR, tamanho, nivel, T(texto));
        }
        public static int _ImprimePDF417_M2(int posicao, int colunas, int relacaoXY, int nivel, string texto)
        {
            return _ImprimePDF417_M2(posicao, colunas, relacaoXY, nivel, T(texto));
        }
        public static int _ImprimeDataMatrix_M2(int posicao, int altura, int largura, int tamanho, string texto)
        {
            return _ImprimeDataMatrix_M2(posicao, altura, largura, tamanho, T(texto));
        }

        /// <summary>The library's version text, "1.2.0.0".</summary>
        public static string _Le_VersaoDLL()
        {
            IntPtr p = Le_VersaoDLL_Pointer();
            if (p == IntPtr.Zero) return "";
            int n = 0;
            while (Marshal.ReadByte(p, n) != 0) n++;
            byte[] bytes = new byte[n];
            Marshal.Copy(p, bytes, 0, n);
            return Windows1252.GetString(bytes);
        }
    }

#if NET5_0_OR_GREATER
    // .NET 5+: "TavroPos" → libTavroPos.so.1 on Linux (beside the assembly, then the system loader). Windows keeps
    // the default search for TavroPos.dll. A program that sets its own resolver for this assembly keeps it.
    static class NativeResolver
    {
        [System.Runtime.CompilerServices.ModuleInitializer]
        internal static void Register()
        {
            try
            {
                NativeLibrary.SetDllImportResolver(typeof(Native).Assembly, Resolve);
            }
            catch (InvalidOperationException)
            {
            }
        }

        static IntPtr Resolve(string name, System.Reflection.Assembly assembly, DllImportSearchPath? searchPath)
        {
            if (name != Native.LibraryName || OperatingSystem.IsWindows()) return IntPtr.Zero;
            IntPtr handle;
            return NativeLibrary.TryLoad("libTavroPos.so.1", assembly, searchPath, out handle) ? handle : IntPtr.Zero;
        }
    }
#endif
}
