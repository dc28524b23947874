/* SPDX-License-Identifier: MIT */
// A job document, {"operations": [...], "expires": seconds}, or a job of raw ESC/POS bytes: checked whole before
// it enters the journal, kept in its canonical form, and printed operation by operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Json.h"

struct TavroPos_Printer;

namespace tavroserve {

inline constexpr size_t kMaxDocumentBytes = 4 << 20;
inline constexpr size_t kMaxOperations = 1000;
inline constexpr int kDefaultExpirySeconds = 600;
inline constexpr int kMaxExpirySeconds = 86400;

struct Document {
  Json operations;  // canonical: each operation with every option given
  int expiresSeconds = kDefaultExpirySeconds;

  // The canonical operations as the journal keeps them.
  std::string text() const { return operations.dump(); }
};

// Checks a job document; nothing, with the field (`operations[3].align`) and the reason in `why`, when refused.
std::optional<Document> parseDocument(std::string_view text, Refusal& why);

// A job of ESC/POS bytes as they are (one raw operation); refused when empty or larger than the raw bound.
std::optional<Document> rawDocument(std::string_view bytes, int expiresSeconds, Refusal& why);

// Reads canonical operations back from the journal.
std::optional<Json> operationsFromText(std::string_view text);

// What printing a job came to. `sent` says whether any of its bytes may have reached the printer; `refused`, that
// the call that failed refused its arguments (it sent nothing, the link is as it was).
struct JobPrint {
  bool done = false;
  bool sent = false;
  bool refused = false;
  size_t failedAt = 0;  // the operation that failed
  int32_t reason = 0;
  std::string words;
};

// Prints canonical operations in order, the first a "REPRINT n" stamp when `reprint` > 0; stops at the first
// call that fails.
JobPrint printDocument(TavroPos_Printer* printer, const Json& operations, int reprint);

}  // namespace tavroserve
