/* SPDX-License-Identifier: MIT */
// The reason the calling thread's last handle call gave, as a code and (when asked) its words.
#pragma once

#include <cstdint>
#include <string>

#include "TavroPos.h"

inline int32_t lastError(std::string* words = nullptr) {
  char text[256] = "";
  const int32_t code = TavroPos_LastError(text, sizeof text);
  if (words) *words = text;
  return code;
}
