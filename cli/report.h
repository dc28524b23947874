// SPDX-License-Identifier: MIT
// What a run of tavropos tells: its messages on standard error (control characters quoted), its exit code by the
// library's reason, and with --json the one object it prints on standard output.
#pragma once

#include <TavroPos.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tavropos::cli {

enum Exit { kDone = 0, kNotReady = 1, kUsage = 2, kNoConnection = 3, kNoConfirmation = 4 };

// A refused command line or input: exit 2, nothing sent (the words say what is wrong).
struct UsageError {
  std::string message;
  int32_t code = TAVROPOS_E_ARGUMENT;  // or the library's code for the same refusal
};

// A result's reason: the library's code and its words.
struct Reason {
  int32_t code = 0;
  std::string words;
};

// The reason of the library's last call on this thread.
Reason lastReason();

// The exit code of a command that ends on `code`, from the library's table of reasons.
int exitFor(int32_t code);

// `text` as it may reach a terminal: control characters (C0, DEL, C1) and bytes that are no UTF-8 as \xHH.
std::string terminalSafe(std::string_view text);

// One run's outcome: command fields set as the run goes, then the exit code and the reason; printed once.
class Report {
 public:
  using Json = nlohmann::ordered_json;

  // The fields a command adds (the common ones come first, set before the command runs).
  Json& fields() { return fields_; }

  // Ends the run on `reason` with `exit`; returns `exit`. The first ending stays.
  int finish(int exit, const Reason& reason);
  // Ends the run with `message` on standard error.
  int fail(int exit, const std::string& message, const Reason& reason);
  // A message on standard error that does not end the run.
  static void warn(const std::string& message);

  bool ended() const { return exit_.has_value(); }
  int exitCode() const { return exit_.value_or(kDone); }
  // The object: the fields, then "ok", "exit", "reason_code", "reason".
  void print(std::ostream& out) const;

 private:
  Json fields_ = Json::object();
  std::optional<int> exit_;
  Reason reason_;
};

}  // namespace tavropos::cli
