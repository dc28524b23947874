// SPDX-License-Identifier: MIT
// What the printer says about itself, in words and as JSON fields: its link, its status, why it is not ready,
// the drawer.
#pragma once

#include <TavroPos.h>

#include <cstdint>
#include <optional>
#include <string>

#include "report.h"

namespace tavropos::cli {

// The link kind's name in JSON ("tcp", "serial", ...) and in words.
const char* linkName(int32_t kind);
const char* linkWords(int32_t kind);
// A status code read with `model` in words.
std::string statusWords(int32_t model, int32_t status);

struct State {
  int32_t link = TAVROPOS_LINK_NONE;
  int32_t status = TAVROPOS_STATUS_NONE;
  int32_t drawer = TAVROPOS_DRAWER_NONE;
  Reason statusReason;
  std::optional<bool> online;
  std::optional<std::string> paper;  // "present", "near end or out", "out"
  std::optional<std::string> cover;  // "open"
  std::optional<std::string> drawerWords;
  bool answered = false;
  bool ready = false;
  Reason why;  // the reason when not ready
  std::string words;
};

// The state a status read (`status`, with its reason) says, made whole by a confirmation request's reason and the
// drawer.
State describeState(TavroPos_Printer* p, int32_t model, int32_t link, int32_t status, const Reason& statusReason);
// Reads the state (a capture file is asked nothing).
State readState(TavroPos_Printer* p, int32_t model);
void stateToJson(Report::Json& j, const State& s);

}  // namespace tavropos::cli
