/* SPDX-License-Identifier: MIT */
// The text form of a receipt: the printed lines (UTF-8), text placed on a line at its column, one
// line per symbol with its type and data, and the drawer pulses, beeps, cuts, diagnostics, recoveries
// and process IDs, each in brackets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Paper.h"

namespace tavrosim {

std::string transcript(const Receipt& r);
// The word a note is shown with ("drawer", "recovery", "process-id", …): in brackets in the transcript, and
// as the name of its event in the control API.
const char* noteName(Note::Kind k);
// A byte as two upper-case hex digits, as transcripts and diagnostics show it.
std::string hexByte(uint8_t b);
// Bytes 20..7E as they are (a backslash doubled), others as \xNN.
std::string printable(std::string_view bytes);

}  // namespace tavrosim
