// SPDX-License-Identifier: MIT
#include "Symbologies.h"

namespace tavrosim {

// Holds the fixed tables of barcode systems and DataMatrix sizes and the lookups over them. The
// system table is reached in two ways: symbologyRow indexes it by the enum value, and linearSystem
// searches it by GS k code. Rows must therefore stand in the order of the Symbology enumerators,
// one for each, or names and codes would be attached to the wrong system. Both tables are static,
// so the spans, references and names handed out stay valid while the program runs.
std::span<const SymbologyRow> symbologies() {
  // clang-format off
  static constexpr SymbologyRow kRows[] = {
    {Symbology::UpcA, "UPC-A", 0, 65, "GS k 0 / 65", "11-12 digits (a given check digit must be right)"},
    {Symbology::UpcE, "UPC-E", 1, 66, "GS k 1 / 66", "6-8 UPC-E digits or 11-12 UPC-A digits with a zero-suppressed form"},
    {Symbology::Ean13, "EAN-13", 2, 67, "GS k 2 / 67", "12-13 digits"},
    {Symbology::Ean8, "EAN-8", 3, 68, "GS k 3 / 68", "7-8 digits"},
    {Symbology::Code39, "CODE39", 4, 69, "GS k 4 / 69", "0-9 A-Z space $ % + - . / (surrounding `*` dropped)"},
    {Symbology::Itf, "ITF", 5, 70, "GS k 5 / 70", "an even number of digits"},
    {Symbology::Codabar, "CODABAR", 6, 71, "GS k 6 / 71", "A-D start and stop around 0-9 $ + - . / :"},
    {Symbology::Code93, "CODE93", kNoCode, 72, "GS k 72", "bytes 00-7F"},
    {Symbology::Code128, "CODE128", kNoCode, 73, "GS k 73", "must begin with `{A`, `{B` or `{C`; takes `{S`, `{1` (FNC1) and `{{`; in set C each byte 0-99 is a digit pair"},
    {Symbology::Gs1_128, "GS1-128", kNoCode, 74, "GS k 74", "as CODE128, may begin without a code-set selection; `(AI)` text, or AIs read from the digits (FNC1 `{1` after each variable-length field)"},
    {Symbology::DataBarOmni, "GS1 DataBar", kNoCode, 75, "GS k 75", "13 digits of the GTIN (AI 01 implied), a 14th check digit optional"},
    {Symbology::DataBarTruncated, "GS1 DataBar Truncated", kNoCode, 76, "GS k 76", "as GS k 75, drawn at the bar height set (GS h)"},
    {Symbology::DataBarLimited, "GS1 DataBar Limited", kNoCode, 77, "GS k 77", "13 digits beginning with 0 or 1, a 14th check digit optional"},
    {Symbology::DataBarExpanded, "GS1 DataBar Expanded", kNoCode, 78, "GS k 78", "GS1 element strings as for GS1-128"},
    {Symbology::Qr, "QR", kNoCode, kNoCode, "GS ( k cn 49, ESC Z (GS Z 2)", "up to 7089 bytes"},
    {Symbology::MicroQr, "MicroQR", kNoCode, kNoCode, "GS ( k cn 49 model 51", "up to 35 digits"},
    {Symbology::Pdf417, "PDF417", kNoCode, kNoCode, "GS ( k cn 48, ESC Z (GS Z 0)", "up to 7089 bytes (truncated form with GS ( k fn 70)"},
    {Symbology::DataMatrix, "DataMatrix", kNoCode, kNoCode, "ESC Z (GS Z 1)", "up to 7089 bytes"},
    {Symbology::MaxiCode, "MaxiCode", kNoCode, kNoCode, "GS ( k cn 50", "mode 2-6, up to 138 bytes; drawn at its fixed size"},
  };
  // clang-format on
  return kRows;
}

// Twenty-four square sizes, then six rectangular ones. The interpreter finds a size by its values,
// but anything that uses the position depends on this order, so a size inserted midway shifts
// those after it.
std::span<const std::pair<int, int>> dataMatrixSizes() {
  static constexpr std::pair<int, int> kSizes[] = {
      {10, 10},   {12, 12},   {14, 14},   {16, 16},   {18, 18}, {20, 20}, {22, 22}, {24, 24}, {26, 26}, {32, 32},
      {36, 36},   {40, 40},   {44, 44},   {48, 48},   {52, 52}, {64, 64}, {72, 72}, {80, 80}, {88, 88}, {96, 96},
      {104, 104}, {120, 120}, {132, 132}, {144, 144}, {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36}, {16, 48},
  };
  return kSizes;
}

// A direct index with no range check: s must be an enumerator that has a row.
const SymbologyRow& symbologyRow(Symbology s) { return symbologies()[static_cast<size_t>(s)]; }

const char* symbologyName(Symbology s) { return symbologyRow(s).name; }

std::optional<Symbology> linearSystem(uint8_t m) {
  // kNoCode marks an absent code in the table, so without this test m 255 would match the first
  // row that lacks one, CODE93.
  if (m == kNoCode) return std::nullopt;
  for (const auto& r : symbologies())
    if (r.functionA == m || r.functionB == m) return r.type;
  // Reached for codes in no row, such as 7 or 79. Systems with neither code, such as QR, are never
  // returned.
  return std::nullopt;
}

}  // namespace tavrosim
