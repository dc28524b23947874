/* SPDX-License-Identifier: MIT */
// The operations a job document is made of, as one table: each row names an operation, says what its value and
// options may be, and how it prints through the library's handle interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Json.h"

struct TavroPos_Printer;

namespace tavroserve {

// Bounds of what one operation may carry.
inline constexpr size_t kMaxRawBytes = 1 << 20;    // a raw operation's bytes, decoded
inline constexpr size_t kMaxImageBytes = 1 << 20;  // an image's PNG file, decoded

// Checks one operation (`path` is where it is in the document, `operations[3]`) and writes its canonical form,
// every option given its value or its default, to `canonical`; false with the field and the reason in `why`.
bool checkOperation(const Json& operation, const std::string& path, Json& canonical, Refusal& why);

// What printing an operation came to: done, or the library's reason for the call that failed.
struct Printed {
  bool done = true;
  int32_t reason = 0;
  std::string words;
};

// Prints one operation in its canonical form (as checkOperation() wrote it).
Printed printOperation(TavroPos_Printer* printer, const Json& canonical);

// A text operation in canonical form: one centred bold line, as a reprint's stamp.
Json stampOperation(const std::string& text);

// Base64 (the standard alphabet, with padding) of bytes, and back; decoding fails on any malformed input and on
// more than `maxBytes` bytes.
std::string toBase64(std::string_view bytes);
bool fromBase64(std::string_view text, size_t maxBytes, std::string& bytes);

}  // namespace tavroserve
