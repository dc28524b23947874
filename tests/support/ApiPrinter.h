/* SPDX-License-Identifier: MIT */
// One virtual printer on its own loopback address (port 9100 there, no serial link) and a client of its
// control API on port 9180 of that address.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "SimProcess.h"

namespace tavrotest {

struct ApiPrinter {
  std::string ip;
  SimProcess sim;
  httplib::Client api;
  ApiPrinter(const std::string& address, std::vector<std::string> extra)
      : ip(address),
        sim([&] {
          extra.insert(extra.end(), {"--no-serial", "--listen", address + ":9100"});
          return extra;
        }()),
        api(address, 9180) {}
};

}  // namespace tavrotest
