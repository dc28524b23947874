// SPDX-License-Identifier: MIT
/* A plain C program built against an installed TavroPos. */
#include <TavroPos.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const char* version = _Le_VersaoDLL();
  printf("TavroPos %s\n", version);
  /* No connection is open: a print call must report that nothing was delivered. */
  if (_AcionaGuilhotina() != 0) return 2;
  /* The installed version header and the library agree. */
  return strcmp(version, TAVROPOS_VERSION_TEXT) == 0 && _strlen1("abc") == 3 ? 0 : 1;
}
