// SPDX-License-Identifier: MIT
// The linear barcode systems the command line names, and what each takes as data: checked before anything is
// sent, since a printer given data its system cannot show prints nothing and says nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavropos::cli {

struct BarcodeSystem {
  const char* name;                             // as shown
  const char* key;                              // upper case, no hyphen
  int32_t code;                                 // the library's TAVROPOS_BARCODE_* code
  std::string (*check)(std::string_view data);  // what is wrong with the data, or nothing
};

// The system `name` names (any case, with or without its hyphen); a UsageError listing them otherwise.
const BarcodeSystem& findSystem(const std::string& name);
// The list of systems, as the help shows it.
std::string systemList();
// What is wrong with `data` for `system` (its characters, length, check digit), or nothing.
std::string barcodeProblem(const BarcodeSystem& system, std::string_view data);

}  // namespace tavropos::cli
