/* SPDX-License-Identifier: MIT */
// Argument code → command byte tables. A code outside its table has no byte: the export refuses the call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavropos {

template <size_t N>
struct CodeTable {
  int32_t firstCode;
  std::array<uint8_t, N> bytes;  // bytes[i] is the byte of code firstCode + i

  constexpr std::optional<uint8_t> operator[](int32_t code) const {
    const int64_t index = int64_t{code} - firstCode;
    if (index < 0 || index >= static_cast<int64_t>(N)) return std::nullopt;
    return bytes[static_cast<size_t>(index)];
  }
};

// Codes first..first+N-1 sent as the bytes firstByte, firstByte+1, ...
template <size_t N>
constexpr CodeTable<N> consecutive(int32_t firstCode, uint8_t firstByte) {
  CodeTable<N> table{firstCode, {}};
  for (size_t i = 0; i < N; ++i) table.bytes[i] = static_cast<uint8_t>(firstByte + i);
  return table;
}

// ESC a n: 0 left, 1 centre, 2 right.
inline constexpr auto kAlignment = consecutive<3>(0, 0x00);

// Text.
inline constexpr CodeTable<7> kLineSpacing{0, {0x20, 0x28, 0x30, 0x35, 0x40, 0x45, 0x15}};  // ESC 3 n, in dots
inline constexpr auto kFont = consecutive<2>(0, 0x00);                                      // ESC M n: A, B
inline constexpr auto kEmphasis = consecutive<2>(0, 0x00);                                  // ESC E n: off, on
// ESC ! n: font B, bit 1, emphasised, double height, double height and width, underline.
inline constexpr CodeTable<6> kPrintMode{1, {0x01, 0x02, 0x08, 0x10, 0x30, 0x80}};

// Linear barcodes.
inline constexpr CodeTable<3> kBarHeight{0, {0x20, 0x32, 0x50}};          // GS h n: 32, 50, 80 dots
inline constexpr CodeTable<4> kModuleWidth{0, {0x03, 0x01, 0x02, 0x03}};  // GS w n; 0 is the default width 3
inline constexpr auto kHriPosition = consecutive<4>(0, 0x00);             // GS H n: none, above, below, both
inline constexpr auto kBarcodeSystemA = consecutive<7>(0, 0x00);          // GS k m, function A: UPC-A..CODABAR
inline constexpr auto kBarcodeSystemB = consecutive<10>(0, 0x41);         // GS k m, function B: UPC-A..GS1-128

// QR code with GS ( k.
inline constexpr auto kQrModelGsk = consecutive<2>(1, 0x31);  // function 165: model 1, 2
inline constexpr auto kQrModuleSize = consecutive<7>(1, 0x01);
inline constexpr auto kQrLevelGsk = consecutive<4>(0, 0x30);  // function 169: L, M, Q, H as 30..33

// The GS Z / ESC Z pair.
inline constexpr CodeTable<3> kQrModelEscZ{1, {0x31, 0x32, 0x00}};
inline constexpr CodeTable<4> kQrLevelEscZ{0, {'L', 'M', 'Q', 'H'}};
inline constexpr auto kPdfColumns = consecutive<30>(1, 0x01);
inline constexpr auto kPdfRatio = consecutive<6>(1, 0x01);
inline constexpr auto kPdfLevel = consecutive<9>(0, 0x00);
inline constexpr auto kMatrixHeight = consecutive<5>(0, 0x00);
inline constexpr CodeTable<5> kMatrixWidth{0, {0x00, 0x08, 0x09, 0x0A, 0x0B}};
inline constexpr auto kMatrixSize = consecutive<7>(1, 0x01);

// True when every looked-up byte exists.
template <typename... Bytes>
constexpr bool allMapped(const Bytes&... bytes) {
  return (bytes.has_value() && ...);
}

}  // namespace tavropos
