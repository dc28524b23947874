// SPDX-License-Identifier: MIT
// The hand-written part of Native (its DllImports are generated in Native.g.cs): the texts the library owns, and
// the library's reason of the calling thread's last call.
//
// DllImport("TavroPos") finds TavroPos.dll on Windows (beside the program or on PATH); this assembly is
// TavroPos.Net.dll, so the two can sit in one folder. On Linux the library is libTavroPos.so.1: Mono maps the
// name through TavroPos.Net.dll.config (shipped beside TavroPos.Net.dll); .NET 5 and later through the resolver
// registered below.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace TavroPos
{
    public static partial class Native
    {
        /// <summary>The library's version text, "1.2.0.0".</summary>
        public static string VersionText()
        {
            return NativeText.FromLibrary(Loaded(() => _Le_VersaoDLL()));
        }

        /// <summary>The library's words with each C argument name of `call` (after the handle) replaced by the
        /// caller's own, given in order in `names` (space-separated).</summary>
        public static string InTermsOf(string words, string call, string names)
        {
            string[] own = names.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            string[] c;
            if (own.Length == 0 || !ArgumentNames.TryGetValue(call, out c)) return words;
            var map = new System.Collections.Generic.Dictionary<string, string>();
            for (int i = 0; i < own.Length && i < c.Length; i++)
                if (c[i] != own[i]) map[c[i]] = own[i];
            if (map.Count == 0) return words;
            string pattern = @"\b(" + string.Join("|", map.Keys) + @")\b";
            return System.Text.RegularExpressions.Regex.Replace(words, pattern, m => map[m.Value]);
        }

        /// <summary>Runs a first call into the library, the one TAVROPOS_LIBRARY names when it is set, turning Mono's
        /// or .NET's DllNotFoundException into a TavroPosLibraryException that says where it was looked for.</summary>
        public static T Loaded<T>(Func<T> call)
        {
            LibraryPath.Ensure();
            try
            {
                return call();
            }
            catch (DllNotFoundException e)
            {
                throw new TavroPosLibraryException(e);
            }
        }

        /// <summary>The reason code and words of this thread's last call.</summary>
        public static Reason LastError(out string words)
        {
            var buffer = new byte[512];
            int code = TavroPos_LastError(buffer, buffer.Length);
            int n = Array.IndexOf(buffer, (byte)0);
            words = Encoding.UTF8.GetString(buffer, 0, n < 0 ? buffer.Length : n);
            return (Reason)code;
        }
    }

    /// <summary>Texts for the library: NUL-terminated bytes, refused when the text itself holds a NUL.</summary>
    public static class NativeText
    {
        static readonly UTF8Encoding Strict = new UTF8Encoding(false, true);

        /// <summary>UTF-8 bytes of the text, what the handle functions take.</summary>
        public static byte[] Utf8(string text, string parameter = "text", string call = null)
        {
            if (text == null)
                throw new TavroPosArgumentException(Reason.Argument, "refused: " + parameter + " is null", call, null,
                                                    parameter);
            int nul = text.IndexOf('\0');
            if (nul >= 0)
                throw new TavroPosArgumentException(Reason.Argument, "refused: " + parameter + " holds a NUL at " +
                                                    nul + " (the library would cut it there)", call, null, parameter);
            byte[] bytes;
            try
            {
                bytes = Strict.GetBytes(text);
            }
            catch (EncoderFallbackException)
            {
                // Encoding.UTF8 would put U+FFFD in place of a lone surrogate: refuse the text instead.
                throw new TavroPosArgumentException(Reason.Argument, "refused: " + parameter +
                                                    " is not well-formed Unicode (a lone surrogate)", call, null,
                                                    parameter);
            }
            Array.Resize(ref bytes, bytes.Length + 1);
            return bytes;
        }

        /// <summary>The text as the bytes the flat text exports take (the library's own conversion).</summary>
        public static byte[] ForPrinter(string text, string parameter = "texto", string call = null)
        {
            byte[] utf8 = Utf8(text, parameter, call);
            var buffer = new byte[4 * utf8.Length + 64];
            int n = Native.TavroPos_FromUtf8(utf8, buffer, buffer.Length);
            if (n < 0)
            {
                string words;
                Reason reason = Native.LastError(out words);
                throw TavroPosErrors.Of(reason, words, call ?? "TavroPos_FromUtf8", null);
            }
            Array.Resize(ref buffer, n + 1);
            buffer[n] = 0;
            return buffer;
        }

        internal static string FromLibrary(IntPtr p)
        {
            if (p == IntPtr.Zero) return "";
            int n = 0;
            while (Marshal.ReadByte(p, n) != 0) n++;
            byte[] bytes = new byte[n];
            Marshal.Copy(p, bytes, 0, n);
            return Encoding.UTF8.GetString(bytes);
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
