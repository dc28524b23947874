/* SPDX-License-Identifier: MIT */
// How a receipt is named: its number in four digits at least ("0007"), and the stem of its files
// ("receipt-0007", to which .png, .txt and .bin are added). The folder, the log and the control API all
// name receipts through these.
#pragma once

#include <cstdio>
#include <string>

namespace tavrosim {

inline std::string receiptNumber(int number) {
  char s[16];
  std::snprintf(s, sizeof s, "%04d", number);
  return s;
}

inline std::string receiptStem(int number) { return "receipt-" + receiptNumber(number); }

}  // namespace tavrosim
