/* SPDX-License-Identifier: MIT */
// The command line of tavropos-sim.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "io/Faults.h"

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
  bool strict = false;     // exit status 3 when any receipt had a diagnostic
  bool raw = false;        // keep each receipt's bytes as receipt-NNNN.bin
  bool web = true;         // the control API and the page
  std::string webAddress;  // empty: the TCP endpoint's address
  uint16_t webPort = 9180;
  std::vector<Fault> faults;      // --fault, set at start
  int idleTimeoutMs = 10000;      // 0: an idle TCP client is never dropped
  bool resetOnConnect = false;    // each TCP client finds the printer reset (as POST /api/reset)
  uint64_t maxReceipts = 10000;   // receipts of this run kept in the folder
  uint64_t maxDisk = 1ull << 30;  // bytes of them
  // While not ready: hold what comes in a receive buffer of so many bytes (false: drop it).
  bool holdWhileNotReady = true;
  uint64_t receiveBuffer = 64 << 10;
  double speedMmPerS = 0;  // 0: printing takes no time
};

// What the command line asks for: a run, the help or the version text, or nothing (the reason in `error`;
// for an unknown option the program shows the usage after it).
enum class Parsed : uint8_t { Run, Help, Version, Refused, UnknownOption };
// Fills `o` from argv.
Parsed parseOptions(int argc, char** argv, Options& o, std::string& error);
std::string usage();
std::string versionText();
// Exit status at shutdown with --strict when a receipt had a diagnostic.
constexpr int kStrictFailure = 3;

}  // namespace tavrosim
