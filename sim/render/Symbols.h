/* SPDX-License-Identifier: MIT */
// zint wrapped once: a symbol of the paper model to its dots. All symbology knowledge of the drawing
// side lives here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Paper.h"

namespace tavrosim {

struct SymbolDots {
  int width = 0;             // dots
  int height = 0;            // dots of the bars or modules (without human-readable text)
  std::vector<uint8_t> ink;  // 1 where the symbol is black, width × height
  std::string hri;           // the human-readable text the printer prints with a linear symbol
  std::string error;         // empty when drawn
  std::string remark;        // something the encoder changed (e.g. a size that could not hold the data)
};

// Draws `s`; `maxWidth` is the print area: a symbol that cannot be made to fit is refused.
SymbolDots drawSymbol(const Symbol& s, int maxWidth);

}  // namespace tavrosim
