// SPDX-License-Identifier: MIT
// Tests of the C# binding, run by the project's test suite: Tests.exe HEADER ADDRESS, with a virtual printer
// listening on ADDRESS:9100.
//   - TavroPos.Native declares the 28 exports of the header, each by its exact name with the header's number
//     of arguments, cdecl, and a string overload beside each export that takes text;
//   - Windows1252 encodes as the library expects, "?" for what the code page lacks;
//   - over a live connection a good call gives 1, a refused one 0 from Native and TavroPosException from Printer.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;
using TavroPos;

static class Tests
{
    static int failures;

    static void Expect(bool ok, string what)
    {
        if (ok) return;
        failures++;
        Console.Error.WriteLine("FAIL: " + what);
    }

    static void ExpectEqual<T>(T want, T got, string what)
    {
        Expect(EqualityComparer<T>.Default.Equals(want, got), what + ": want " + want + ", got " + got);
    }

    // name → number of arguments of every prototype in the header; comments and preprocessor lines are skipped.
    static Dictionary<string, int> HeaderExports(string path)
    {
        string text = File.ReadAllText(path);
        text = Regex.Replace(text, @"/\*.*?\*/", " ", RegexOptions.Singleline);
        text = Regex.Replace(text, @"//[^\n]*", " ");
        text = Regex.Replace(text, @"^[ \t]*#([^\n]*\\\r?\n)*[^\n]*", " ", RegexOptions.Multiline);
        var exports = new Dictionary<string, int>();
        foreach (Match m in Regex.Matches(text, @"\b(_[A-Za-z][A-Za-z0-9_]*)\s*\(([^()]*)\)\s*;"))
        {
            string args = m.Groups[2].Value.Trim();
            exports[m.Groups[1].Value] = args == "" || args == "void" ? 0 : args.Split(',').Length;
        }
        return exports;
    }

    static void Declarations(string header)
    {
        var want = HeaderExports(header);
        ExpectEqual(28, want.Count, "exports found in " + header);
        var got = new Dictionary<string, MethodInfo>();
        foreach (var m in typeof(Native).GetMethods(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static))
        {
            var import = (DllImportAttribute)Attribute.GetCustomAttribute(m, typeof(DllImportAttribute));
            if (import == null) continue;
            string entry = import.EntryPoint ?? m.Name;
            Expect(!got.ContainsKey(entry), entry + " declared twice");
            got[entry] = m;
            ExpectEqual("TavroPos", import.Value, entry + ": library name");
            ExpectEqual(CallingConvention.Cdecl, import.CallingConvention, entry + ": calling convention");
            // Results are int, but for the two pointers.
            Type result = entry == "_concat" || entry == "_Le_VersaoDLL" ? typeof(IntPtr) : typeof(int);
            ExpectEqual(result, m.ReturnType, entry + ": result type");
            // Every import but the version's (whose public form returns a string) is public under its own name.
            if (entry != "_Le_VersaoDLL")
            {
                Expect(m.IsPublic && m.Name == entry, entry + ": public under its own name (is " + m.Name + ")");
                foreach (var p in m.GetParameters())
                    Expect(p.ParameterType == typeof(int) || p.ParameterType == typeof(uint) ||
                               p.ParameterType == typeof(byte[]) || p.ParameterType == typeof(int[]),
                           entry + ": argument " + p.Name + " is " + p.ParameterType);
            }
        }
        foreach (var e in want)
        {
            MethodInfo m;
            if (!got.TryGetValue(e.Key, out m))
            {
                Expect(false, e.Key + " is in the header but not in TavroPos.Native");
                continue;
            }
            ExpectEqual(e.Value, m.GetParameters().Length, e.Key + ": number of arguments");
            // A text export has a string overload with the same arguments.
            var parameters = m.GetParameters();
            if (parameters.Any(p => p.ParameterType == typeof(byte[])) && e.Key != "_concat")
            {
                var types = parameters.Select(p => p.ParameterType == typeof(byte[]) ? typeof(string) : p.ParameterType)
                                .ToArray();
                Expect(typeof(Native).GetMethod(e.Key, types) != null, e.Key + ": no string overload");
            }
        }
        foreach (var name in got.Keys)
            Expect(want.ContainsKey(name), name + " is declared but not in the header");
        // On Windows an assembly TavroPos.dll would stand in the native TavroPos.dll's place.
        Expect(typeof(Native).Assembly.GetName().Name != Native.LibraryName,
               "the assembly is not named " + Native.LibraryName);
        var version = typeof(Native).GetMethod("_Le_VersaoDLL", Type.EmptyTypes);
        Expect(version != null && version.ReturnType == typeof(string), "_Le_VersaoDLL() returns a string");
    }

