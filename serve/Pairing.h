/* SPDX-License-Identifier: MIT */
// Web origins an operator approved by hand: a page from an origin the configuration does not list is refused
// with a short pairing code; `tavropos serve --approve CODE` (another process) approves that origin once, for
// good. Kept in a SQLite file beside the journal, so the running service and the approving command share it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace tavroserve {

inline constexpr int64_t kPairingLifeMs = 10 * 60 * 1000;  // how long a code may be approved
inline constexpr int kMaxPendingCodes = 32;                // codes waiting at once, of all origins

// The pairing file of a journal: "<journal>.origins".
std::string pairingPath(const std::string& journal);

class Pairing {
 public:
  static std::unique_ptr<Pairing> open(const std::string& path, std::string& error);
  ~Pairing();
  Pairing(const Pairing&) = delete;
  Pairing& operator=(const Pairing&) = delete;

  // The code an unknown origin shows its operator ("ABCD-EFGH"): the one still waiting for it, or a new one
  // from the system's random source; nothing when too many are waiting or the file refused.
  std::optional<std::string> codeFor(const std::string& origin, int64_t nowMs);

  // Approves the origin a waiting code names (case and '-' aside) and forgets the code; the origin, or nothing
  // with the reason in `error`.
  std::optional<std::string> approve(const std::string& code, int64_t nowMs, std::string& error);

  bool approved(const std::string& origin);

 private:
  explicit Pairing(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace tavroserve
