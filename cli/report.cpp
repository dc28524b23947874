// SPDX-License-Identifier: MIT
#include "report.h"

#include <TavroPos.h>

#include <cstdio>
#include <iostream>

#include "input.h"

namespace tavropos::cli {

Reason lastReason() {
  char text[512] = {};
  Reason r;
  r.code = TavroPos_LastError(text, static_cast<int32_t>(sizeof text));
  r.words = text;
  return r;
}

int exitFor(int32_t code) {
  switch (code) {
#define TAVROPOS_REASON(value, name, category, exit, words) \
  case value:                                               \
    return exit;
#include <TavroPos.reasons.inc>
#undef TAVROPOS_REASON
  }
  return kNoConnection;  // a code newer than this program: the library failed on its side
}

std::string terminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8SequenceAt(text, i);
    const auto c = static_cast<unsigned char>(text[i]);
    // C1 controls are U+0080..U+009F: C2 80..C2 9F.
    const bool control = n == 0 || (n == 1 && (c < 0x20 || c == 0x7F)) ||
                         (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (!control) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    for (size_t k = 0; k < (n == 0 ? 1 : n); ++k) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i + k]));
      out += hex;
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

int Report::finish(int exit, const Reason& reason) {
  if (!exit_) {
    exit_ = exit;
    reason_ = reason;
  }
  return *exit_;
}

int Report::fail(int exit, const std::string& message, const Reason& reason) {
  if (!exit_) warn(message);
  return finish(exit, reason);
}

void Report::warn(const std::string& message) { std::cerr << "tavropos: " << terminalSafe(message) << "\n"; }

void Report::print(std::ostream& out) const {
  Json object = fields_;
  const int exit = exitCode();
  object["ok"] = exit == kDone;
  object["exit"] = exit;
  object["reason_code"] = reason_.code;
  object["reason"] = reason_.words;
  // A target or words that are no UTF-8 must not stop the object: such bytes become U+FFFD.
  out << object.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace tavropos::cli