    // The Status and DrawerStatus values are the header's TAVROPOS_STATUS_ and TAVROPOS_DRAWER_ codes.
    static void StatusCodes(string header)
    {
        string text = File.ReadAllText(header);
        foreach (var pair in new[] { Tuple.Create(typeof(Status), "STATUS"), Tuple.Create(typeof(DrawerStatus), "DRAWER") })
        {
            var defines = new Dictionary<string, int>();
            foreach (Match m in Regex.Matches(text, @"#define\s+TAVROPOS_" + pair.Item2 + @"_([A-Z_]+)\s+(\d+)"))
                defines[m.Groups[1].Value] = int.Parse(m.Groups[2].Value);
            Expect(defines.Count > 0, "TAVROPOS_" + pair.Item2 + "_ codes in the header");
            foreach (string name in Enum.GetNames(pair.Item1))
            {
                string suffix = name == "NoStatus" ? "NONE" : Regex.Replace(name, "([a-z])([A-Z])", "$1_$2").ToUpperInvariant();
                int value = (int)Enum.Parse(pair.Item1, name);
                int want;
                Expect(defines.TryGetValue(suffix, out want) && want == value,
                       pair.Item1.Name + "." + name + " = " + value + " is TAVROPOS_" + pair.Item2 + "_" + suffix);
            }
        }
    }

    static string Hex(byte[] b)
    {
        return b == null ? "null" : BitConverter.ToString(b);
    }

    static void Encoding()
    {
        var cases = new[] {
            new { Text = "Impressão ÁÉÍ", Bytes = new byte[] { 0x49, 0x6D, 0x70, 0x72, 0x65, 0x73, 0x73, 0xE3, 0x6F, 0x20,
                                                              0xC1, 0xC9, 0xCD, 0 } },
            new { Text = "— € ‚ Ÿ ž", Bytes = new byte[] { 0x97, 0x20, 0x80, 0x20, 0x82, 0x20, 0x9F, 0x20, 0x9E, 0 } },
            // no Windows-1252 byte: a C1 control without a character there, Cyrillic, CJK, one astral character
            new { Text = "\u0081Ж中\U0001F600!", Bytes = new byte[] { 0x3F, 0x3F, 0x3F, 0x3F, 0x21, 0 } },
            new { Text = "", Bytes = new byte[] { 0 } },
        };
        foreach (var c in cases)
            ExpectEqual(Hex(c.Bytes), Hex(Windows1252.GetBytes(c.Text)), "Windows1252.GetBytes(\"" + c.Text + "\")");
        Expect(Windows1252.GetBytes(null) == null, "null text stays null");
        ExpectEqual("ção—€", Windows1252.GetString(new byte[] { 0xE7, 0xE3, 0x6F, 0x97, 0x80 }), "GetString");
    }

    static void Calls(string address)
    {
        Expect(Regex.IsMatch(Native._Le_VersaoDLL(), @"^\d+\.\d+\.\d+\.\d+$"), "version text " + Native._Le_VersaoDLL());
        ExpectEqual(5, Native._strlen1("çãõ€—"), "_strlen1 of 5 Windows-1252 bytes");
        var values = new int[3];
        ExpectEqual(3, Native._separa("27,105,10", values), "_separa count");
        ExpectEqual("27,105,10", string.Join(",", values), "_separa values");

        ExpectEqual(1, Native._AbreSocket(address, 1), "_AbreSocket " + address);
        ExpectEqual(1, Native._ImprimeTexto("Texto aceito", 0, 0, 0, 0), "_ImprimeTexto with codes in their tables");
        ExpectEqual(0, Native._ImprimeTexto("Texto recusado", 7, 0, 0, 0), "_ImprimeTexto, alignment 7");
        ExpectEqual(0, Native._ImprimeCodigoBarras(0, 42, 1, 0, 2, "123"), "_ImprimeCodigoBarras, type 42");
        ExpectEqual(0, Native._ImprimeTexto((string)null, 0, 0, 0, 0), "_ImprimeTexto of null");
        ExpectEqual(1, Native._FechaSocket(), "_FechaSocket");

        using (var printer = Printer.OpenSocket(address))
        {
            printer.Text("Texto aceito", Alignment.Center, bold: true);
            try
            {
                printer.QrCode("https://example.com", size: 9);
                Expect(false, "QrCode with size 9 throws");
            }
            catch (TavroPosException e)
            {
                ExpectEqual("_ImprimeQRCODE_M1", e.Call, "the exception names the call");
                Expect(e.Message.StartsWith("_ImprimeQRCODE_M1 failed: ") && e.Message.Contains("refused"),
                       "message: " + e.Message);
            }
            Expect(printer.ReadStatus() == Status.Online, "status Online");
            printer.Cut();
        }
        try
        {
            Printer.OpenSocket("não é um endereço");
            Expect(false, "OpenSocket of a bad address throws");
        }
        catch (TavroPosException e)
        {
            ExpectEqual("_AbreSocket", e.Call, "the open failure names _AbreSocket");
        }
        var closed = Printer.OpenSocket(address);
        closed.Dispose();
        closed.Dispose();
        try
        {
            closed.Cut();
            Expect(false, "Cut on a disposed printer throws");
        }
        catch (TavroPosException e)
        {
            ExpectEqual("_AcionaGuilhotina", e.Call, "call named on a closed printer");
        }
    }

    static int Main(string[] args)
    {
        if (args.Length != 2)
        {
            Console.Error.WriteLine("usage: Tests.exe HEADER ADDRESS");
            return 2;
        }
        Declarations(args[0]);
        StatusCodes(args[0]);
        Encoding();
        try
        {
            Calls(args[1]);
        }
        catch (Exception e)
        {
            Expect(false, "unexpected exception: " + e);
        }
        Console.WriteLine(failures == 0 ? "all C# binding tests passed" : failures + " failure(s)");
        return failures == 0 ? 0 : 1;
    }
}
