// SPDX-License-Identifier: MIT
// The commands that carry data: each writes its header, with the length computed from the data, and the data.
#include "commands.h"

#include <cstring>

namespace tavropos::cmd {

void qrStore(FrameBuffer& frame, const char* data, size_t length) {
  constexpr size_t kOwnBytes = 3;  // cn fn m: 31 50 30
  const auto p = lengthLowHigh(length + kOwnBytes);
  frame << Bytes<kQrStoreHeaderSize>{GS, '(', 'k', p[0], p[1], kQrCode, 'P', '0'};
  frame.append(data, length);
}

void printSymbol(FrameBuffer& frame, uint8_t m, uint8_t n, uint8_t k, const char* data, size_t length) {
  const auto d = lengthLowHigh(length);
  frame << Bytes<kSymbolHeaderSize>{ESC, 'Z', m, n, k, d[0], d[1]};
  frame.append(data, length);
}

void barcodeB(FrameBuffer& frame, uint8_t m, const char* prefix, const char* data, size_t length) {
  const size_t prefixLength = std::strlen(prefix);
  frame << barcodeB(m, static_cast<uint8_t>(prefixLength + length));
  frame.append(prefix, prefixLength).append(data, length);
}

}  // namespace tavropos::cmd
