// SPDX-License-Identifier: MIT
#include "utf8text.h"

#include <cstring>

#include "charsets.h"
#include "reasons.h"

namespace tavropos {

Utf8Text::Utf8Text(const char* utf8, const char* argument, size_t limit) noexcept : missing_(utf8 == nullptr) {
  if (missing_) {
    // Null passes the bool test too, so a true result does not promise a non-null text().
    accepted_ = true;
    return;
  }
  const size_t length = std::strlen(utf8);
  if (length <= kTextFrameCapacity && asciiPrefix(utf8, length) == length) {
    // Only the pointer is kept, so the caller's string must outlive this object.
    asIs_ = utf8;
    accepted_ = true;
    return;
  }
  const TextConversion c = fromUtf8(utf8, converted_, sizeof converted_);
  // Malformed text takes precedence when both flags are set; accepted_ keeps its initial false on
  // this return.
  if (c.malformed || c.control) {
    reasons::recordNamed(c.malformed ? Why::kMalformedText : Why::kControlInText, argument,
                         static_cast<int64_t>(c.malformedAt), c.controlByte, 1);
    return;
  }
  if (c.overflow || c.length > limit) {
    reasons::recordNamed(Why::kTooLong, argument, static_cast<int64_t>(c.needed), static_cast<int64_t>(limit));
    return;
  }
  // Unlike the checks above, this one records a reason without returning, so the text is still
  // accepted.
  if (c.unprintable > 0)
    reasons::record(Why::kNotPrintable, static_cast<int64_t>(c.unprintable), int64_t{c.firstUnprintable});
  accepted_ = true;
}

}  // namespace tavropos
