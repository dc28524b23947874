/* SPDX-License-Identifier: MIT */
// The printer's command set as one table of syntax: each command's id, introducer and code, how long
// it is and how well it is supported. The framer, the real-time scanner of the endpoint readers, the
// interpreter (which maps each id to its own handler) and the support list of sim/README.md all read
// this table; it knows nothing of how a command is carried out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrosim {

inline constexpr uint8_t DLE = 0x10, DC2 = 0x12, ESC = 0x1B, FS = 0x1C, GS = 0x1D, EOT = 0x04, ENQ = 0x05, DC4 = 0x14;

enum class Support : uint8_t {
  Handled,   // changes the paper, the modes or answers the host
  NoEffect,  // read with its parameters, changes nothing on this paper model
  Skipped,   // read with its parameters (and data), a diagnostic, no effect
};

// How a command's length follows from its own bytes. `head` is the number of bytes up to and
// including the last fixed parameter; `at` is where a length field starts.
enum class Rule : uint8_t {
  Fixed,         // `head` bytes
  OptionalByte,  // `head` bytes, then a parameter byte 00/01 taken silently if it follows (ESC v)
  Cut,           // GS V m: 3 bytes, 4 when m is 65/66/97/98/103/104
  Barcode,       // GS k m: m < 65 data until NUL (20-7E only, at most 255), otherwise n then n bytes
  Count16,       // `head` bytes, then nL + 256·nH bytes of data, the count at `at`
  Count32,       // `head` bytes, then p1 + p2·2^8 + p3·2^16 + p4·2^24 bytes, the count at `at`
  ColumnBand,    // ESC * m nL nH: nL + 256·nH columns of 1 byte (m 0/1) or 3 bytes (m 32/33)
  RasterBlock,   // GS v 0 m xL xH yL yH: (xL + 256·xH) · (yL + 256·yH) bytes
  DefinedImage,  // GS * x y: x · y · 8 bytes
  TabStops,      // ESC D: data until NUL, at most 32 bytes
  RealtimeDc4,   // DLE DC4 fn: 5 bytes; fn 3 8 bytes, fn 7 4 bytes, fn 8 10 bytes
};

struct Length {
  Rule rule = Rule::Fixed;
  uint8_t head = 2;
  uint8_t at = 0;
};

// What a command is, whatever bytes select it: rows with the same meaning share an id (ESC E, ESC G
// and GS E are all Emphasis), and the control bytes have theirs.
enum class CommandId : uint8_t {
  // control bytes
  LineFeed,
  CarriageReturn,
  HorizontalTab,
  FormFeed,
  Nul,
  Cancel,
  // text layout and character modes
  Reset,
  Justify,
  AbsolutePosition,
  RelativePosition,
  DefaultSpacing,
  LineSpacing,
  CodeTable,
  Emphasis,
  Font,
  PrintMode,
  CharacterSize,
  Underline,
  Reverse,
  UpsideDown,
  CharacterSpacing,
  TabStops,
  LeftMargin,
  AreaWidth,
  // paper, cutter, drawer, buzzer
  FeedLines,
  FeedDots,
  Cut,
  PartialCut,
  DrawerPulse,
  RealtimeFunction,
  Buzzer,
  Beeper,
  Encoding,
  SelfTest,
  // page mode
  PageMode,
  StandardMode,
  PrintArea,
  PrintDirection,
  AbsoluteVertical,
  RelativeVertical,
  PrintPage,
  // images
  Raster,
  ColumnImage,
  Graphics,
  StoredLogo,
  // symbols
  BarHeight,
  ModuleWidth,
  HriPosition,
  HriFont,
  Barcode,
  Symbol,
  TwoDimensionalType,
  TwoDimensionalSymbol,
  // status
  RealtimeStatus,
  RealtimeRequest,
  AutomaticStatus,
  TransmitStatus,
  PaperSensor,
  PrinterId,
  ProcessId,
  // read and dropped
  Accepted,         // no effect on this paper model
  NotModelled,      // a diagnostic
  Rotation,         // a diagnostic when turned on
  ImageSkipped,     // bit image data skipped, a diagnostic
  FunctionSkipped,  // a function's counted data skipped, a diagnostic
  Count_
};
inline constexpr size_t kCommandIds = static_cast<size_t>(CommandId::Count_);

struct CommandEntry {
  CommandId id;
  uint8_t intro;
  uint8_t code;
  int16_t sub;  // the third byte when it names the function (GS ( k, GS v 0); -1 for any
  Length length;
  Support support;
  const char* syntax;     // as the support list shows it
  const char* notes;      // what the printer does with it
  bool realtime = false;  // answered on arrival by the endpoint reader
};

// Every command this printer reads, in the order the support list shows them.
std::span<const CommandEntry> commandTable();

// The control bytes that are not introducers, as the interpreter takes them outside a command; any
// other byte below 20 is ignored with a diagnostic.
struct ControlEntry {
  CommandId id;
  uint8_t byte;
  const char* syntax;
  const char* notes;
};
std::span<const ControlEntry> controlTable();
const ControlEntry* findControl(uint8_t byte);
// The command a head begins with: the row for its introducer and code (and third byte once there).
const CommandEntry* findCommand(const uint8_t* head, size_t n);
// The name an introducer and code are known by ("ESC a", "GS ( k", "DLE EOT").
const char* introducerName(uint8_t intro);

// What the bytes of a command head so far say about its length.
struct Span {
  enum class Kind : uint8_t { More, Done, Counted, UntilNul };
  Kind kind = Kind::More;
  uint64_t data = 0;       // Counted: data bytes after the head
  size_t nulMax = 0;       // UntilNul: most bytes before the NUL
  bool printable = false;  // UntilNul: only 20-7E may come before the NUL
  bool optionalByte = false;
};
Span measure(const Length& length, const uint8_t* head, size_t n);

// Longest command head (parameters before any data) in the table.
constexpr size_t kMaxHead = 16;

}  // namespace tavrosim
