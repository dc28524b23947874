// SPDX-License-Identifier: MIT
// TAVROPOS_LIBRARY: the library a program names by its path, loaded before the first call into it, so that
// DllImport("TavroPos") binds to that one. The system loader takes a library already loaded for its name: Windows
// by its file name (TavroPos.dll), glibc by its soname (libTavroPos.so.1, the name TavroPos.Net.dll.config maps
// TavroPos to).
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace TavroPos
{
    static class LibraryPath
    {
        const int RtldNow = 2, RtldGlobal = 0x100;
        static readonly object gate = new object();
        static bool tried;
        static string failure;  // "path (what went wrong)", or null

        [DllImport("libdl.so.2", EntryPoint = "dlopen")]
        static extern IntPtr DlOpen(string file, int mode);
        [DllImport("libdl.so.2", EntryPoint = "dlerror")]
        static extern IntPtr DlError();
        [DllImport("kernel32", EntryPoint = "LoadLibraryW", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibrary(string path);

        /// <summary>Loads the library TAVROPOS_LIBRARY names, once; throws TavroPosLibraryException when it is set
        /// and the library cannot be loaded from there (then no other place is tried, as in the other bindings).
        /// </summary>
        internal static void Ensure()
        {
            lock (gate)
            {
                if (!tried) failure = Load(Environment.GetEnvironmentVariable("TAVROPOS_LIBRARY"));
                tried = true;
            }
            if (failure != null) throw new TavroPosLibraryException(failure);
        }

        static string Load(string path)
        {
            if (string.IsNullOrEmpty(path)) return null;
            if (!File.Exists(path)) return path + " (missing)";
            if (Environment.OSVersion.Platform == PlatformID.Win32NT)
                return LoadLibrary(path) != IntPtr.Zero ? null
                                                        : path + " (Windows error " + Marshal.GetLastWin32Error() + ")";
            if (DlOpen(path, RtldNow | RtldGlobal) != IntPtr.Zero) return null;
            return path + " (" + Marshal.PtrToStringAnsi(DlError()) + ")";
        }
    }
}
