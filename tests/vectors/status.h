// SPDX-License-Identifier: MIT
// Reader for the status reply table in status.txt, shared by the native tests and the Windows test program.
// Header-only, standard C++ only.
//
// Line format (blank lines and lines starting with # are skipped):
//   EXPORT FAMILY[,FAMILY...] : REQUEST : REPLY => RESULT
// EXPORT is _Le_Status or _Le_Status_Gaveta; each FAMILY (a family code) makes one case. REQUEST is the hex bytes
// the export must send, REPLY the hex bytes the printer answers with, RESULT what the export returns.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "vector_file.h"

namespace statusvectors {

struct Case {
  int line = 0;
  bool drawer = false;  // _Le_Status_Gaveta instead of _Le_Status
  int32_t familyCode = 0;
  std::vector<uint8_t> request;
  std::vector<uint8_t> reply;
  int32_t result = 0;

  std::string describe() const {
    std::ostringstream out;
    out << "status.txt:" << line << " " << (drawer ? "_Le_Status_Gaveta" : "_Le_Status") << " family " << familyCode
        << " reply";
    for (uint8_t b : reply) out << ' ' << "0123456789ABCDEF"[b >> 4] << "0123456789ABCDEF"[b & 15];
    return out.str();
  }
};

inline std::vector<uint8_t> hexBytes(const std::string& text) {
  std::istringstream in(text);
  std::vector<uint8_t> out;
  std::string token;
  while (in >> token) out.push_back(static_cast<uint8_t>(std::strtol(token.c_str(), nullptr, 16)));
  return out;
}

inline std::vector<Case> load(const std::string& path) {
  std::vector<Case> out;
  vectorfile::forEachCase(path, [&](const std::string& line, int lineNo) {
    const size_t c1 = line.find(':');
    const size_t c2 = line.find(':', c1 + 1);
    const size_t arrow = line.find("=>", c2);
    if (c1 == std::string::npos || c2 == std::string::npos || arrow == std::string::npos)
      throw std::runtime_error("status.txt line " + std::to_string(lineNo) + " is malformed");
    std::istringstream head(line.substr(0, c1));
    std::string exportName, families;
    head >> exportName >> families;
    if (exportName != "_Le_Status" && exportName != "_Le_Status_Gaveta")
      throw std::runtime_error("status.txt line " + std::to_string(lineNo) + ": unknown export " + exportName);
    Case c;
    c.line = lineNo;
    c.drawer = exportName == "_Le_Status_Gaveta";
    c.request = hexBytes(line.substr(c1 + 1, c2 - c1 - 1));
    c.reply = hexBytes(line.substr(c2 + 1, arrow - c2 - 1));
    c.result = static_cast<int32_t>(std::strtol(line.c_str() + arrow + 2, nullptr, 10));
    std::istringstream codes(families);
    std::string code;
    while (std::getline(codes, code, ',')) {
      c.familyCode = static_cast<int32_t>(std::strtol(code.c_str(), nullptr, 10));
      out.push_back(c);
    }
  });
  return out;
}

}  // namespace statusvectors
