/* SPDX-License-Identifier: MIT */
// Command bytes written as numbers and characters in a test: B({0x1B, '@'}) is ESC @.
#pragma once

#include <initializer_list>
#include <string>

namespace tavrotest {

inline std::string B(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

}  // namespace tavrotest
