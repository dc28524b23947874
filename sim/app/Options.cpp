// SPDX-License-Identifier: MIT
#include "Options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

namespace tavrosim {

// Turns the command line into an Options value by way of two tables: switches that take no value,
// and options whose value a small function checks and stores. parseOptions reads argv from left to
// right, looks each word up in the switches and then in the valued options, and stops at the first
// one it refuses. Entries write straight into the caller's Options, so a refused command line
// leaves the earlier settings in place. The usage text is written out apart from the tables, so a
// change to an option must be made there too.
std::string usage() {
  return R"(Usage: tavropos-sim [options]
       tavropos-sim compare [--update] EXPECTED ACTUAL   (receipts against golden ones; compare --help)
A virtual ESC/POS receipt printer: TCP port 9100 and a serial pseudo-terminal.

  --headless            no window (for tests and servers)
  --out DIR             where receipt-NNNN.png and .txt go (default ./receipts)
  --listen ADDR:PORT    TCP endpoint (default 127.0.0.1:9100)
  --no-tcp              no TCP endpoint
  --serial-link PATH    symlink PATH to the pseudo-terminal
  --no-serial           no pseudo-terminal
  --width DOTS          576 (80 mm roll, default) or 384 (58 mm)
  --logo N=FILE.png     store FILE.png as logo N (1-255); 1-5 are built in
  --offline --cover-open --paper-near-end --paper-out --drawer-open
                        the printer's state at start
  --quiet               no log lines, only the endpoint lines
  --strict              exit status 3 at shutdown when any receipt had a diagnostic
  --raw                 keep each receipt's bytes as receipt-NNNN.bin beside it
  --web ADDR:PORT       the control API and the receipt page (default: the TCP address, port 9180;
                        an IPv6 address in brackets, e.g. [::1]:9180)
  --no-web              no control API, no page
  --reset-on-connect    each TCP client finds the printer reset: no faults, ready, no receipts listed
  --fault FAULT         a fault set at start, e.g. stall:afterBytes=100,ms=2000 (repeatable; see README)
  --idle-timeout S      drop a TCP client idle for S seconds while another waits (default 10; 0 never)
  --max-receipts N      keep at most N receipts of this run, removing the oldest (default 10000)
  --max-disk SIZE       and at most SIZE bytes of them (K, M, G: binary multiples; default 1G)
  --buffer SIZE         receive buffer that holds what comes while not ready (default 64K)
  --when-not-ready WHAT hold (default: keep it in the buffer, print it when ready) or discard
  --speed MM_PER_S      printing takes time: MM_PER_S mm of paper a second (default: instant)
  --version
  --help
)";
}

std::string versionText() { return "tavropos-sim " TAVROPOS_SIM_VERSION "\n"; }

