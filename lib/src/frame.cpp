// SPDX-License-Identifier: MIT
#include "frame.h"

#include <cstdint>

namespace tavropos {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool parseDecimal(const char* text, int32_t& value) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    // The bound sits one past INT32_MAX so that "-2147483648" passes; the same digits without the
    // minus are refused once the sign is applied. Testing at each digit keeps the 64-bit magnitude
    // from overflowing on a long token.
    if (magnitude > int64_t{INT32_MAX} + 1) return false;
  }
  while (isSpace(*p)) ++p;
  if (*p != '\0') return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

bool DecimalList::next(Token& token) {
  if (next_ == nullptr) return false;
  while (*next_ == ',') ++next_;
  if (*next_ == '\0') {
    next_ = nullptr;
    return false;
  }
  char* start = next_;
  while (*next_ != '\0' && *next_ != ',') ++next_;
  if (*next_ == ',') {
    *next_++ = '\0';
  } else {
    next_ = nullptr;
  }
  // A token that is no number still returns true, so the caller must test isNumber: ",12,,x,"
  // gives 12, then x with isNumber false, then the end.
  token.isNumber = parseDecimal(start, token.value);
  return true;
}

}  // namespace tavropos

using namespace tavropos;
