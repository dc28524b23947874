/* SPDX-License-Identifier: MIT */
// A job number as the printer sees it: four characters 20-7E, base 95 from 0x20, most significant first, and
// the printer's reply once the job printed (37 22 d1 d2 d3 d4 00).
#pragma once

#include <cstdint>
#include <vector>

namespace jobids {

inline std::vector<uint8_t> chars(uint32_t job) {
  std::vector<uint8_t> c(4);
  uint32_t rest = job % (95u * 95u * 95u * 95u);
  for (int i = 3; i >= 0; --i) {
    c[static_cast<size_t>(i)] = static_cast<uint8_t>(0x20 + rest % 95);
    rest /= 95;
  }
  return c;
}

inline std::vector<uint8_t> reply(uint32_t job) {
  std::vector<uint8_t> r = {0x37, 0x22};
  const std::vector<uint8_t> c = chars(job);
  r.insert(r.end(), c.begin(), c.end());
  r.push_back(0x00);
  return r;
}

}  // namespace jobids