namespace {

// ADDR:PORT, split at the last colon; false when there is no colon or the port is not 1 to 65535.
bool addressAndPort(const std::string& v, std::string& address, uint16_t& port) {
  // The last colon is the one before the port even when the address has its own: [::1]:9180 gives
  // [::1] and 9180. Without a colon, -1 fails the range check and the outputs stay untouched.
  const auto colon = v.rfind(':');
  const long n = colon == std::string::npos ? -1 : std::strtol(v.c_str() + colon + 1, nullptr, 10);
  if (n < 1 || n > 65535) return false;
  address = v.substr(0, colon);
  port = static_cast<uint16_t>(n);
  return true;
}

// Each option that takes a value, with what it does with it; false with the reason in `error`.
struct ValueOption {
  const char* name;
  // A plain function pointer, so the lambdas in the table capture nothing and reach the settings
  // through `o`. One that returns false has to fill `error`, which parseOptions passes on.
  bool (*take)(Options& o, const std::string& v, std::string& error);
};

// Writes `out` only on success. With `count` set a unit is refused, as a number of receipts has
// none. 4K has shift 10 and gives 4 << 10 = 4096.
bool sizeOption(const std::string& v, bool count, uint64_t& out) {
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
  const std::string unit = end;
  const int shift = unit.empty() ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
  // The first character has to be a digit because strtoull would accept a minus sign and turn -1
  // into a huge value. The limit of 2^40 is shifted down rather than n up, so the test can't
  // overflow: with G it is 1024, so 1024G passes and 1025G doesn't. A number too big for strtoull
  // comes back as its maximum and fails too.
  if (v.empty() || v[0] < '0' || v[0] > '9' || n == 0 || shift < 0 || (count && shift > 0) ||
      n > ((1ull << 40) >> std::max(shift, 0)))
    return false;
  out = static_cast<uint64_t>(n) << shift;
  return true;
}

const ValueOption kValueOptions[] = {
    {"--out", [](Options& o, const std::string& v, std::string&) { return o.outDir = v, true; }},
    {"--listen",
     [](Options& o, const std::string& v, std::string& error) {
       if (addressAndPort(v, o.address, o.port)) return true;
       error = "--listen wants ADDR:PORT, e.g. 127.0.0.1:9100";
       return false;
     }},
    {"--web",
     [](Options& o, const std::string& v, std::string& error) {
       // A dotted IPv4 address, or an IPv6 one in brackets ([::1]:9180).
       in_addr ip{};
       in6_addr ip6{};
       bool good = addressAndPort(v, o.webAddress, o.webPort);
       // The brackets come off before inet_pton, which doesn't accept them, and webAddress keeps
       // the bare form: [::1] becomes ::1. Without brackets the address is tried as IPv4 only, so
       // ::1:9180 is refused.
       if (good && o.webAddress.size() > 2 && o.webAddress.front() == '[' && o.webAddress.back() == ']') {
         o.webAddress = o.webAddress.substr(1, o.webAddress.size() - 2);
         good = ::inet_pton(AF_INET6, o.webAddress.c_str(), &ip6) == 1;
       } else {
         good = good && ::inet_pton(AF_INET, o.webAddress.c_str(), &ip) == 1;
       }
       if (good) return true;
       error = "--web wants an IPv4 address or an IPv6 one in brackets, and a port: 127.0.0.1:9180, [::1]:9180";
       return false;
     }},
    {"--fault",
     [](Options& o, const std::string& v, std::string& error) {
       if (o.faults.size() >= kMaxFaults) {
         error = "--fault: at most " + std::to_string(kMaxFaults) + " faults are set at a time";
         return false;
       }
       Fault f;
       if (!parseFault(v, f, error)) {
         error = "--fault " + v + ": " + error;
         return false;
       }
       o.faults.push_back(f);
       return true;
     }},
    {"--idle-timeout",
     [](Options& o, const std::string& v, std::string& error) {
       char* end = nullptr;
       const double seconds = std::strtod(v.c_str(), &end);
       // Refuses text without a number, anything after the number, and values out of range.
       // Written as !(seconds >= 0), the test also catches NaN, which strtod accepts.
       if (end == v.c_str() || *end || !(seconds >= 0) || seconds > 86400) {
         error = "--idle-timeout wants seconds from 0 to 86400, e.g. 10 or 0.5";
         return false;
       }
       // Adding 0.5 rounds to the nearest millisecond, since the cast drops the fraction: 0.0126 s
       // becomes 12.6, then 13.1, then 13. The largest result, 86400000, fits an int.
       o.idleTimeoutMs = static_cast<int>(seconds * 1000 + 0.5);
       return true;
     }},
    {"--serial-link", [](Options& o, const std::string& v, std::string&) { return o.serialLink = v, true; }},
    {"--width",
     [](Options& o, const std::string& v, std::string& error) {
       o.width = std::atoi(v.c_str());
       if (o.width == 576 || o.width == 384) return true;
       error = "--width is 576 or 384";
       return false;
     }},
    {"--logo",
     [](Options& o, const std::string& v, std::string& error) {
       const auto eq = v.find('=');
       const int n = eq == std::string::npos ? 0 : std::atoi(v.substr(0, eq).c_str());
       // A missing = makes n 0, so the condition ends before eq + 1 could wrap around from npos.
       // The last test refuses an empty file name, as in 3=.
       if (n < 1 || n > 255 || eq + 1 >= v.size()) {
         error = "--logo wants N=FILE.png with N from 1 to 255";
         return false;
       }
       o.logos.emplace_back(n, v.substr(eq + 1));
       return true;
     }},
    {"--max-receipts",
     [](Options& o, const std::string& v, std::string& error) {
       if (sizeOption(v, true, o.maxReceipts)) return true;
       error = "--max-receipts wants a number of receipts from 1";
       return false;
     }},
    {"--buffer",
     [](Options& o, const std::string& v, std::string& error) {
       // sizeOption alone would allow up to 1024G. The narrower range is tested after it, because
       // receiveBuffer holds the new size only once it has returned true.
       if (sizeOption(v, false, o.receiveBuffer) && o.receiveBuffer >= 16 && o.receiveBuffer <= (64u << 20))
         return true;
       error = "--buffer wants a size from 16 bytes to 64M, such as 4K";
       return false;
     }},
    {"--when-not-ready",
     [](Options& o, const std::string& v, std::string& error) {
       if (v != "hold" && v != "discard") {
         error = "--when-not-ready is hold or discard";
         return false;
       }
       o.holdWhileNotReady = v == "hold";
       return true;
     }},
    {"--speed",
     [](Options& o, const std::string& v, std::string& error) {
       char* end = nullptr;
       const double speed = std::strtod(v.c_str(), &end);
       // 0, which means instant in Options, is below the range: for printing without delay the
       // option is left out.
       if (end == v.c_str() || *end || !(speed >= 1) || speed > 10000) {
         error = "--speed wants millimetres a second from 1 to 10000, e.g. 150";
         return false;
       }
       o.speedMmPerS = speed;
       return true;
     }},
    {"--max-disk",
     [](Options& o, const std::string& v, std::string& error) {
       if (sizeOption(v, false, o.maxDisk)) return true;
       error = "--max-disk wants a size such as 500M or 2G";
       return false;
     }},
};

// The options that take no value, and the switch each sets.
struct FlagOption {
  const char* name;
  bool Options::*member;
  bool value;
};
constexpr FlagOption kFlagOptions[] = {
    {"--headless", &Options::headless, true},
    {"--no-tcp", &Options::tcp, false},
    {"--no-serial", &Options::serial, false},
    {"--no-web", &Options::web, false},
    {"--reset-on-connect", &Options::resetOnConnect, true},
    {"--offline", &Options::offline, true},
    {"--cover-open", &Options::coverOpen, true},
    {"--paper-near-end", &Options::paperNearEnd, true},
    {"--paper-out", &Options::paperOut, true},
    {"--drawer-open", &Options::drawerOpen, true},
    {"--quiet", &Options::quiet, true},
    {"--strict", &Options::strict, true},
    {"--raw", &Options::raw, true},
};

}  // namespace

