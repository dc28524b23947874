// SPDX-License-Identifier: MIT
// A service process for the journal's crash test: one printer, the journal given, run until it is killed.
// Usage: serve_journal_child JOURNAL TARGET
#include <unistd.h>

#include <cstdio>

#include "Service.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  tavroserve::Config config;
  config.journal = argv[1];
  config.printers["till"] = {argv[2], 1};
  std::string error;
  auto service = tavroserve::Service::open(config, error);
  if (!service) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  service->start();
  for (;;) ::pause();
}
