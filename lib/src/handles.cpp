// SPDX-License-Identifier: MIT
// The handle functions beside open, close and confirm: the reason of the thread's last call, raw bytes, the link
// kind and the UTF-8 conversion for the flat text exports.
#include <cstring>

#include "TavroPos.h"
#include "charsets.h"
#include "checks.h"
#include "connection.h"
#include "exports.h"
#include "reasons.h"

namespace tavropos::impl {

// Reads the thread's reason without recording a new one. A NULL text or a size below 1 skips the
// words and still returns the code.
int32_t TavroPos_LastError(char* text, int32_t size) {
  const Reason& r = reasons::slot();
  if (text != nullptr && size > 0) reasons::format(r, text, static_cast<size_t>(size));
  return reasons::code(r);
}

int32_t TavroPos_Write(Connection& connection, const uint8_t* bytes, int32_t count) {
  if (!present(bytes, "bytes")) return kNotDone;
  if (count <= 0) {
    reasons::record(Why::kByteCount, count);
    return kNotDone;
  }
  if (count > TAVROPOS_WRITE_MAX) {
    reasons::recordNamed(Why::kOutside, "count", count, 1, TAVROPOS_WRITE_MAX);
    return kNotDone;
  }
  trace::frame(bytes, static_cast<size_t>(count));
  LockedConnection locked(connection);
  return locked.send(bytes, static_cast<size_t>(count)) ? kDone : kNotDone;
}

int32_t TavroPos_LinkKind(Connection& connection) {
  LockedConnection locked(connection);
  return linkKind(*locked);
}

int32_t TavroPos_FromUtf8(const char* utf8, char* text, int32_t size) {
  constexpr int32_t kRefused = -1;
  if (!present(utf8, "utf8") || !present(text, "text")) return kRefused;
  if (size <= 0) {
    reasons::recordNamed(Why::kOutside, "size", size, 1, INT32_MAX);
    return kRefused;
  }
  // The conversion writes while it reads: its output must not overlap its input.
  const auto in = reinterpret_cast<uintptr_t>(utf8);
  const auto out = reinterpret_cast<uintptr_t>(text);
  if (out < in + std::strlen(utf8) + 1 && in < out + static_cast<size_t>(size)) {
    reasons::record(Why::kAliased);
    return kRefused;
  }
  const TextConversion c = fromUtf8(utf8, text, static_cast<size_t>(size));
  if (c.malformed || c.control) {
    reasons::recordNamed(c.malformed ? Why::kMalformedText : Why::kControlInText, "utf8",
                         static_cast<int64_t>(c.malformedAt), c.controlByte, 0);
    return kRefused;
  }
  if (c.overflow) {
    reasons::record(Why::kTextTooSmall, size);
    return kRefused;
  }
  if (c.unprintable > 0)
    reasons::record(Why::kNotPrintable, static_cast<int64_t>(c.unprintable), int64_t{c.firstUnprintable});
  return static_cast<int32_t>(c.length);
}

}  // namespace tavropos::impl
