/* SPDX-License-Identifier: MIT */
// Small readers of command parameters, shared by the interpreter's families.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Commands.h"
#include "Transcript.h"

namespace tavrosim {

// The index of `n` in `values`, -1 when it is none of them.
constexpr int oneOf(uint8_t n, std::initializer_list<uint8_t> values) {
  int i = 0;
  for (uint8_t v : values) {
    if (v == n) return i;
    ++i;
  }
  return -1;
}

inline uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// "ESC a", "GS ( k" style name of a head's first two bytes (a code outside 21-7E in hex).
inline std::string commandName(const uint8_t* h, size_t n) {
  std::string s = introducerName(h[0]);
  if (n > 1) {
    s += ' ';
    if (h[1] > 0x20 && h[1] < 0x7F)
      s += static_cast<char>(h[1]);
    else
      s += hexByte(h[1]);
  }
  return s;
}

}  // namespace tavrosim
