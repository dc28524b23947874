// SPDX-License-Identifier: MIT
#include "Pairing.h"

#include <sodium.h>
#include <sqlite3.h>

#include <string_view>

namespace tavroserve {

namespace {

// No 0/O, 1/I/L: a code read aloud or copied by hand comes out right.
constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
// Must stay even: newCode() and normalCode() both put the hyphen in the middle.
constexpr int kCodeLetters = 8;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS pending(code TEXT PRIMARY KEY, origin TEXT NOT NULL, expires_ms INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS approved(origin TEXT PRIMARY KEY, approved_ms INTEGER NOT NULL);";

// One statement, prepared, bound, stepped and finalised: the pairing file is asked seldom.
class Statement {
 public:
  // A failed prepare leaves s_ null, and step() then reports SQLITE_ERROR, so callers need to look
  // only at the result of step().
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Statement() { sqlite3_finalize(s_); }
  // Parameters count from 1, while the columns below count from 0. SQLITE_TRANSIENT makes SQLite
  // copy the text, so the view need not outlive the call.
  Statement& text(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& integer(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
  // Valid only after step() returned SQLITE_ROW. The text is copied out because SQLite's pointer
  // ends with the next step or the finalise.
  std::string column(int i) const {
    const auto* t = sqlite3_column_text(s_, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  int64_t number(int i) const { return sqlite3_column_int64(s_, i); }

 private:
  sqlite3_stmt* s_ = nullptr;
};

std::string newCode() {
  std::string code;
  for (int i = 0; i < kCodeLetters; ++i) {
    if (i == kCodeLetters / 2) code += '-';
    // randombytes_uniform() gives each letter the same chance, which a plain remainder of a random
    // number would not.
    code += kAlphabet[randombytes_uniform(static_cast<uint32_t>(kAlphabet.size()))];
  }
  return code;
}

// "abcd efgh", "ABCDEFGH" and "ABCD-EFGH" are the same code.
std::string normalCode(const std::string& text) {
  std::string letters;
  for (char c : text) {
    if (c == '-' || c == ' ') continue;
    letters += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // Only the length is tested. Eight characters outside the alphabet still come back as a code,
  // which then matches no row.
  if (letters.size() != kCodeLetters) return {};
  return letters.substr(0, kCodeLetters / 2) + "-" + letters.substr(kCodeLetters / 2);
}

}  // namespace

std::string pairingPath(const std::string& journal) { return journal + ".origins"; }

// Closing succeeds only when no statement is left open, which holds because each Statement lives
// inside one method.
Pairing::~Pairing() { sqlite3_close(db_); }

std::unique_ptr<Pairing> Pairing::open(const std::string& path, std::string& error) {
  if (sodium_init() < 0) {
    error = "no random source for pairing codes";
    return nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    error = "cannot open the pairing file " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite can hand out a handle even when opening fails, and it must be closed; closing null
    // does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  // Owned from here on, so the failure return below closes the database through the destructor.
  std::unique_ptr<Pairing> pairing(new Pairing(db));
  // Set before the first statement, so that a lock held by another process is waited for up to two
  // seconds, also while the schema is made.
  sqlite3_busy_timeout(db, 2000);
  char* message = nullptr;
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &message) != SQLITE_OK ||
      sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    error = "the pairing file " + path + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return nullptr;
  }
  return pairing;
}

std::optional<std::string> Pairing::codeFor(const std::string& origin, int64_t nowMs) {
  // A page asking again while its code waits is answered without a write.
  {
    Statement waiting(db_, "SELECT code FROM pending WHERE origin = ?1 AND expires_ms > ?2");
    if (waiting.text(1, origin).integer(2, nowMs).step() == SQLITE_ROW) return waiting.column(0);
  }
  // Takes the write lock before looking again, so that no other connection can add a code between
  // the count and the insert.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
  std::optional<std::string> code;
  // Removes exactly the rows the first query treats as dead (expires_ms <= now), so the next query
  // needs no test of time and expired codes do not count towards the limit.
  Statement(db_, "DELETE FROM pending WHERE expires_ms <= ?1").integer(1, nowMs).step();
  {
    // Asked again under the lock, as another connection may have added a code for this origin
    // since the first look.
    Statement mine(db_, "SELECT code FROM pending WHERE origin = ?1");
    if (mine.text(1, origin).step() == SQLITE_ROW) code = mine.column(0);
  }
  if (!code) {
    Statement count(db_, "SELECT COUNT(*) FROM pending");
    if (count.step() == SQLITE_ROW && count.number(0) < kMaxPendingCodes) {
      const std::string fresh = newCode();
      Statement add(db_, "INSERT INTO pending(code, origin, expires_ms) VALUES(?1, ?2, ?3)");
      // `code` is set only once the row is in. If the fresh code is already taken, the primary key
      // refuses it and the caller gets nothing, just as when the limit is reached.
      if (add.text(1, fresh).text(2, origin).integer(3, nowMs + kPairingLifeMs).step() == SQLITE_DONE) code = fresh;
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::nullopt;
  }
  return code;
}

// Moves an origin from pending to approved in one transaction, so a code is used up exactly when
// its approval is stored.
std::optional<std::string> Pairing::approve(const std::string& text, int64_t nowMs, std::string& error) {
  const std::string code = normalCode(text);
  if (code.empty()) {
    error = "\"" + text + "\" is no pairing code (8 letters and digits, as ABCD-EFGH)";
    return std::nullopt;
  }
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = std::string("the pairing file is busy: ") + sqlite3_errmsg(db_);
    return std::nullopt;
  }
  std::optional<std::string> origin;
  {
    Statement find(db_, "SELECT origin FROM pending WHERE code = ?1 AND expires_ms > ?2");
    if (find.text(1, code).integer(2, nowMs).step() == SQLITE_ROW) origin = find.column(0);
  }
  // With no match there is nothing to write, so the empty transaction is committed and the error
  // is set at the end.
  bool written = !origin;
  if (origin)
    written = Statement(db_, "INSERT OR REPLACE INTO approved(origin, approved_ms) VALUES(?1, ?2)")
                      .text(1, *origin)
                      .integer(2, nowMs)
                      .step() == SQLITE_DONE &&
              Statement(db_, "DELETE FROM pending WHERE code = ?1").text(1, code).step() == SQLITE_DONE;
  if (!written || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // The message is read before the ROLLBACK, which would replace it with its own outcome.
    error = std::string("the pairing file refused the approval: ") + sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::nullopt;
  }
  if (!origin) error = "no origin waits with the code " + code + " (unknown, approved already, or past its 10 minutes)";
  return origin;
}

// The origin must match exactly as stored, and the time of approval is not looked at, so an
// approval does not run out here.
bool Pairing::approved(const std::string& origin) {
  Statement find(db_, "SELECT 1 FROM approved WHERE origin = ?1");
  return find.text(1, origin).step() == SQLITE_ROW;
}

}  // namespace tavroserve
