// SPDX-License-Identifier: MIT
#include "Commands.h"

namespace tavrosim {
namespace {

// Here n is the whole length of the command, introducer and code included, so ESC a n is fixed(3)
// and ESC W with its eight parameter bytes is fixed(10). The `at` field stays 0 because measure()
// does not read it for this rule.
constexpr Length fixed(uint8_t n) { return {Rule::Fixed, n, 0}; }
// In measure() only Fixed, OptionalByte, Count16 and Count32 take `head` from the row, and only
// the two Count rules take `at`. The other rules have their byte positions written into measure()
// itself, so changing the numbers in a Cut, Barcode, ColumnBand, RasterBlock, DefinedImage,
// TabStops or RealtimeDc4 row does not change how many bytes are read.
constexpr Length rule(Rule r, uint8_t head = 2, uint8_t at = 0) { return {r, head, at}; }

// Short aliases that keep a table row on one line. Rows marked N or S still need a correct length
// rule: without it their parameters and data would be taken for text or for new commands.
constexpr Support H = Support::Handled, N = Support::NoEffect, S = Support::Skipped;

}  // namespace

// Rows that share an introducer and code must also share their length rule, since findCommand()
// may answer from just two bytes, before the third one picks the row. A row with a third byte wins
// over the -1 row of the same code, so GS ( k is found as Symbol while a GS ( function without a
// row of its own falls to FunctionSkipped. The array is static, so the span and the entry pointers
// taken from it stay valid for the whole run. No head may grow beyond kMaxHead.
std::span<const CommandEntry> commandTable() {
  // clang-format off
  static constexpr CommandEntry kTable[] = {
    // text layout and character modes
    {CommandId::Reset, ESC, '@', -1, fixed(2), H, "ESC @", "all modes to power-on defaults, line buffer, stored symbol data and print-buffer graphics cleared"},
    {CommandId::Justify, ESC, 'a', -1, fixed(3), H, "ESC a n", "0-2 / 48-50 left, centre, right; taken when a line's first character arrives"},
    {CommandId::AbsolutePosition, ESC, '$', -1, fixed(4), H, "ESC $ nL nH", "next character at nL + 256·nH dots from the print area's left edge; beyond the line ignored"},
    {CommandId::RelativePosition, ESC, '\\', -1, fixed(4), H, "ESC \\ nL nH", "move by the signed nL + 256·nH dots within the line; beyond it ignored"},
    {CommandId::DefaultSpacing, ESC, '2', -1, fixed(2), H, "ESC 2", "line spacing 30 dots; a line moves the paper by max(tallest cell, spacing)"},
    {CommandId::LineSpacing, ESC, '3', -1, fixed(3), H, "ESC 3 n", "line spacing n dots"},
    {CommandId::CodeTable, ESC, 't', -1, fixed(3), H, "ESC t n", "character table (see the list of tables below)"},
    {CommandId::Encoding, FS, '(', 'C', rule(Rule::Count16, 5, 3), H, "FS ( C pL pH fn …", "fn 48 m: text encoding, m 1 the ESC t table, m 2 UTF-8 (a malformed sequence prints U+FFFD with a diagnostic; ESC @ returns to the table); fn 60 / 61 font priority: one font here, no effect"},
    {CommandId::Emphasis, ESC, 'E', -1, fixed(3), H, "ESC E n", "emphasis (DejaVu Sans Mono Bold)"},
    {CommandId::Emphasis, ESC, 'G', -1, fixed(3), H, "ESC G n", "double strike, drawn as emphasis"},
    {CommandId::Emphasis, GS, 'E', -1, fixed(3), H, "GS E n", "emphasis"},
    {CommandId::Font, ESC, 'M', -1, fixed(3), H, "ESC M n", "font A 12 × 24 / font B 9 × 17 (0, 1, 48, 49)"},
    {CommandId::PrintMode, ESC, '!', -1, fixed(3), H, "ESC ! n", "bit 0 font B, 3 emphasis, 4 double height, 5 double width, 7 underline; bits 1, 2, 6 have no effect"},
    {CommandId::CharacterSize, GS, '!', -1, fixed(3), H, "GS ! n", "width and height × 1-8"},
    {CommandId::Underline, ESC, '-', -1, fixed(3), H, "ESC - n", "underline 1 or 2 dots (not drawn on reversed text)"},
    {CommandId::Reverse, GS, 'B', -1, fixed(3), H, "GS B n", "white on black"},
    {CommandId::UpsideDown, ESC, '{', -1, fixed(3), H, "ESC { n", "upside down: each line turned by 180° within the printable width"},
    {CommandId::CharacterSpacing, ESC, ' ', -1, fixed(3), H, "ESC SP n", "right-side character spacing"},
    {CommandId::TabStops, ESC, 'D', -1, rule(Rule::TabStops), H, "ESC D n1 … NUL", "tab stops at columns n1 < n2 < … (at most 32); ESC D NUL clears them; default every 8 columns"},
    {CommandId::LeftMargin, GS, 'L', -1, fixed(4), H, "GS L nL nH", "left margin"},
    {CommandId::AreaWidth, GS, 'W', -1, fixed(4), H, "GS W nL nH", "print area width"},
    // paper motion, cutter, drawer, buzzer
    {CommandId::FeedLines, ESC, 'd', -1, fixed(3), H, "ESC d n", "print, then feed n lines"},
    {CommandId::FeedDots, ESC, 'J', -1, fixed(3), H, "ESC J n", "print and move the paper n dots from the line's top"},
    {CommandId::Cut, GS, 'V', -1, rule(Rule::Cut), H, "GS V m [n]", "0/48 full, 1/49 partial; 65/66 (and 97/98/103/104) feed n dots then cut. A cut ends the receipt"},
    {CommandId::PartialCut, ESC, 'i', -1, fixed(2), H, "ESC i", "partial cut"},
    {CommandId::PartialCut, ESC, 'm', -1, fixed(2), H, "ESC m", "partial cut"},
    {CommandId::DrawerPulse, ESC, 'p', -1, fixed(5), H, "ESC p m t1 t2", "drawer pulse, pin 2 or 5, times in the transcript; opens the drawer"},
    {CommandId::RealtimeFunction, DLE, DC4, -1, rule(Rule::RealtimeDc4), H, "DLE DC4 fn …", "fn 1 m t: real-time drawer pulse, pin 2 or 5, t × 100 ms, opens the drawer on arrival; fn 7 1: the 4-byte automatic status block, on arrival; fn 8 1 3 20 1 6 2 8: clear the buffers, on arrival (what is dropped logged, `[recovery]` in the transcript); fn 2 (power off), 3 (buzzer), 7 with other m read by their lengths and reported", true},
    {CommandId::Buzzer, ESC, 'B', -1, fixed(4), H, "ESC B n t", "buzzer n times, t × 50 ms: `[beep]` in the transcript"},
    {CommandId::Beeper, ESC, '(', 'A', rule(Rule::Count16, 5, 3), H, "ESC ( A pL pH fn …", "beeper: fn 48 n c t (pattern n, c times) and fn 97 m t (m times), t × 100 ms; `[beep]` in the transcript"},
    {CommandId::SelfTest, DC2, 'T', -1, fixed(2), H, "DC2 T", "self-test page (settings, interfaces, the serial line's speed, state, character tables), then a partial cut"},
    // page mode
    {CommandId::PageMode, ESC, 'L', -1, fixed(2), H, "ESC L", "page mode: text, symbols and images are placed in the print area and printed together by FF or ESC FF; `[page W×H dir n]` and the contents in reading order in the transcript"},
    {CommandId::StandardMode, ESC, 'S', -1, fixed(2), H, "ESC S", "back to standard mode; the page's data is dropped"},
    {CommandId::PrintArea, ESC, 'W', -1, fixed(10), H, "ESC W xL xH yL yH dxL dxH dyL dyH", "page mode print area: origin x, y and size dx × dy dots, clipped to the paper's width and 1662 dots of length (default: the paper's width × 1662)"},
    {CommandId::PrintDirection, ESC, 'T', -1, fixed(3), H, "ESC T n", "page mode direction 0-3 / 48-51: from the top left, bottom left (lines up the paper), bottom right (upside down), top right (lines down the paper)"},
    {CommandId::AbsoluteVertical, GS, '$', -1, fixed(4), H, "GS $ nL nH", "page mode: next line's top at nL + 256·nH dots from the area's start; ignored in standard mode"},
    {CommandId::RelativeVertical, GS, '\\', -1, fixed(4), H, "GS \\ nL nH", "page mode: move the vertical position by the signed nL + 256·nH dots; ignored in standard mode"},
    {CommandId::PrintPage, ESC, 0x0C, -1, fixed(2), H, "ESC FF", "page mode: print the page and stay in page mode, its data kept; ignored in standard mode"},
    // images
    {CommandId::Raster, GS, 'v', '0', rule(Rule::RasterBlock, 8), H, "GS v 0 m xL xH yL yH …", "raster bit image, m 0-3 / 48-51 normal, double width, double height, both; dots beyond the paper are not kept; `[image W×H]` in the transcript"},
    {CommandId::ColumnImage, ESC, '*', -1, rule(Rule::ColumnBand, 5, 3), H, "ESC * m nL nH …", "column bit image band, m 0/1 (8 dots, each bit 3 dots tall: a third of the vertical density) or 32/33 (24 dots), single density drawn two dots wide; printed by the next LF / ESC J / ESC d, bands printed without a gap join into one picture; dots beyond the paper are not kept"},
    {CommandId::Graphics, GS, '(', 'L', rule(Rule::Count16, 5, 3), H, "GS ( L pL pH m fn …", "graphics: fn 112 store raster (monochrome, x/y scale 1-2), 50 print it, 49 dot density, 48/51/52 capacities, 67 define / 69 print / 65 and 66 delete NV graphics, 64 the key code list (37 72 40, the key code pairs, NUL: every key in one block)"},
    {CommandId::Graphics, GS, '8', 'L', rule(Rule::Count32, 7, 3), H, "GS 8 L p1 p2 p3 p4 m fn …", "GS ( L with a 32-bit length"},
    {CommandId::StoredLogo, FS, 'p', -1, fixed(4), H, "FS p n m", "stored logo n, m 0-3 / 48-51 normal, double width, double height, both; logos 1-5 built in"},
    // symbols
    {CommandId::BarHeight, GS, 'h', -1, fixed(3), H, "GS h n", "bar height 1-255"},
    {CommandId::ModuleWidth, GS, 'w', -1, fixed(3), H, "GS w n", "module width 2-6 (1 takes the smallest, 2)"},
    {CommandId::HriPosition, GS, 'H', -1, fixed(3), H, "GS H n", "HRI none/above/below/both"},
    {CommandId::HriFont, GS, 'f', -1, fixed(3), H, "GS f n", "HRI font"},
    {CommandId::Barcode, GS, 'k', -1, rule(Rule::Barcode), H, "GS k m …", "function A (m 0-6, data until NUL) and B (m 65-78, n then data): the systems listed below"},
    {CommandId::Symbol, GS, '(', 'k', rule(Rule::Count16, 5, 3), H, "GS ( k pL pH cn fn …", "two-dimensional symbols: QR (cn 49), PDF417 (cn 48), MaxiCode (cn 50), see below"},
    {CommandId::TwoDimensionalType, GS, 'Z', -1, fixed(3), H, "GS Z n", "symbol for ESC Z: 0 PDF417, 1 DataMatrix, 2 QR"},
    {CommandId::TwoDimensionalSymbol, ESC, 'Z', -1, rule(Rule::Count16, 7, 5), H, "ESC Z m n k dL dH …", "0 PDF417 (m columns, n level 0-8, k row height 1-6 × the module, module 2 dots, narrowed to fit), 1 DataMatrix (m × n modules, k dots per module), 2 QR (m version, n level as L/M/Q/H, 0-3 or 30-33, k dots per module)"},
    // status
    {CommandId::RealtimeStatus, DLE, EOT, -1, fixed(3), H, "DLE EOT n", "real-time status 1-4, answered on arrival", true},
    {CommandId::RealtimeRequest, DLE, ENQ, -1, fixed(3), H, "DLE ENQ n", "on arrival: 1 recover from the error (offline) and print on from where printing stopped, 2 clear the buffers and recover; what is dropped is logged and `[recovery]` in the transcript", true},
    {CommandId::AutomaticStatus, GS, 'a', -1, fixed(3), H, "GS a n", "automatic status back: with n ≠ 0 the 4-byte status is sent at once and whenever the state changes", true},
    {CommandId::TransmitStatus, GS, 'r', -1, fixed(3), H, "GS r n", "1/49 paper sensor, 2/50 drawer; answered in order"},
    {CommandId::PaperSensor, ESC, 'v', -1, rule(Rule::OptionalByte, 2), H, "ESC v [n]", "paper sensor, answered at once; a following 00/01 parameter byte is taken silently"},
    {CommandId::PrinterId, GS, 'I', -1, fixed(3), H, "GS I n", "1-3 / 49-51 one byte; 65-68 `_` firmware / maker / model / serial text and NUL"},
    {CommandId::ProcessId, GS, '(', 'H', rule(Rule::Count16, 5, 3), H, "GS ( H pL pH fn m d1 d2 d3 d4", "fn 48 m 48: process ID response `37 22 d1 d2 d3 d4 00` (each d 0x20-0x7E) once what came before it has printed; a reply the link could not take is kept (the latest only), and each new connection's first request is answered first with the last ID printed before it; `[process-id]` in the transcript"},
    // accepted without effect
    {CommandId::Accepted, ESC, 'R', -1, fixed(3), N, "ESC R n", "international character set"},
    {CommandId::Accepted, ESC, '=', -1, fixed(3), N, "ESC = n", "peripheral device"},
    {CommandId::Accepted, ESC, 'r', -1, fixed(3), N, "ESC r n", "print colour"},
    {CommandId::Accepted, ESC, '%', -1, fixed(3), N, "ESC % n", "user-defined characters on/off"},
    {CommandId::Accepted, ESC, 'U', -1, fixed(3), N, "ESC U n", "unidirectional printing"},
    {CommandId::Accepted, ESC, 'c', -1, fixed(4), N, "ESC c x n", "paper sensors and panel buttons"},
    {CommandId::Accepted, ESC, '<', -1, fixed(2), N, "ESC <", "return home"},
    {CommandId::Accepted, ESC, '?', -1, fixed(3), N, "ESC ? n", "cancel a user-defined character"},
    {CommandId::Accepted, GS, 'P', -1, fixed(4), N, "GS P x y", "motion units"},
    {CommandId::Accepted, GS, 'b', -1, fixed(3), N, "GS b n", "smoothing"},
    {CommandId::Accepted, FS, '.', -1, fixed(2), N, "FS .", "Kanji mode off"},
    {CommandId::Accepted, FS, '&', -1, fixed(2), N, "FS &", "Kanji mode on"},
    {CommandId::Accepted, FS, 'C', -1, fixed(3), N, "FS C n", "Kanji code system"},
    {CommandId::Accepted, FS, '!', -1, fixed(3), N, "FS ! n", "Kanji print mode"},
    {CommandId::Accepted, FS, '-', -1, fixed(3), N, "FS - n", "Kanji underline"},
    {CommandId::Accepted, FS, 'S', -1, fixed(4), N, "FS S n1 n2", "Kanji spacing"},
    {CommandId::Accepted, FS, 'W', -1, fixed(3), N, "FS W n", "Kanji quadruple size"},
    {CommandId::Accepted, FS, '(', 'A', rule(Rule::Count16, 5, 3), N, "FS ( A pL pH …", "Kanji character font"},
    {CommandId::Accepted, ESC, 0x06, -1, fixed(3), N, "ESC ACK SOH", "another command set's status request (sent by clients probing the printer); not answered"},
    // read, skipped and reported
    {CommandId::Rotation, ESC, 'V', -1, fixed(3), S, "ESC V n", "90° rotation (reported when turned on)"},
    {CommandId::NotModelled, ESC, 'e', -1, fixed(3), S, "ESC e n", "reverse feed"},
    {CommandId::NotModelled, GS, ':', -1, fixed(2), S, "GS :", "macro definition"},
    {CommandId::NotModelled, GS, '^', -1, fixed(5), S, "GS ^ r t m", "macro execution"},
    {CommandId::NotModelled, GS, '/', -1, fixed(3), S, "GS / m", "print the downloaded bit image"},
    {CommandId::ImageSkipped, GS, '*', -1, rule(Rule::DefinedImage, 4), S, "GS * x y …", "downloaded bit image definition: x · y · 8 bytes skipped"},
    {CommandId::ImageSkipped, GS, 'v', -1, rule(Rule::RasterBlock, 8), S, "GS v m …", "other GS v functions: their raster bytes skipped"},
    {CommandId::FunctionSkipped, GS, '8', -1, rule(Rule::Count32, 7, 3), S, "GS 8 x …", "other GS 8 functions: their data skipped"},
    {CommandId::FunctionSkipped, GS, '(', -1, rule(Rule::Count16, 5, 3), S, "GS ( x pL pH …", "other GS ( functions: their pL pH bytes skipped"},
    {CommandId::FunctionSkipped, ESC, '(', -1, rule(Rule::Count16, 5, 3), S, "ESC ( x pL pH …", "other ESC ( functions: their pL pH bytes skipped"},
    {CommandId::FunctionSkipped, FS, '(', -1, rule(Rule::Count16, 5, 3), S, "FS ( x pL pH …", "FS ( functions: their pL pH bytes skipped"},
  };
  // clang-format on
  return kTable;
}

// The introducers have no row here, because they open a command and are looked up in
// commandTable(). EOT, ENQ and DC4 have none either: in this command set they only appear as the
// second byte after DLE.
std::span<const ControlEntry> controlTable() {
  // 0x0C stands here as FF and also as the second byte of ESC FF in commandTable(), so a byte may
  // be looked up here only when it lies outside a command.
  static constexpr ControlEntry kControls[] = {
      {CommandId::LineFeed, 0x0A, "LF", "prints the line (an empty line feeds the line spacing)"},
      {CommandId::CarriageReturn, 0x0D, "CR", "ignored (auto line feed is off)"},
      {CommandId::HorizontalTab, 0x09, "HT", "to the next tab stop (every 8 columns, or those ESC D set)"},
      {CommandId::FormFeed, 0x0C, "FF",
       "prints a pending line; in page mode prints the page and returns to standard mode"},
      {CommandId::Nul, 0x00, "NUL", "ignored"},
      {CommandId::Cancel, 0x18, "CAN", "page mode: the current area's data dropped; ignored in standard mode"},
  };
  return kControls;
}

// Null means the byte has no row, which is as true of an introducer such as 0x1B as of a printable
// character. The caller does not own the result, which points into the static table.
const ControlEntry* findControl(uint8_t byte) {
  // The loop variable has to be a reference: its address is returned, and the address of a copy
  // would dangle.
  for (const auto& c : controlTable())
    if (c.byte == byte) return &c;
  return nullptr;
}

// Scans the whole table for the best row: an exact third byte returns at once, otherwise the -1
// row of that code is the fallback. With only two bytes the answer is provisional. For 1D 28 it is
// the GS ( L row, the first in table order, whose length rule can be used but whose id, Graphics,
// cannot; once the third byte is there the lookup has to be repeated to get the real id.
const CommandEntry* findCommand(const uint8_t* head, size_t n) {
  // Must come before the loop, which reads head[0] and head[1]. Null therefore has two meanings:
  // too few bytes so far, or, with two or more, a command the table does not know.
  if (n < 2) return nullptr;
  const CommandEntry* any = nullptr;
  for (const auto& c : commandTable()) {
    if (c.intro != head[0] || c.code != head[1]) continue;
    // `sub` is a signed 16-bit value, so the -1 wildcard cannot be confused with a third byte of
    // 0xFF, which compares as 255.
    if (c.sub < 0) {
      // Only remembered, not returned, so that an exact row further down can still win and the
      // result does not depend on exact rows standing before the wildcard.
      if (!any) any = &c;
    } else if (n > 2 && c.sub == head[2]) {
      return &c;
    } else if (n == 2 && !any) {
      any = &c;  // the length rule is the same for every function of one code
    }
  }
  // With three bytes this is the wildcard row, or null when the code has none. GS v followed by
  // '1', for example, misses the GS v 0 row and ends as ImageSkipped.
  return any;
}

// Names just the bytes that can start a command in commandTable(). The result is a string literal
// and is not null for any input, which commandName() relies on when it builds a std::string from
// it. A new introducer needs a case here as well as its table rows.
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

// Keeps no state between calls: it looks at the n head bytes received so far and answers More
// until they settle the length, so it can be called again after each new byte. Each case checks
// the byte count before it reads a parameter, and that order must stay, because bytes from h[n] on
// have not arrived. `data` counts only what follows the head.
Span measure(const Length& length, const uint8_t* h, size_t n) {
  Span s;
  // True while fewer than k bytes are there; returning `s` at that point returns the untouched
  // default, kind More.
  auto need = [&](size_t k) { return n < k; };
  // Low byte first, and 64 bits wide unlike u16() in CommandBytes.h, so that the shifts and
  // products below cannot overflow. The caller must have checked that i + 1 is below n.
  auto u16 = [&](size_t i) { return static_cast<uint64_t>(h[i]) | static_cast<uint64_t>(h[i + 1]) << 8; };
  // A count of zero still gives Counted with `data` 0, not Done, so whoever uses the span has to
  // cope with data that is already at its end.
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
    // Done comes as soon as the head is there, without waiting for the optional byte: the host may
    // send nothing more until it has its answer. The flag leaves it to the caller to look at the
    // next byte when one arrives.
    case Rule::OptionalByte:
      if (need(length.head)) return s;
      s.kind = Span::Kind::Done;
      s.optionalByte = true;
      return s;
    case Rule::Cut:
      if (need(3)) return s;
      // The fourth byte is awaited only for the modes that carry a feed distance. 1D 56 00 is
      // complete at three bytes, while 1D 56 42 (m = 66) stays More until n arrives; waiting for
      // it after m = 0 would swallow the first byte of the next command.
      if ((h[2] == 65 || h[2] == 66 || h[2] == 97 || h[2] == 98 || h[2] == 103 || h[2] == 104) && need(4)) return s;
      s.kind = Span::Kind::Done;
      return s;
    case Rule::Barcode:
      if (need(3)) return s;
      // The split at 65 covers every value of m, whether or not a barcode system exists for it, so
      // an unsupported m still has a defined length. 1D 6B 04 opens data up to a NUL, while 1D 6B
      // 49 0C (m = 73) announces 12 bytes.
      if (h[2] < 65) {
        s.kind = Span::Kind::UntilNul;
        s.nulMax = 255;  // function-A data: at most 255 bytes before the NUL
        // Lets a missing NUL be noticed at the next control byte, such as the ESC of a following
        // command, instead of after 255 bytes of lost input.
        s.printable = true;
        return s;
      }
      if (need(4)) return s;
      return counted(h[3]);
    // The row must keep `at` + 2 within `head`, since the check on `head` is the only guard for
    // reading the count. GS ( k 03 00 has its count at 3 and gives 3 data bytes; ESC Z has three
    // parameters first, hence head 7 and count at 5.
    case Rule::Count16:
      if (need(length.head)) return s;
      return counted(u16(length.at));
    case Rule::Count32:
      if (need(length.head)) return s;
      // Joins two 16-bit halves, low half first: 00 00 01 00 gives 0 | 1 << 16, or 65536 bytes.
      // The upper half is already 64 bits wide when shifted, so even FF FF FF FF stays a positive
      // count.
      return counted(u16(length.at) | u16(length.at + 2) << 16);
    case Rule::ColumnBand:
      if (need(5)) return s;
      // Modes 32 and 33 hold 24 dots per column, hence three bytes; any other m counts one. With m
      // = 33 and nL nH = 80 01 there are 384 columns and 1152 data bytes.
      return counted(u16(3) * ((h[2] == 32 || h[2] == 33) ? 3 : 1));
    case Rule::RasterBlock:
      if (need(8)) return s;
      // The first factor is the row width in bytes, not dots, and m in h[3] does not affect the
      // length because scaling happens only when drawing. 30 00 18 00 means 48 bytes by 24 rows,
      // 1152 in all. The largest product, 65535 · 65535, would not fit a 32-bit int.
      return counted(u16(4) * u16(6));
    case Rule::DefinedImage:
      if (need(4)) return s;
      // Both sizes are in units of 8 dots, so x = 6 and y = 3 make 48 by 24 dots, which is 6 · 3 ·
      // 8 = 144 bytes. If either is zero, no data follows.
      return counted(uint64_t{h[2]} * h[3] * 8);
    // Nothing to wait for, as the two bytes that selected this rule are the whole head.
    // `printable` stays false because the data are column numbers, and stops such as 8 or 16 lie
    // below 0x20.
    case Rule::TabStops:
      s.kind = Span::Kind::UntilNul;
      s.nulMax = 32;
      return s;
    case Rule::RealtimeDc4:
      if (need(3)) return s;
      // The function number alone decides the length, and a function not named here counts as 5
      // bytes. The long form matters for fn 8: its parameters 01 03 14 01 06 02 08 include values
      // that are control codes elsewhere, so the command must be held together as 10 bytes.
      if (need(h[2] == 8 ? 10 : h[2] == 3 ? 8 : h[2] == 7 ? 4 : 5)) return s;
      s.kind = Span::Kind::Done;
      return s;
  }
  // Each rule above returns from its own case, so this is reached only by a value outside the
  // enum, and it then answers More. With no default case, compilers that check enum switches can
  // point out a newly added rule that has no case.
  return s;
}

}  // namespace tavrosim
