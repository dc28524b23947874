/* SPDX-License-Identifier: MIT */
// GS k data rules: which bytes each barcode system takes, how a real printer completes them (check
// digits, UPC-E zero suppression, CODE128 code-set escapes), and what a reader decodes from the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Paper.h"
#include "Symbologies.h"

namespace tavrosim {

struct LinearData {
  std::string data;     // encoder input
  std::string content;  // what a reader decodes
};
// Checks `bytes` against the rules of `type`. On failure returns nothing and says why in `why`.
std::optional<LinearData> prepareLinear(Symbology type, std::string_view bytes, std::string& why);

// EAN/UPC check digit over the digits given (without their check digit).
char eanCheckDigit(std::string_view digits);

}  // namespace tavrosim
