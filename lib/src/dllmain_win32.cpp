// SPDX-License-Identifier: MIT
// The DLL's load entry: the trace's sink is opened as the DLL is loaded (TAVROPOS_TRACE is read then, once). The
// connection state starts zeroed and the socket library is started only when a TCP link is opened.
#include <windows.h>

#include "trace.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) tavropos::trace::openAtLoad();
  return TRUE;
}
