// The command line of tavropos-sim.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrosim {

struct Options {
  bool headless = false;
  std::string outDir = "receipts";
  bool tcp = true;
  std::string address = "127.0.0.1";
  uint16_t port = 9100;
  bool serial = true;
  std::string serialLink;
  int width = 576;
  std::vector<std::pair<int, std::string>> logos;
  bool offline = false;
  bool coverOpen = false;
  bool paperNearEnd = false;
  bool paperOut = false;
  bool drawerOpen = false;
  bool quiet = false;
};

// Fills `o` from argv. Returns false with a message in `error` (or the help text, with `help` set).
bool parseOptions(int argc, char** argv, Options& o, std::string& error, bool& help);
std::string usage();

}  // namespace tavrosim
