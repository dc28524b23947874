/* SPDX-License-Identifier: MIT */
// List text → argument code: the panel's tables, as data. A list's shown text is compared exactly and
// case-sensitively with the table's texts; the first equal text gives the code, no equal text gives 0.
// Codes are the values of the tables, never list positions.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavropos::demo {

struct TextCode {
  std::string_view text;  // ASCII, as the list shows it
  int32_t code;
};

// The entries "first" to "last" of a numeric list: decimal numbers without leading zeros, each its own code.
struct DecimalRange {
  int32_t first;
  int32_t last;
};

// Code of `text` in `table`; 0 when no text equals it.
int32_t listCode(std::span<const TextCode> table, QStringView text);
// The number `text` names when it is one of the range's entries; 0 otherwise.
int32_t listCode(DecimalRange range, QStringView text);

// Text with leading and trailing space characters removed (only U+0020; tabs and line breaks stay).
QString trimSpaces(const QString& text);

namespace codes {

// Printer model → printer family code (read from the trimmed model text).
inline constexpr std::array<TextCode, 13> kPrinterFamilies{{
    {"KR4-A", 0},
    {"KR4-B", 0},
    {"KR4-C", 0},
    {"KR4-D", 2},
    {"KR2-A", 1},
    {"KR5", 1},
    {"KM5", 1},
    {"KR3-B", 3},
    {"KR1-B", 3},
    {"KR1-A", 1},
    {"KR7-C", 0},
    {"KR6-C", 0},
    {"KR0-C", 0},
}};

// Every position list of the window.
inline constexpr std::array<TextCode, 3> kAlignments{{{"Esquerda", 0}, {"Centro", 1}, {"Direita", 2}}};

// Text panel.
inline constexpr std::array<TextCode, 2> kFonts{{{"Fonte A", 0}, {"Fonte B", 1}}};
inline constexpr DecimalRange kLineSpacings{0, 6};
inline constexpr std::array<TextCode, 2> kBold{{{"Nao", 0}, {"Sim", 1}}};
inline constexpr std::array<TextCode, 6> kPrintModes{{
    {"1-Fonte-B", 1},
    {"2-Fonte-A", 2},
    {"3-Largura Dupla", 3},
    {"4-Altura Dupla", 4},
    {"5-Alt/Larg Dupla", 5},
    {"6-Sublinhado", 6},
}};

// Stored logo.
inline constexpr DecimalRange kLogoNumbers{1, 5};
inline constexpr std::array<TextCode, 4> kLogoSizes{
    {{"Normal", 0}, {"2x Largura", 1}, {"2x Altura", 2}, {"2x Alt/Larg", 3}}};

// Linear barcode: the symbology codes are the library's, not the list's order.
inline constexpr std::array<TextCode, 10> kSymbologies{{
    {"UPC-A", 0},
    {"UPC-E", 1},
    {"EAN-13", 2},
    {"EAN-8", 3},
    {"CODE39", 4},
    {"ITF-25", 5},
    {"CODABAR", 6},
    {"CODE93", 7},
    {"CODE128", 8},
    {"EAN128", 9},
}};
inline constexpr DecimalRange kBarHeights{0, 2};
inline constexpr DecimalRange kBarWidths{0, 3};
inline constexpr std::array<TextCode, 4> kHumanReadable{
    {{"0-NAO", 0}, {"1-ACIMA", 1}, {"2-ABAIXO", 2}, {"3-AMBOS", 3}}};

// QR code, both command sets.
inline constexpr DecimalRange kQrModels{1, 2};
inline constexpr DecimalRange kQrSizes{1, 7};
inline constexpr std::array<TextCode, 4> kQrLevels{{{"L-7%", 0}, {"M-15%", 1}, {"Q-25%", 2}, {"H-30%", 3}}};

// PDF417.
inline constexpr DecimalRange kPdfColumns{1, 30};
inline constexpr DecimalRange kPdfRatios{1, 6};
inline constexpr DecimalRange kPdfLevels{0, 8};

// DataMatrix.
inline constexpr DecimalRange kDmxHeights{0, 4};
inline constexpr DecimalRange kDmxWidths{0, 4};
inline constexpr DecimalRange kDmxSizes{1, 7};

}  // namespace codes
}  // namespace tavropos::demo
