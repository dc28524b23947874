// SPDX-License-Identifier: MIT
// The refusal rules every export applies before it builds a frame: a missing text or list, an argument code outside
// its table, data longer than the frame holds. Each check that fails records its reason, naming the rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "codes.h"
#include "reasons.h"

namespace tavropos {

// The byte of `code` in `table`; none (and the reason) when the code is outside it.
template <size_t N>
std::optional<uint8_t> mapCode(const CodeTable<N>& table, const char* argument, int32_t code) {
  const auto byte = table[code];
  if (!byte) reasons::recordNamed(Why::kOutside, argument, code, table.firstCode, table.firstCode + int64_t{N} - 1);
  return byte;
}

// False (and the reason) when the caller passed no text or list.
inline bool present(const void* pointer, const char* argument) {
  if (pointer != nullptr) return true;
  reasons::recordNamed(Why::kMissing, argument);
  return false;
}

// False (and the reason) for a number outside first..last.
inline bool within(int32_t value, const char* argument, int32_t first, int32_t last) {
  if (value >= first && value <= last) return true;
  reasons::recordNamed(Why::kOutside, argument, value, first, last);
  return false;
}

// Reads the length of `text` without looking further than one byte past `limit`; false (and the reason, with the
// text's whole length) when it is longer than `limit`.
inline bool fits(const char* text, const char* argument, size_t limit, size_t& length) {
  length = ::strnlen(text, limit + 1);
  if (length <= limit) return true;
  reasons::recordNamed(Why::kTooLong, argument, static_cast<int64_t>(std::strlen(text)), static_cast<int64_t>(limit));
  return false;
}

}  // namespace tavropos
