// Text exports: header (reset, alignment, line spacing, character table 16), style block, text, trailer.
#include <cstring>

#include "TavroPos.h"
#include "codes.h"
#include "connection.h"
#include "exports.h"
#include "frame.h"

namespace tavropos {
namespace {

using Bytes3 = std::array<uint8_t, 3>;
using Bytes6 = std::array<uint8_t, 6>;
using Bytes9 = std::array<uint8_t, 9>;

//                                         ESC @       ESC a n           ESC 3 n           ESC t 16
constexpr std::array<uint8_t, 11> kHeader{0x1B, 0x40, 0x1B, 0x61, 0x00, 0x1B, 0x33, 0x00, 0x1B, 0x74, 0x10};
constexpr size_t kAlignmentAt = 4;
constexpr size_t kLineSpacingAt = 7;
constexpr std::array<uint8_t, 1> kLineFeed{0x0A};

template <typename Style, typename Trailer>
int32_t printText(const char* texto, int32_t posicao, int32_t espaco, const Style& style, const Trailer& trailer) {
  const auto alignment = kAlignment[posicao];
  const auto spacing = kLineSpacing[espaco];
  if (texto == nullptr || !allMapped(alignment, spacing)) return 0;
  auto header = kHeader;
  header[kAlignmentAt] = *alignment;
  header[kLineSpacingAt] = *spacing;

  Frame<kTextFrameCapacity> frame;
  frame << header << style;
  frame.append(texto, ::strnlen(texto, kTextFrameCapacity + 1)) << trailer;
  return sendFrame(frame);
}

}  // namespace
}  // namespace tavropos

using namespace tavropos;

namespace tavropos::impl {

int32_t _ImprimeTexto(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito) {
  const auto font = kFont[fonte];
  const auto bold = kEmphasis[negrito];
  if (!allMapped(font, bold)) return 0;
  //                  ESC E n               ESC M n
  const Bytes6 style{0x1B, 0x45, *bold, 0x1B, 0x4D, *font};
  return printText(texto, posicao, espaco, style, kLineFeed);
}

int32_t _ImprimeTextoLF(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito,
                        int32_t avanco) {
  const auto font = kFont[fonte];
  const auto bold = kEmphasis[negrito];
  if (!allMapped(font, bold)) return 0;
  const Bytes6 style{0x1B, 0x45, *bold, 0x1B, 0x4D, *font};
  // ESC d n: print, then feed n lines; the feed count is taken as its low byte.
  const Bytes3 feed{0x1B, 0x64, static_cast<uint8_t>(avanco)};
  return printText(texto, posicao, espaco, style, feed);
}

int32_t _ImprimeTextoInvertido(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco) {
  const auto font = kFont[fonte];
  if (!font) return 0;
  //                  ESC M n               GS B 1 (white on black)
  const Bytes6 style{0x1B, 0x4D, *font, 0x1D, 0x42, 0x01};
  return printText(texto, posicao, espaco, style, kLineFeed);
}

int32_t _ImprimeTexto180(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito) {
  const auto font = kFont[fonte];
  const auto bold = kEmphasis[negrito];
  if (!allMapped(font, bold)) return 0;
  //                  ESC E n               ESC M n               ESC { 1 (upside down)
  const Bytes9 style{0x1B, 0x45, *bold, 0x1B, 0x4D, *font, 0x1B, 0x7B, 0x01};
  return printText(texto, posicao, espaco, style, kLineFeed);
}

int32_t _ImprimeTxFormatado(const char* texto, int32_t posicao, int32_t espaco, int32_t formato) {
  const auto mode = kPrintMode[formato];
  if (!mode) return 0;
  //                  ESC ! n
  const Bytes3 style{0x1B, 0x21, *mode};
  return printText(texto, posicao, espaco, style, kLineFeed);
}

}  // namespace tavropos::impl
