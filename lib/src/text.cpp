// SPDX-License-Identifier: MIT
// Text exports: reset, justification, line spacing and character table 16, the export's style, the text, and the
// line feed (or feed) that prints it.
#include "TavroPos.h"
#include "checks.h"
#include "codes.h"
#include "commands.h"
#include "connection.h"
#include "exports.h"
#include "frame.h"
#include "layout.h"

namespace tavropos {
namespace {

using namespace cmd;

// The settings every text frame starts with.
void textHeader(FrameBuffer& frame, const ConnectionState& connection, uint8_t alignment, uint8_t spacing) {
  frame << reset() << align(alignment) << lineSpacing(spacing) << characterTable(kWindows1252);
  appendTextSize(frame, connection);
}
constexpr size_t kTextHeaderSize = reset().size() + align(0).size() + lineSpacing(0).size() + characterTable(0).size();

// Each export's published text limit is its frame less its own command bytes.
template <typename... Pieces>
constexpr size_t ownBytes(const Pieces&... pieces) {
  return kTextHeaderSize + (pieces.size() + ...);
}
static_assert(ownBytes(emphasis(0), font(0), lineFeed()) + TAVROPOS_IMPRIMETEXTO_MAX == kTextFrameCapacity);
static_assert(ownBytes(emphasis(0), font(0), printAndFeed(0)) + TAVROPOS_IMPRIMETEXTOLF_MAX == kTextFrameCapacity);
static_assert(ownBytes(font(0), whiteOnBlack(1), lineFeed()) + TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX ==
              kTextFrameCapacity);
static_assert(ownBytes(emphasis(0), font(0), upsideDown(1), lineFeed()) + TAVROPOS_IMPRIMETEXTO180_MAX ==
              kTextFrameCapacity);
static_assert(ownBytes(printMode(0), lineFeed()) + TAVROPOS_IMPRIMETXFORMATADO_MAX == kTextFrameCapacity);

// The checks all five share: the text is there and fits, the justification and line spacing codes are known.
struct TextArguments {
  std::optional<uint8_t> alignment;
  std::optional<uint8_t> spacing;
  size_t length = 0;
  bool textFits = false;

  TextArguments(const char* texto, int32_t posicao, int32_t espaco, size_t limit)
      : alignment(mapCode(kAlignment, "posicao", posicao)), spacing(mapCode(kLineSpacing, "espaco", espaco)) {
    textFits = present(texto, "texto") && fits(texto, "texto", limit, length);
  }
  template <typename... Styles>
  bool accepted(const Styles&... styles) const {
    return textFits && allMapped(alignment, spacing, styles...);
  }
};

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

using namespace cmd;

int32_t ImprimeTexto(Connection& connection, const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                     int32_t negrito) {
  const TextArguments text(texto, posicao, espaco, TAVROPOS_IMPRIMETEXTO_MAX);
  const auto typeface = mapCode(kFont, "fonte", fonte);
  const auto bold = mapCode(kEmphasis, "negrito", negrito);
  if (!text.accepted(typeface, bold)) return 0;
  LockedConnection locked(connection);
  Frame<kTextFrameCapacity>& frame = locked->textFrame;
  frame.clear();
  textHeader(frame, *locked, *text.alignment, *text.spacing);
  frame << emphasis(*bold) << font(*typeface);
  frame.append(texto, text.length) << lineFeed();
  return sendFrame(locked, frame);
}

int32_t ImprimeTextoLF(Connection& connection, const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                       int32_t negrito, int32_t avanco) {
  const TextArguments text(texto, posicao, espaco, TAVROPOS_IMPRIMETEXTOLF_MAX);
  const auto typeface = mapCode(kFont, "fonte", fonte);
  const auto bold = mapCode(kEmphasis, "negrito", negrito);
  if (!text.accepted(typeface, bold)) return 0;
  LockedConnection locked(connection);
  Frame<kTextFrameCapacity>& frame = locked->textFrame;
  frame.clear();
  textHeader(frame, *locked, *text.alignment, *text.spacing);
  frame << emphasis(*bold) << font(*typeface);
  // Print, then feed `avanco` lines, taken as its low byte.
  frame.append(texto, text.length) << printAndFeed(static_cast<uint8_t>(avanco));
  return sendFrame(locked, frame);
}

int32_t ImprimeTextoInvertido(Connection& connection, const char* texto, int32_t posicao, int32_t fonte,
                              int32_t espaco) {
  const TextArguments text(texto, posicao, espaco, TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX);
  const auto typeface = mapCode(kFont, "fonte", fonte);
  if (!text.accepted(typeface)) return 0;
  LockedConnection locked(connection);
  Frame<kTextFrameCapacity>& frame = locked->textFrame;
  frame.clear();
  textHeader(frame, *locked, *text.alignment, *text.spacing);
  frame << font(*typeface) << whiteOnBlack(1);
  frame.append(texto, text.length) << lineFeed();
  return sendFrame(locked, frame);
}

int32_t ImprimeTexto180(Connection& connection, const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                        int32_t negrito) {
  const TextArguments text(texto, posicao, espaco, TAVROPOS_IMPRIMETEXTO180_MAX);
  const auto typeface = mapCode(kFont, "fonte", fonte);
  const auto bold = mapCode(kEmphasis, "negrito", negrito);
  if (!text.accepted(typeface, bold)) return 0;
  LockedConnection locked(connection);
  Frame<kTextFrameCapacity>& frame = locked->textFrame;
  frame.clear();
  textHeader(frame, *locked, *text.alignment, *text.spacing);
  frame << emphasis(*bold) << font(*typeface) << upsideDown(1);
  frame.append(texto, text.length) << lineFeed();
  return sendFrame(locked, frame);
}

int32_t ImprimeTxFormatado(Connection& connection, const char* texto, int32_t posicao, int32_t espaco,
                           int32_t formato) {
  const TextArguments text(texto, posicao, espaco, TAVROPOS_IMPRIMETXFORMATADO_MAX);
  const auto mode = mapCode(kPrintMode, "formato", formato);
  if (!text.accepted(mode)) return 0;
  LockedConnection locked(connection);
  Frame<kTextFrameCapacity>& frame = locked->textFrame;
  frame.clear();
  textHeader(frame, *locked, *text.alignment, *text.spacing);
  frame << printMode(*mode);
  frame.append(texto, text.length) << lineFeed();
  return sendFrame(locked, frame);
}

}  // namespace tavropos::impl
