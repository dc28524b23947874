// SPDX-License-Identifier: MIT
// The exceptions. Every failure carries the library's reason (Reason, and its words), the C function and the
// target. .NET gives an exception one base type, so the two categories are two classes, each on the base a .NET
// program already catches, and ITavroPosException is the one type that every TavroPos failure has:
//   TavroPosIOException (an IOException): the link or the printer failed;
//   TavroPosArgumentException (an ArgumentException): the call was refused, nothing was sent.
using System;
using System.IO;

namespace TavroPos
{
    public interface ITavroPosException
    {
        /// <summary>The library's reason code.</summary>
        Reason Reason { get; }
        /// <summary>The library's own words for it.</summary>
        string Words { get; }
        /// <summary>The C function that failed.</summary>
        string Call { get; }
        /// <summary>The printer's target as it was given, or null.</summary>
        string Target { get; }
    }

    public class TavroPosIOException : IOException, ITavroPosException
    {
        public Reason Reason { get; private set; }
        public string Words { get; private set; }
        public string Call { get; private set; }
        public string Target { get; private set; }

        public TavroPosIOException(Reason reason, string words, string call, string target)
            : base(TavroPosErrors.Message(words, call, target))
        {
            Reason = reason;
            Words = words;
            Call = call;
            Target = target;
        }
    }

    public class TavroPosArgumentException : ArgumentException, ITavroPosException
    {
        public Reason Reason { get; private set; }
        public string Words { get; private set; }
        public string Call { get; private set; }
        public string Target { get; private set; }
        readonly string message;

        public TavroPosArgumentException(Reason reason, string words, string call, string target,
                                         string parameter = null)
            : base(TavroPosErrors.Message(words, call, target), parameter)
        {
            Reason = reason;
            Words = words;
            Call = call;
            Target = target;
            message = TavroPosErrors.Message(words, call, target);
        }

        // ArgumentException appends " (Parameter 'x')" to its message; the library's words name the argument.
        public override string Message { get { return message; } }
    }

    /// <summary>The library could not be loaded (a DllNotFoundException, as a program already catches it); its
    /// message names the places tried and TAVROPOS_LIBRARY. Reason is Reason.Device.</summary>
    public class TavroPosLibraryException : DllNotFoundException, ITavroPosException
    {
        public Reason Reason { get { return Reason.Device; } }
        public string Words { get; private set; }
        public string Call { get { return "load"; } }
        public string Target { get { return null; } }

        /// <summary>The system loader's search failed (TAVROPOS_LIBRARY unset).</summary>
        public TavroPosLibraryException(DllNotFoundException e)
            : this(SearchedPlaces() + " (" + e.Message + ")", e)
        {
        }

        /// <summary>`tried` names the places tried and what went wrong at each.</summary>
        public TavroPosLibraryException(string tried, Exception inner = null)
            : base(Explain(tried), inner)
        {
            Words = Explain(tried);
        }

        static bool Windows { get { return Environment.OSVersion.Platform == PlatformID.Win32NT; } }

        static string SearchedPlaces()
        {
            return Windows ? "TavroPos.dll beside the program and on PATH"
                           : "libTavroPos.so.1 (the name TavroPos.Net.dll.config maps TavroPos to) beside the " +
                             "program, on LD_LIBRARY_PATH and in /etc/ld.so.cache";
        }

        static string Explain(string tried)
        {
            return "the TavroPos library could not be loaded; tried: " + tried + ". Set TAVROPOS_LIBRARY to the " +
                   "path of " + (Windows ? "TavroPos.dll" : "libTavroPos.so.1");
        }
    }

    public static class TavroPosErrors
    {
        /// <summary>The exception of the reason's category.</summary>
        public static Exception Of(Reason reason, string words, string call, string target)
        {
            if (Native.Category(reason) == "argument") return new TavroPosArgumentException(reason, words, call, target);
            return new TavroPosIOException(reason, words, call, target);
        }

        internal static string Message(string words, string call, string target)
        {
            // The target once: the library's words often name it already.
            string where = target == null || words.Contains(target) ? "" : target + ": ";
            return where + (call ?? "TavroPos") + ": " + words;
        }
    }
}
