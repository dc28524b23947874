// SPDX-License-Identifier: MIT
// The printer commands the exports send, one builder each. A fixed-length command is a constexpr function that
// returns its bytes, so an export reads like its command sequence (frame << reset() << align(n) << ...) and the
// length of every frame's own commands is known at compile time. Commands that carry data (and their length)
// are appended by the builders at the end, which write the header and its data onto the frame together, so the
// length a header announces is always that of the data behind it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame.h"

namespace tavropos::cmd {

template <size_t N>
using Bytes = std::array<uint8_t, N>;

inline constexpr uint8_t ESC = 0x1B;
inline constexpr uint8_t GS = 0x1D;
inline constexpr uint8_t FS = 0x1C;
inline constexpr uint8_t DC2 = 0x12;
inline constexpr uint8_t LF = 0x0A;
inline constexpr uint8_t CR = 0x0D;
inline constexpr uint8_t NUL = 0x00;

// Two-byte length of a command's parameters, low byte first (pL pH, nL nH, dL dH).
constexpr Bytes<2> lengthLowHigh(size_t length) {
  return {static_cast<uint8_t>(length % 256), static_cast<uint8_t>(length / 256 % 256)};
}

// ---- Printer set-up -------------------------------------------------------------------------------------------
constexpr Bytes<2> reset() { return {ESC, '@'}; }                          // ESC @, initialise
constexpr Bytes<3> align(uint8_t n) { return {ESC, 'a', n}; }              // ESC a n, justification
constexpr Bytes<3> lineSpacing(uint8_t dots) { return {ESC, '3', dots}; }  // ESC 3 n
constexpr Bytes<3> characterTable(uint8_t n) { return {ESC, 't', n}; }     // ESC t n, code page
inline constexpr uint8_t kWindows1252 = 16;                                // ESC t 16

// ---- Character styles -----------------------------------------------------------------------------------------
constexpr Bytes<3> emphasis(uint8_t n) { return {ESC, 'E', n}; }              // ESC E n, bold
constexpr Bytes<3> font(uint8_t n) { return {ESC, 'M', n}; }                  // ESC M n, font A or B
constexpr Bytes<3> whiteOnBlack(uint8_t n) { return {GS, 'B', n}; }           // GS B n, reverse printing
constexpr Bytes<3> upsideDown(uint8_t n) { return {ESC, '{', n}; }            // ESC { n
constexpr Bytes<3> printMode(uint8_t n) { return {ESC, '!', n}; }             // ESC ! n
constexpr Bytes<3> printAndFeed(uint8_t lines) { return {ESC, 'd', lines}; }  // ESC d n

// ---- Paper, drawer, self-test, logo ---------------------------------------------------------------------------
constexpr Bytes<1> lineFeed() { return {LF}; }
constexpr Bytes<2> carriageReturnLineFeed() { return {CR, LF}; }
constexpr Bytes<3> fullCut() { return {GS, 'V', 0x00}; }  // GS V 0
// ESC p m t1 t2: a pulse on connector pin m (0: pin 2), t1 on and t2 off, in 2 ms units.
constexpr Bytes<5> drawerPulse(uint8_t pin, uint8_t on, uint8_t off) { return {ESC, 'p', pin, on, off}; }
constexpr Bytes<2> selfTest() { return {DC2, 'T'}; }                                  // DC2 T
constexpr Bytes<4> printStoredLogo(uint8_t n, uint8_t m) { return {FS, 'p', n, m}; }  // FS p n m

// ---- Pictures, feed, cut and character size --------------------------------------------------------------------
constexpr Bytes<3> characterSize(uint8_t n) { return {GS, '!', n}; }  // GS ! n, width and height x 1..8
constexpr Bytes<3> feedDots(uint8_t n) { return {ESC, 'J', n}; }      // ESC J n, print and feed n dots
// GS V m 0, m 41/42: feed the paper to the cutter, then a full/partial cut.
constexpr Bytes<4> feedAndCut(bool partial) { return {GS, 'V', static_cast<uint8_t>(partial ? 0x42 : 0x41), 0x00}; }
// GS v 0 0 xL xH yL yH: a raster band of `rows` rows of `rowBytes` bytes follows, leftmost dot in bit 7.
constexpr Bytes<8> rasterBand(size_t rowBytes, size_t rows) {
  const auto x = lengthLowHigh(rowBytes);
  const auto y = lengthLowHigh(rows);
  return {GS, 'v', '0', 0x00, x[0], x[1], y[0], y[1]};
}

// ---- Linear barcodes ------------------------------------------------------------------------------------------
constexpr Bytes<3> barWidth(uint8_t n) { return {GS, 'w', n}; }     // GS w n, module width
constexpr Bytes<3> barHeight(uint8_t n) { return {GS, 'h', n}; }    // GS h n, in dots
constexpr Bytes<3> hriPosition(uint8_t n) { return {GS, 'H', n}; }  // GS H n, human-readable digits
// GS k m d1...dk NUL (function A, systems 0 to 6): the data follow, ended by a NUL byte.
constexpr Bytes<3> barcodeA(uint8_t m) { return {GS, 'k', m}; }
// GS k m n d1...dn (function B, systems 65 to 74): n data bytes follow.
constexpr Bytes<4> barcodeB(uint8_t m, uint8_t n) { return {GS, 'k', m, n}; }
inline constexpr size_t kBarcodeBHeaderSize = 4;

// ---- Two-dimensional codes ------------------------------------------------------------------------------------
// GS ( k pL pH cn fn parameters: pL pH count cn, fn and the parameters.
template <size_t N>
constexpr Bytes<7 + N> gsk(uint8_t cn, uint8_t fn, const Bytes<N>& parameters) {
  const auto length = lengthLowHigh(2 + N);
  Bytes<7 + N> bytes{GS, '(', 'k', length[0], length[1], cn, fn};
  for (size_t i = 0; i < N; ++i) bytes[7 + i] = parameters[i];
  return bytes;
}
inline constexpr uint8_t kQrCode = 0x31;                                                  // cn of the QR code functions
constexpr Bytes<9> qrModel(uint8_t n1) { return gsk(kQrCode, 'A', Bytes<2>{n1, 0x00}); }  // function 165
constexpr Bytes<8> qrModuleSize(uint8_t n) { return gsk(kQrCode, 'C', Bytes<1>{n}); }     // function 167
constexpr Bytes<8> qrErrorLevel(uint8_t n) { return gsk(kQrCode, 'E', Bytes<1>{n}); }     // function 169
constexpr Bytes<8> qrPrint() { return gsk(kQrCode, 'Q', Bytes<1>{'0'}); }                 // function 181
// Function 180, store the data: GS ( k pL pH 31 50 30, whose length counts 31 50 30 with the data.
inline constexpr size_t kQrStoreHeaderSize = 8;
void qrStore(FrameBuffer& frame, const char* data, size_t length);

// GS Z T: the symbol type ESC Z prints.
enum class Symbol : uint8_t { kPdf417 = 0x00, kDataMatrix = 0x01, kQrCode = 0x02 };
constexpr Bytes<3> symbolType(Symbol t) { return {GS, 'Z', static_cast<uint8_t>(t)}; }
// ESC Z m n k dL dH d1...dk: print the symbol of the selected type.
inline constexpr size_t kSymbolHeaderSize = 7;
void printSymbol(FrameBuffer& frame, uint8_t m, uint8_t n, uint8_t k, const char* data, size_t length);

// GS k m n with its data: `prefix` (a NUL-ended text, may be empty), then `length` bytes of data, both counted in n.
void barcodeB(FrameBuffer& frame, uint8_t m, const char* prefix, const char* data, size_t length);

}  // namespace tavropos::cmd
