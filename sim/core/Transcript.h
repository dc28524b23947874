/* SPDX-License-Identifier: MIT */
// The text form of a receipt: the printed lines (UTF-8), text placed on a line at its column, one
// line per symbol with its type and data, and the drawer pulses, beeps, cuts and diagnostics, each in
// brackets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Paper.h"

namespace tavrosim {

std::string transcript(const Receipt& r);
// A byte as two upper-case hex digits, as transcripts and diagnostics show it.
std::string hexByte(uint8_t b);
// Bytes 20..7E as they are (a backslash doubled), others as \xNN.
std::string printable(std::string_view bytes);

}  // namespace tavrosim
