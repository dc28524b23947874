// SPDX-License-Identifier: MIT
// The DLL's load entry. Loading and unloading need no work: the connection state starts zeroed and the socket
// library is started only when a TCP link is opened.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
