/* SPDX-License-Identifier: MIT */
// The journal: every job in a SQLite file (WAL, full sync), recorded before any byte of it is sent, and its
// state moved only along the allowed transitions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Document.h"
#include "Json.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavroserve {

// queued -> sending -> awaiting -> printed | unconfirmed; a queued job may also expire or be cancelled, a job in
// flight may fail. The last five are final.
enum class State { Queued, Sending, Awaiting, Printed, Unconfirmed, Failed, Expired, Cancelled };

std::string_view stateName(State state);
std::optional<State> stateFromName(std::string_view name);
bool allowedMove(State from, State to);
bool isFinal(State state);

struct Job {
  int64_t id = 0;
  std::string printer;
  std::string client;  // who sent it: a terminal, an origin, a raw port
  std::string key;     // its Idempotency-Key ("" for none)
  int priority = 0;
  std::string operations;  // canonical, as Document::text()
  State state = State::Queued;
  std::string reason;  // why it is in its state, in words
  int64_t createdMs = 0, expiresMs = 0, updatedMs = 0;
  int64_t reprintOf = 0;  // the job this one reprints (0: an original)
  int reprint = 0;        // its "REPRINT n"
  // The printer's job ID: from its first byte on, a number at or below the ID the library gives it and above
  // every ID sent to its printer before; the ID itself once the job is ended (0: never sent).
  int64_t printerJob = 0;
};

struct Submission {
  std::string printer, client, key;
  int priority = 0;
  Document document;
};

class Journal {
 public:
  // Opens (or creates) the journal at `path`; nothing, with the reason in `error`, when it cannot.
  static std::unique_ptr<Journal> open(const std::string& path, std::string& error);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Records a job as queued. A submission whose client and key name a job already recorded returns that job
  // (`existing`), and is refused when it is another document or printer.
  struct Submitted {
    Job job;
    bool existing = false;
  };
  std::optional<Submitted> submit(const Submission& submission, int64_t nowMs, Refusal& why);

  std::optional<Job> job(int64_t id);

  // Moves a job from `from` to `to` with its reason; false (and nothing changed) when the move is not allowed,
  // the job is not in `from`, or the file refused the write (the reason in `error`).
  // `printerJob` above 0 records the job's printer job ID with the move.
  bool move(int64_t id, State from, State to, std::string_view reason, int64_t nowMs, std::string& error,
            int64_t printerJob = 0);

  // Takes a queued job for sending: it becomes sending (with `printerJob` recorded), or expired when its time is
  // past. Its new state, or nothing when it was not queued.
  std::optional<State> begin(int64_t id, int64_t nowMs, int64_t printerJob, std::string& error);

  // Printer job IDs the library issued that no job records (a connection's first request); the highest of them
  // and of the jobs' is where the next run's numbering starts above.
  bool noteJobId(int64_t printerJob, std::string& error);
  int64_t lastJobId();

  // Every queued job whose time is past becomes expired; how many.
  int expireDue(int64_t nowMs, std::string& error);

  // Jobs in a state, oldest first.
  std::vector<Job> inState(State state);

  // A new job that prints a finished one again, stamped "REPRINT n" (n counts the reprints of the original).
  std::optional<Job> reprint(int64_t id, int64_t nowMs, Refusal& why);

  // Told of every job recorded and every move, in the order they are written (called with the journal's lock
  // held: it must not call the journal).
  using Observer = std::function<void(const Job&)>;
  void observe(Observer observer);

 private:
  explicit Journal(sqlite3* db);
  bool prepare(std::string& error);
  Job rowToJob(sqlite3_stmt* s) const;
  std::optional<Job> jobLocked(int64_t id);
  std::optional<Job> insertLocked(const Job& job, Refusal& why);
  bool moveLocked(int64_t id, State from, State to, std::string_view reason, int64_t nowMs, std::string& error,
                  int64_t printerJob = 0);
  void tellLocked(int64_t id);

  sqlite3* db_;
  std::mutex mutex_;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* byId_ = nullptr;
  sqlite3_stmt* byKey_ = nullptr;
  sqlite3_stmt* move_ = nullptr;
  sqlite3_stmt* byState_ = nullptr;
  sqlite3_stmt* expire_ = nullptr;
  sqlite3_stmt* due_ = nullptr;
  sqlite3_stmt* reprints_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* noteId_ = nullptr;
  sqlite3_stmt* lastId_ = nullptr;
  Observer observer_;
};

}  // namespace tavroserve
