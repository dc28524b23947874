/* SPDX-License-Identifier: MIT */
// UTF-8 text to the bytes of the printer's 8-bit character tables: Windows-1252 (ESC t 16, which every text frame
// selects in its header) wherever it holds the characters, and for a run it lacks a switch to the first table that
// holds them (ESC t n), with the switch back to 16 where the run ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavropos {

// The tables a converted text may switch to (ESC t n), in the order they are tried after Windows-1252.
inline constexpr uint8_t kTableWindows1252 = 16;
inline constexpr uint8_t kTableWindows1250 = 45;  // Central European
inline constexpr uint8_t kTableWindows1251 = 46;  // Cyrillic
inline constexpr uint8_t kTableWindows1253 = 47;  // Greek
inline constexpr uint8_t kTableWindows1254 = 48;  // Turkish
inline constexpr uint8_t kTableWindows1257 = 51;  // Baltic

struct TextConversion {
  size_t length = 0;              // bytes written to out, NUL not counted
  size_t unprintable = 0;         // characters no table holds, written as '?'
  uint32_t firstUnprintable = 0;  // the first such code point
  bool malformed = false;         // then nothing useful is in out
  bool control = false;           // a control byte, a command rather than text: nothing useful in out either
  size_t malformedAt = 0;         // byte offset of the first malformed sequence or control byte
  uint8_t controlByte = 0;
  bool overflow = false;  // out too small (nothing useful in out)
  size_t needed = 0;      // the length the converted text takes, also when it did not fit
};

// Converts the NUL-terminated UTF-8 text `in` (a null pointer reads as the empty text) into `out`, which holds
// `capacity` bytes including the NUL. Text takes no commands: a C0 control other than tab, line feed and carriage
// return, or DEL, stops it like a malformed sequence. A base character followed by combining marks is composed
// where a table holds the composed character (as NFC composes it); zero-width characters and the byte-order mark
// print as nothing. The result ends in Windows-1252 again and holds no NUL before its end. When
// the text is malformed, holds a control byte or does not fit, length is 0 and out (if it has room for a byte) is the
// empty string. The converted text is never longer than twice the UTF-8 text plus 3 bytes (the final switch back).
// Reading stops at the first malformed sequence; a text that does not fit is still read to its end, so a malformed
// sequence further on is reported too and unprintable counts the whole text.
TextConversion fromUtf8(const char* in, char* out, size_t capacity) noexcept;

// The length of the run of text bytes (printable ASCII, tab, line feed, carriage return) at the start of
// text[0..n): such a run converts to itself.
size_t asciiPrefix(const char* text, size_t n) noexcept;

}  // namespace tavropos