// `o` should hold the defaults on entry, since only what the command line names is written. Of a
// repeated option the last value stands, but --logo and --fault add up.
Parsed parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Ends the parsing at once: options after it aren't checked, but a bad one before it has
    // already been refused.
    if (a == "--version") return Parsed::Version;
    if (a == "--help" || a == "-h") return Parsed::Help;
    const auto flag = std::find_if(std::begin(kFlagOptions), std::end(kFlagOptions),
                                   [&](const FlagOption& f) { return a == f.name; });
    if (flag != std::end(kFlagOptions)) {
      o.*(flag->member) = flag->value;
      continue;
    }
    const auto valued = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                     [&](const ValueOption& v) { return a == v.name; });
    if (valued == std::end(kValueOptions)) {
      error = "unknown option " + a;
      return Parsed::UnknownOption;
    }
    if (i + 1 >= argc) {
      error = a + " needs a value";
      return Parsed::Refused;
    }
    // ++i keeps the loop from reading the value as an option. The next word is taken even if it
    // begins with dashes.
    if (!valued->take(o, argv[++i], error)) return Parsed::Refused;
  }
  // Tested after the loop, since the two switches may come in any order with others between them.
  if (!o.tcp && !o.serial) {
    error = "--no-tcp and --no-serial together leave no way in";
    return Parsed::Refused;
  }
  return Parsed::Run;
}

}  // namespace tavrosim
