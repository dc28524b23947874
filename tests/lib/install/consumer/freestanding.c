// SPDX-License-Identifier: MIT
/* A C program of the Visual C++ ABI that needs no C run-time: clang builds it for *-windows-msvc and lld-link
 * links it against TavroPos.lib alone, as link.exe would (with /SAFESEH on x86). Its exit status is 0 when the
 * DLL's exports answer. */
#include <TavroPos.h>

int mainCRTStartup(void) {
  const char* version = _Le_VersaoDLL();
  return version != 0 && version[0] != '\0' && _strlen1("abc") == 3 ? 0 : 1;
}
