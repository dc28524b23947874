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
  // The fold needs at least one piece; an empty list does not compile.
  return kTextHeaderSize + (pieces.size() + ...);
}
// Equality, not "at most": a text at the limit fills the frame to its last byte, and changing a
// command's size, a limit or the capacity alone stops the build. The pieces must match what the
// export appends.
static_assert(ownBytes(emphasis(0), font(0), lineFeed()) + TAVROPOS_IMPRIMETEXTO_MAX == kTextFrameCapacity);
// This limit differs from _ImprimeTexto's by exactly the size difference between printAndFeed and
// lineFeed.
static_assert(ownBytes(emphasis(0), font(0), printAndFeed(0)) + TAVROPOS_IMPRIMETEXTOLF_MAX == kTextFrameCapacity);
static_assert(ownBytes(font(0), whiteOnBlack(1), lineFeed()) + TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX ==
              kTextFrameCapacity);
static_assert(ownBytes(emphasis(0), font(0), upsideDown(1), lineFeed()) + TAVROPOS_IMPRIMETEXTO180_MAX ==
              kTextFrameCapacity);
static_assert(ownBytes(printMode(0), lineFeed()) + TAVROPOS_IMPRIMETXFORMATADO_MAX == kTextFrameCapacity);

// The checks all five share: the text is there and fits, the justification and line spacing codes are known.
struct TextArguments {
  // Empty when the caller's code has no mapping; read it only after accepted() has returned true.
  std::optional<uint8_t> alignment;
  std::optional<uint8_t> spacing;
  size_t length = 0;
  bool textFits = false;

  // Both codes are mapped before the text is checked, and a failed mapping does not stop the later
  // checks.
  TextArguments(const char* texto, int32_t posicao, int32_t espaco, size_t limit)
      : alignment(mapCode(kAlignment, "posicao", posicao)), spacing(mapCode(kLineSpacing, "espaco", espaco)) {
    // A null text stops at present(), so fits() never sees it and length stays 0.
    textFits = present(texto, "texto") && fits(texto, "texto", limit, length);
  }
  template <typename... Styles>
  bool accepted(const Styles&... styles) const {
    // The export passes its own mapped styles here, so one test covers every optional it
    // dereferences afterwards.
    return textFits && allMapped(alignment, spacing, styles...);
  }
};

// The checks of the three that also take a font and bold: the shared ones, then fonte, then negrito.
struct StyledTextArguments : TextArguments {
  std::optional<uint8_t> typeface;
  std::optional<uint8_t> bold;

  StyledTextArguments(const char* texto, int32_t posicao, int32_t fonte, int32_t espaco, int32_t negrito, size_t limit)
      : TextArguments(texto, posicao, espaco, limit),
        typeface(mapCode(kFont, "fonte", fonte)),
        bold(mapCode(kEmphasis, "negrito", negrito)) {}
  bool accepted() const { return TextArguments::accepted(typeface, bold); }
  // ESC E n, ESC M n.
  void style(FrameBuffer& frame) const { frame << cmd::emphasis(*bold) << cmd::font(*typeface); }
};

// Sends one text frame on the connection: the settings, the export's own style commands, the text, its ending.
template <typename Style, typename Ending>
int32_t sendText(Connection& connection, const TextArguments& text, const char* texto, const Style& style,
                 const Ending& ending) {
  LockedConnection locked(connection);
  Frame<kTextFrameCapacity>& frame = locked->textFrame;
  frame.clear();
  textHeader(frame, *locked, *text.alignment, *text.spacing);
  style(frame);
  frame.append(texto, text.length) << ending;
  return sendFrame(locked, frame);
}

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

using namespace cmd;

int32_t ImprimeTexto(Connection& connection, const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                     int32_t negrito) {
  const StyledTextArguments text(texto, posicao, fonte, espaco, negrito, TAVROPOS_IMPRIMETEXTO_MAX);
  if (!text.accepted()) return 0;
  return sendText(
      connection, text, texto, [&text](FrameBuffer& frame) { text.style(frame); }, lineFeed());
}

int32_t ImprimeTextoLF(Connection& connection, const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                       int32_t negrito, int32_t avanco) {
  const StyledTextArguments text(texto, posicao, fonte, espaco, negrito, TAVROPOS_IMPRIMETEXTOLF_MAX);
  if (!text.accepted()) return 0;
  // Print, then feed `avanco` lines, taken as its low byte.
  return sendText(
      connection, text, texto, [&text](FrameBuffer& frame) { text.style(frame); },
      printAndFeed(static_cast<uint8_t>(avanco)));
}

int32_t ImprimeTextoInvertido(Connection& connection, const char* texto, int32_t posicao, int32_t fonte,
                              int32_t espaco) {
  const TextArguments text(texto, posicao, espaco, TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX);
  const auto typeface = mapCode(kFont, "fonte", fonte);
  if (!text.accepted(typeface)) return 0;
  return sendText(
      connection, text, texto, [&](FrameBuffer& frame) { frame << font(*typeface) << whiteOnBlack(1); }, lineFeed());
}

int32_t ImprimeTexto180(Connection& connection, const char* texto, int32_t posicao, int32_t fonte, int32_t espaco,
                        int32_t negrito) {
  const StyledTextArguments text(texto, posicao, fonte, espaco, negrito, TAVROPOS_IMPRIMETEXTO180_MAX);
  if (!text.accepted()) return 0;
  return sendText(
      connection, text, texto,
      [&text](FrameBuffer& frame) {
        text.style(frame);
        frame << upsideDown(1);
      },
      lineFeed());
}

int32_t ImprimeTxFormatado(Connection& connection, const char* texto, int32_t posicao, int32_t espaco,
                           int32_t formato) {
  const TextArguments text(texto, posicao, espaco, TAVROPOS_IMPRIMETXFORMATADO_MAX);
  const auto mode = mapCode(kPrintMode, "formato", formato);
  if (!text.accepted(mode)) return 0;
  return sendText(
      connection, text, texto, [&](FrameBuffer& frame) { frame << printMode(*mode); }, lineFeed());
}

}  // namespace tavropos::impl
