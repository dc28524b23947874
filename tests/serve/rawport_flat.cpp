// SPDX-License-Identifier: MIT
// An old program on the library's flat exports, unmodified: it opens a socket to ADDRESS:PORT, prints LINES lines
// "LABEL line i" one call each, DELAY_MS apart, cuts, asks the status and closes. Prints "status N" (N as
// _Le_Status returns it); exit status 1 when a call failed.
// Usage: serve_rawport_flat ADDRESS:PORT LABEL LINES DELAY_MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "TavroPos.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: serve_rawport_flat ADDRESS:PORT LABEL LINES DELAY_MS\n");
    return 2;
  }
  const int lines = std::atoi(argv[3]);
  const auto delay = std::chrono::milliseconds(std::atoi(argv[4]));
  if (_AbreSocket(argv[1], 1) != 1) return 1;
  bool sent = true;
  for (int i = 1; i <= lines; ++i) {
    sent = _ImprimeTexto((std::string(argv[2]) + " line " + std::to_string(i)).c_str(), 0, 0, 0, 0) == 1 && sent;
    std::this_thread::sleep_for(delay);
  }
  sent = _AcionaGuilhotina() == 1 && sent;
  std::printf("status %d\n", _Le_Status());
  _FechaSocket();
  return sent ? 0 : 1;
}
