/* SPDX-License-Identifier: MIT */
// UTF-8 text of a handle's text call, converted on the call's stack into the printer's character tables
// (charsets.h), with the reason when it cannot be sent as it is.
#pragma once

#include "frame.h"

namespace tavropos {

class Utf8Text {
 public:
  // Converts `utf8` (NULL stays NULL, for the export to refuse). False, reason recorded, for malformed text, a
  // control byte, or text longer in the printer's bytes than `limit` (the export's own, in the same words as
  // its flat export's refusal); true with reason "not printable" recorded when some characters are in no table
  // the printer holds and go out as '?'.
  Utf8Text(const char* utf8, const char* argument, size_t limit) noexcept;
  explicit operator bool() const { return accepted_; }
  const char* text() const { return missing_ ? nullptr : asIs_ != nullptr ? asIs_ : converted_; }

 private:
  bool missing_;
  const char* asIs_ = nullptr;  // an ASCII text that fits a frame goes out as given, without a copy
  bool accepted_ = false;
  char converted_[kTextFrameCapacity + 1];
};

}  // namespace tavropos
