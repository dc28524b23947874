/* SPDX-License-Identifier: MIT */
// UTF-8 text of a handle's text call, converted on the call's stack into the printer's character tables
// (charsets.h), with the reason when it cannot be sent as it is.
#pragma once

#include "frame.h"

namespace tavropos {

class Utf8Text {
 public:
  // Converts `utf8` (NULL stays NULL, for the export to refuse). False, reason recorded, for malformed text or
  // text longer than any text frame holds; true with reason "not printable" recorded when some characters
  // are in no table the printer holds and go out as '?'.
  explicit Utf8Text(const char* utf8, const char* argument) noexcept;
  explicit operator bool() const { return accepted_; }
  const char* text() const { return missing_ ? nullptr : asIs_ != nullptr ? asIs_ : converted_; }

 private:
  bool missing_;
  const char* asIs_ = nullptr;  // an ASCII text that fits a frame goes out as given, without a copy
  bool accepted_ = false;
  char converted_[kTextFrameCapacity + 1];
};

}  // namespace tavropos
