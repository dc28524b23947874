/* SPDX-License-Identifier: MIT */
// The service's configuration file: its fixed keys, their defaults and the checks that refuse a bad one with the
// field named.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Json.h"

namespace tavroserve {

struct PrinterConfig {
  std::string target;  // as TavroPos_Open() takes it
  int32_t model = 1;   // a TAVROPOS_FAMILY_* code
};

// An allowed web origin or a raw port, with its queue priority (higher is served first; 0 by default).
struct OriginConfig {
  int priority = 0;
};
struct PortConfig {
  std::string printer;
  int priority = 0;
};

struct Config {
  // Where the service listens when the file does not say: loopback, so nothing beyond the machine reaches it.
  std::string listenAddress = "127.0.0.1";  // dotted IPv4
  uint16_t listenPort = 9190;
  bool listenLoopback = true;  // within 127.0.0.0/8
  std::string journal;         // the SQLite file
  std::map<std::string, PrinterConfig> printers;
  std::map<std::string, OriginConfig> origins;  // "scheme://host[:port]"
  std::map<std::string, std::string> tokens;    // terminal name -> its token
  std::map<uint16_t, PortConfig> ports;
};

// Reads a configuration from its JSON text; nothing, with the field and the reason in `why`, when it is refused.
std::optional<Config> parseConfig(std::string_view text, Refusal& why);

// Reads the configuration file at `path` (at most 1 MiB).
std::optional<Config> loadConfig(const std::string& path, Refusal& why);

}  // namespace tavroserve
