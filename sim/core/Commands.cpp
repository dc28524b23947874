// SPDX-License-Identifier: MIT
#include "Commands.h"

#include "Interpreter.h"

namespace tavrosim {
namespace {

constexpr Length fixed(uint8_t n) { return {Rule::Fixed, n, 0}; }
constexpr Length rule(Rule r, uint8_t head = 2, uint8_t at = 0) { return {r, head, at}; }

constexpr Support H = Support::Handled, N = Support::NoEffect, S = Support::Skipped;

}  // namespace

#define RUN(fn) &Interpreter::fn

std::span<const CommandEntry> commandTable() {
  // clang-format off
  static constexpr CommandEntry kTable[] = {
    // text layout and character modes
    {ESC, '@', -1, fixed(2), H, RUN(reset), "ESC @", "all modes to power-on defaults, line buffer, stored symbol data and print-buffer graphics cleared"},
    {ESC, 'a', -1, fixed(3), H, RUN(justification), "ESC a n", "0-2 / 48-50 left, centre, right; taken when a line's first character arrives"},
    {ESC, '$', -1, fixed(4), H, RUN(absolutePosition), "ESC $ nL nH", "next character at nL + 256·nH dots from the print area's left edge; beyond the line ignored"},
    {ESC, '\\', -1, fixed(4), H, RUN(relativePosition), "ESC \\ nL nH", "move by the signed nL + 256·nH dots within the line; beyond it ignored"},
    {ESC, '2', -1, fixed(2), H, RUN(defaultSpacing), "ESC 2", "line spacing 30 dots; a line moves the paper by max(tallest cell, spacing)"},
    {ESC, '3', -1, fixed(3), H, RUN(lineSpacing), "ESC 3 n", "line spacing n dots"},
    {ESC, 't', -1, fixed(3), H, RUN(codeTable), "ESC t n", "character table (see the list of tables below)"},
    {ESC, 'E', -1, fixed(3), H, RUN(emphasis), "ESC E n", "emphasis (DejaVu Sans Mono Bold)"},
    {ESC, 'G', -1, fixed(3), H, RUN(emphasis), "ESC G n", "double strike, drawn as emphasis"},
    {GS, 'E', -1, fixed(3), H, RUN(emphasis), "GS E n", "emphasis"},
    {ESC, 'M', -1, fixed(3), H, RUN(font), "ESC M n", "font A 12 × 24 / font B 9 × 17 (0, 1, 48, 49)"},
    {ESC, '!', -1, fixed(3), H, RUN(printMode), "ESC ! n", "bit 0 font B, 3 emphasis, 4 double height, 5 double width, 7 underline; bits 1, 2, 6 have no effect"},
    {GS, '!', -1, fixed(3), H, RUN(characterSize), "GS ! n", "width and height × 1-8"},
    {ESC, '-', -1, fixed(3), H, RUN(underline), "ESC - n", "underline 1 or 2 dots (not drawn on reversed text)"},
    {GS, 'B', -1, fixed(3), H, RUN(reverse), "GS B n", "white on black"},
    {ESC, '{', -1, fixed(3), H, RUN(upsideDown), "ESC { n", "upside down: each line turned by 180° within the printable width"},
    {ESC, ' ', -1, fixed(3), H, RUN(characterSpacing), "ESC SP n", "right-side character spacing"},
    {ESC, 'D', -1, rule(Rule::TabStops), H, RUN(tabStops), "ESC D n1 … NUL", "tab stops at columns n1 < n2 < … (at most 32); ESC D NUL clears them; default every 8 columns"},
    {GS, 'L', -1, fixed(4), H, RUN(leftMargin), "GS L nL nH", "left margin"},
    {GS, 'W', -1, fixed(4), H, RUN(areaWidth), "GS W nL nH", "print area width"},
    // paper motion, cutter, drawer, buzzer
    {ESC, 'd', -1, fixed(3), H, RUN(feedLines), "ESC d n", "print, then feed n lines"},
    {ESC, 'J', -1, fixed(3), H, RUN(feedDots), "ESC J n", "print and move the paper n dots from the line's top"},
    {GS, 'V', -1, rule(Rule::Cut), H, RUN(cutPaper), "GS V m [n]", "0/48 full, 1/49 partial; 65/66 (and 97/98/103/104) feed n dots then cut. A cut ends the receipt"},
    {ESC, 'i', -1, fixed(2), H, RUN(partialCut), "ESC i", "partial cut"},
    {ESC, 'm', -1, fixed(2), H, RUN(partialCut), "ESC m", "partial cut"},
    {ESC, 'p', -1, fixed(5), H, RUN(drawerPulse), "ESC p m t1 t2", "drawer pulse, pin 2 or 5, times in the transcript; opens the drawer"},
    {DLE, DC4, -1, rule(Rule::RealtimeDc4), H, RUN(realtimeFunction), "DLE DC4 fn …", "fn 1: real-time drawer pulse; other functions read and reported"},
    {ESC, 'B', -1, fixed(4), H, RUN(buzzer), "ESC B n t", "buzzer n times, t × 50 ms: `[beep]` in the transcript"},
    {DC2, 'T', -1, fixed(2), H, RUN(selfTest), "DC2 T", "self-test page (settings, interfaces, the serial line's speed, state, character tables), then a partial cut"},
    // images
    {GS, 'v', '0', rule(Rule::RasterBlock, 8), H, RUN(raster), "GS v 0 m xL xH yL yH …", "raster bit image, m 0-3 / 48-51 normal, double width, double height, both; dots beyond the paper are not kept; `[image W×H]` in the transcript"},
    {ESC, '*', -1, rule(Rule::ColumnBand, 5, 3), H, RUN(columnImage), "ESC * m nL nH …", "column bit image band, m 0/1 (8 dots) or 32/33 (24 dots), single density drawn two dots wide; printed by the next LF / ESC J / ESC d, bands printed without a gap join into one picture; dots beyond the paper are not kept"},
    {GS, '(', 'L', rule(Rule::Count16, 5, 3), H, RUN(graphics), "GS ( L pL pH m fn …", "graphics: fn 112 store raster (monochrome, x/y scale 1-2), 50 print it, 49 dot density, 48/51/52 capacities, 67 define / 69 print / 65 and 66 delete NV graphics (the key code list, 64, is not answered)"},
    {GS, '8', 'L', rule(Rule::Count32, 7, 3), H, RUN(graphics), "GS 8 L p1 p2 p3 p4 m fn …", "GS ( L with a 32-bit length"},
    {FS, 'p', -1, fixed(4), H, RUN(storedLogo), "FS p n m", "stored logo n, m 0-3 / 48-51 normal, double width, double height, both; logos 1-5 built in"},
    // symbols
    {GS, 'h', -1, fixed(3), H, RUN(barHeight), "GS h n", "bar height 1-255"},
    {GS, 'w', -1, fixed(3), H, RUN(moduleWidth), "GS w n", "module width 2-6 (1 takes the smallest, 2)"},
    {GS, 'H', -1, fixed(3), H, RUN(hriPosition), "GS H n", "HRI none/above/below/both"},
    {GS, 'f', -1, fixed(3), H, RUN(hriFont), "GS f n", "HRI font"},
    {GS, 'k', -1, rule(Rule::Barcode), H, RUN(barcode), "GS k m …", "function A (m 0-6, data until NUL) and B (m 65-78, n then data): the systems listed below"},
    {GS, '(', 'k', rule(Rule::Count16, 5, 3), H, RUN(symbol), "GS ( k pL pH cn fn …", "two-dimensional symbols: QR (cn 49), PDF417 (cn 48), MaxiCode (cn 50), see below"},
    {GS, 'Z', -1, fixed(3), H, RUN(twoDimensionalType), "GS Z n", "symbol for ESC Z: 0 PDF417, 1 DataMatrix, 2 QR"},
    {ESC, 'Z', -1, rule(Rule::Count16, 7, 5), H, RUN(twoDimensionalSymbol), "ESC Z m n k dL dH …", "0 PDF417 (m columns, n level 0-8, k row height 1-6 × the module, module 2 dots, narrowed to fit), 1 DataMatrix (m × n modules, k dots per module), 2 QR (m version, n level as L/M/Q/H, 0-3 or 30-33, k dots per module)"},
    // status
    {DLE, EOT, -1, fixed(3), H, RUN(realtimeStatus), "DLE EOT n", "real-time status 1-4, answered on arrival", true},
    {DLE, ENQ, -1, fixed(3), N, RUN(nothing), "DLE ENQ n", "real-time request (recover from an error): nothing to recover from", true},
    {GS, 'a', -1, fixed(3), H, RUN(automaticStatus), "GS a n", "automatic status back: with n ≠ 0 the 4-byte status is sent at once and whenever the state changes", true},
    {GS, 'r', -1, fixed(3), H, RUN(transmitStatus), "GS r n", "1/49 paper sensor, 2/50 drawer; answered in order"},
    {ESC, 'v', -1, rule(Rule::OptionalByte, 2), H, RUN(paperSensor), "ESC v [n]", "paper sensor, answered at once; a following 00/01 parameter byte is taken silently"},
    {GS, 'I', -1, fixed(3), H, RUN(printerId), "GS I n", "1-3 / 49-51 one byte; 65-68 `_` firmware / maker / model / serial text and NUL"},
    // accepted without effect
    {ESC, 'R', -1, fixed(3), N, RUN(nothing), "ESC R n", "international character set"},
    {ESC, '=', -1, fixed(3), N, RUN(nothing), "ESC = n", "peripheral device"},
    {ESC, 'r', -1, fixed(3), N, RUN(nothing), "ESC r n", "print colour"},
    {ESC, '%', -1, fixed(3), N, RUN(nothing), "ESC % n", "user-defined characters on/off"},
    {ESC, 'U', -1, fixed(3), N, RUN(nothing), "ESC U n", "unidirectional printing"},
    {ESC, 'c', -1, fixed(4), N, RUN(nothing), "ESC c x n", "paper sensors and panel buttons"},
    {ESC, '<', -1, fixed(2), N, RUN(nothing), "ESC <", "return home"},
    {ESC, 'L', -1, fixed(2), N, RUN(nothing), "ESC L", "page mode (standard mode is kept)"},
    {ESC, 'S', -1, fixed(2), N, RUN(nothing), "ESC S", "standard mode"},
    {ESC, 'T', -1, fixed(3), N, RUN(nothing), "ESC T n", "page mode direction"},
    {ESC, '?', -1, fixed(3), N, RUN(nothing), "ESC ? n", "cancel a user-defined character"},
    {GS, 'P', -1, fixed(4), N, RUN(nothing), "GS P x y", "motion units"},
    {GS, 'b', -1, fixed(3), N, RUN(nothing), "GS b n", "smoothing"},
    {FS, '.', -1, fixed(2), N, RUN(nothing), "FS .", "Kanji mode off"},
    {FS, '&', -1, fixed(2), N, RUN(nothing), "FS &", "Kanji mode on"},
    {FS, 'C', -1, fixed(3), N, RUN(nothing), "FS C n", "Kanji code system"},
    {FS, '!', -1, fixed(3), N, RUN(nothing), "FS ! n", "Kanji print mode"},
    {FS, '-', -1, fixed(3), N, RUN(nothing), "FS - n", "Kanji underline"},
    {FS, 'S', -1, fixed(4), N, RUN(nothing), "FS S n1 n2", "Kanji spacing"},
    {FS, 'W', -1, fixed(3), N, RUN(nothing), "FS W n", "Kanji quadruple size"},
    {FS, '(', 'A', rule(Rule::Count16, 5, 3), N, RUN(nothing), "FS ( A pL pH …", "Kanji character font"},
    {FS, '(', 'C', rule(Rule::Count16, 5, 3), N, RUN(nothing), "FS ( C pL pH …", "Kanji character code"},
    {ESC, 0x06, -1, fixed(3), N, RUN(nothing), "ESC ACK SOH", "another command set's status request (sent by clients probing the printer); not answered"},
    // read, skipped and reported
    {ESC, 'V', -1, fixed(3), S, RUN(rotation), "ESC V n", "90° rotation (reported when turned on)"},
    {ESC, 'e', -1, fixed(3), S, RUN(notModelled), "ESC e n", "reverse feed"},
    {GS, ':', -1, fixed(2), S, RUN(notModelled), "GS :", "macro definition"},
    {GS, '^', -1, fixed(5), S, RUN(notModelled), "GS ^ r t m", "macro execution"},
    {GS, '/', -1, fixed(3), S, RUN(notModelled), "GS / m", "print the downloaded bit image"},
    {GS, '$', -1, fixed(4), S, RUN(notModelled), "GS $ nL nH", "page mode vertical position"},
    {GS, '\\', -1, fixed(4), S, RUN(notModelled), "GS \\ nL nH", "page mode relative vertical position"},
    {GS, '*', -1, rule(Rule::DefinedImage, 4), S, RUN(imageNotDrawn), "GS * x y …", "downloaded bit image definition: x · y · 8 bytes skipped"},
    {GS, 'v', -1, rule(Rule::RasterBlock, 8), S, RUN(imageNotDrawn), "GS v m …", "other GS v functions: their raster bytes skipped"},
    {GS, '8', -1, rule(Rule::Count32, 7, 3), S, RUN(notSupported), "GS 8 x …", "other GS 8 functions: their data skipped"},
    {GS, '(', -1, rule(Rule::Count16, 5, 3), S, RUN(notSupported), "GS ( x pL pH …", "other GS ( functions: their pL pH bytes skipped"},
    {FS, '(', -1, rule(Rule::Count16, 5, 3), S, RUN(notSupported), "FS ( x pL pH …", "FS ( functions: their pL pH bytes skipped"},
  };
  // clang-format on
  return kTable;
}

std::span<const ControlEntry> controlTable() {
  static constexpr ControlEntry kControls[] = {
      {0x0A, RUN(lineFeed), "LF", "prints the line (an empty line feeds the line spacing)"},
      {0x0D, RUN(nothing), "CR", "ignored (auto line feed is off)"},
      {0x09, RUN(horizontalTab), "HT", "to the next tab stop (every 8 columns, or those ESC D set)"},
      {0x0C, RUN(formFeed), "FF", "prints a pending line"},
      {0x00, RUN(nothing), "NUL", "ignored"},
      {0x18, RUN(nothing), "CAN", "ignored (page mode only)"},
  };
  return kControls;
}

const ControlEntry* findControl(uint8_t byte) {
  for (const auto& c : controlTable())
    if (c.byte == byte) return &c;
  return nullptr;
}

#undef RUN

const CommandEntry* findCommand(const uint8_t* head, size_t n) {
  if (n < 2) return nullptr;
  const CommandEntry* any = nullptr;
  for (const auto& c : commandTable()) {
    if (c.intro != head[0] || c.code != head[1]) continue;
    if (c.sub < 0) {
      if (!any) any = &c;
    } else if (n > 2 && c.sub == head[2]) {
      return &c;
    } else if (n == 2 && !any) {
      any = &c;  // the length rule is the same for every function of one code
    }
  }
  return any;
}

const char* introducerName(uint8_t intro) {
  switch (intro) {
    case ESC:
      return "ESC";
    case GS:
      return "GS";
    case FS:
      return "FS";
    case DLE:
      return "DLE";
    case DC2:
      return "DC2";
    default:
      return "?";
  }
}

Span measure(const Length& length, const uint8_t* h, size_t n) {
  Span s;
  auto need = [&](size_t k) { return n < k; };
  auto u16 = [&](size_t i) { return static_cast<uint64_t>(h[i]) | static_cast<uint64_t>(h[i + 1]) << 8; };
  auto counted = [&](uint64_t bytes) {
    s.kind = Span::Kind::Counted;
    s.data = bytes;
    return s;
  };
  switch (length.rule) {
    case Rule::Fixed:
      if (need(length.head)) return s;
      s.kind = Span::Kind::Done;
      return s;
    case Rule::OptionalByte:
      if (need(length.head)) return s;
      s.kind = Span::Kind::Done;
      s.optionalByte = true;
      return s;
    case Rule::Cut:
      if (need(3)) return s;
      if ((h[2] == 65 || h[2] == 66 || h[2] == 97 || h[2] == 98 || h[2] == 103 || h[2] == 104) && need(4)) return s;
      s.kind = Span::Kind::Done;
      return s;
    case Rule::Barcode:
      if (need(3)) return s;
      if (h[2] < 65) {
        s.kind = Span::Kind::UntilNul;
        s.nulMax = 255;  // function-A data: at most 255 bytes before the NUL
        s.printable = true;
        return s;
      }
      if (need(4)) return s;
      return counted(h[3]);
    case Rule::Count16:
      if (need(length.head)) return s;
      return counted(u16(length.at));
    case Rule::Count32:
      if (need(length.head)) return s;
      return counted(u16(length.at) | u16(length.at + 2) << 16);
    case Rule::ColumnBand:
      if (need(5)) return s;
      return counted(u16(3) * ((h[2] == 32 || h[2] == 33) ? 3 : 1));
    case Rule::RasterBlock:
      if (need(8)) return s;
      return counted(u16(4) * u16(6));
    case Rule::DefinedImage:
      if (need(4)) return s;
      return counted(uint64_t{h[2]} * h[3] * 8);
    case Rule::TabStops:
      s.kind = Span::Kind::UntilNul;
      s.nulMax = 32;
      return s;
    case Rule::RealtimeDc4:
      if (need(3) || need(h[2] == 8 ? 10 : 5)) return s;
      s.kind = Span::Kind::Done;
      return s;
  }
  return s;
}

}  // namespace tavrosim
