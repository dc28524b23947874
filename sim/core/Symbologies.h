/* SPDX-License-Identifier: MIT */
// Every barcode system the printer reads, one row each: its name, its GS k codes (function A and B)
// and the data it takes. The interpreter, the renderer and the support list read this table; the
// encoder's number for each system is the renderer's business (render/Symbols.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "Paper.h"

namespace tavrosim {

inline constexpr uint8_t kNoCode = 0xFF;

struct SymbologyRow {
  Symbology type;
  const char* name;       // as the transcript shows it
  uint8_t functionA;      // GS k m with data until NUL, kNoCode if none
  uint8_t functionB;      // GS k m n with a length, kNoCode if none
  const char* selection;  // how the host selects it, as the support list shows it
  const char* data;       // what data it takes
};

std::span<const SymbologyRow> symbologies();
const SymbologyRow& symbologyRow(Symbology s);
// The DataMatrix sizes (rows, columns), square then rectangular, in the encoder's size-index order.
std::span<const std::pair<int, int>> dataMatrixSizes();
// The system of GS k m (function A or B); nothing for an unknown m.
std::optional<Symbology> linearSystem(uint8_t m);

}  // namespace tavrosim
