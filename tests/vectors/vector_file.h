/* SPDX-License-Identifier: MIT */
// The lines of a vectors file (wire.txt, status.txt) that hold a case: blank lines and # comments passed over,
// a Windows line end taken off, each line given with its number for the messages.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>

namespace vectorfile {

template <typename Each>
void forEachCase(const std::string& path, Each each) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    each(line, lineNo);
  }
}

}  // namespace vectorfile
