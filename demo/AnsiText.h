/* SPDX-License-Identifier: MIT */
// The 8-bit form in which the panel hands text to the library: a private, writable, NUL-terminated
// Windows-1252 copy of a control's text, made for one call. The library may write into it (the decimal-list
// exports split it in place); the copy is dropped when the call returns.
#pragma once

#include <QString>
#include <string>

namespace tavropos::demo {

class AnsiText {
 public:
  // A character that Windows-1252 lacks becomes "?".
  explicit AnsiText(const QString& text);

  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  // Bytes before the terminating NUL.
  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;  // std::string keeps a NUL after its last byte, so data() is a C string
};

// The same conversion as plain bytes, for building and checking texts.
std::string toWindows1252(const QString& text);

}  // namespace tavropos::demo
