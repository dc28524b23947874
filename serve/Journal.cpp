// SPDX-License-Identifier: MIT
#include "Journal.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tavroserve {

namespace {

// The journal's own failure (a full disk, a lock held elsewhere): the service's fault, not the request's.
Refusal journalFault(std::string message) {
  // The field stays empty because no part of the request is to blame.
  Refusal why{"", std::move(message)};
  why.serviceFault = true;
  return why;
}

// One table serves both directions, stateName and stateFromName. The names are also what the state
// column stores, so changing one would leave existing rows with a state that rowToJob no longer
// recognises.
struct StateName {
  State state;
  std::string_view name;
};
constexpr StateName kStates[] = {
    {State::Queued, "queued"},   {State::Sending, "sending"},         {State::Awaiting, "awaiting"},
    {State::Printed, "printed"}, {State::Unconfirmed, "unconfirmed"}, {State::Failed, "failed"},
    {State::Expired, "expired"}, {State::Cancelled, "cancelled"},
};

// Every move a job may make; anything else is refused.
constexpr std::pair<State, State> kMoves[] = {
    {State::Queued, State::Sending},   {State::Queued, State::Expired},       {State::Queued, State::Cancelled},
    {State::Sending, State::Awaiting}, {State::Sending, State::Unconfirmed},  {State::Sending, State::Failed},
    {State::Awaiting, State::Printed}, {State::Awaiting, State::Unconfirmed},
};

// The longest Idempotency-Key a client may give.
constexpr size_t kMaxKeyBytes = 255;

// Shared by begin and expireDue, so an expired job carries the same reason whichever of them found
// it.
constexpr const char* kExpiredWords = "its time ran out before it could print";

// What a reprint may start from: a job whose paper may have come out.
constexpr State kReprintable[] = {State::Printed, State::Unconfirmed, State::Failed};

// Runs at every open, so each statement must be harmless on a file that already has the tables.
// SQLite treats NULLs as distinct under UNIQUE, so a client may have many jobs without a key but
// only one per key. AUTOINCREMENT keeps the ID of a deleted job from being used again. The CHECK
// holds job_ids to a single row.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS jobs("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " printer TEXT NOT NULL,"
    " client TEXT NOT NULL,"
    " idempotency_key TEXT,"
    " priority INTEGER NOT NULL,"
    " operations TEXT NOT NULL,"
    " state TEXT NOT NULL,"
    " reason TEXT NOT NULL,"
    " created_ms INTEGER NOT NULL,"
    " expires_ms INTEGER NOT NULL,"
    " updated_ms INTEGER NOT NULL,"
    " reprint_of INTEGER NOT NULL,"
    " reprint INTEGER NOT NULL,"
    " printer_job INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(client, idempotency_key));"
    "CREATE INDEX IF NOT EXISTS jobs_state ON jobs(state, id);"
    "CREATE TABLE IF NOT EXISTS job_ids(one INTEGER PRIMARY KEY CHECK(one = 1), last INTEGER NOT NULL);"
    "PRAGMA user_version = 2;";
constexpr int kLayout = 2;  // the user_version kSchema writes

// rowToJob reads these by position, so a column added or moved here must be added or moved there
// too.
constexpr const char* kColumns =
    "id, printer, client, idempotency_key, priority, operations, state, reason, created_ms, expires_ms, updated_ms, "
    "reprint_of, reprint, printer_job";

// Binds, steps and resets one prepared statement; the statement is reset whatever happens.
class Run {
 public:
  explicit Run(sqlite3_stmt* s) : s_(s) {}
  // Clearing matters as much as the reset. SQLite keeps bindings across a reset, and moveLocked
  // leaves ?6 unbound to mean "keep the printer job ID"; an old binding would write another job's
  // ID into the row.
  ~Run() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view need not outlive this call.
  Run& text(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Empty text is stored as NULL, not "". Otherwise a client's second job without a key would
  // break the UNIQUE(client, idempotency_key) rule.
  Run& optionalText(int i, std::string_view v) {
    if (v.empty()) {
      sqlite3_bind_null(s_, i);
      return *this;
    }
    return text(i, v);
  }
  Run& integer(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int step() { return sqlite3_step(s_); }

 private:
  sqlite3_stmt* s_;
};

// The text is fetched before its byte count, since the fetch may convert the value. Using the
// count keeps any embedded NUL, and a NULL column reads as "".
std::string columnText(sqlite3_stmt* s, int i) {
  const auto* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, i))) : "";
}

// SQLite allocates the message, so it is copied into `error` and then freed. When there is none,
// the connection's last error is used, and freeing a null pointer does nothing.
bool exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

}  // namespace

std::string_view stateName(State state) {
  for (const auto& s : kStates)
    if (s.state == state) return s.name;
  return "?";
}

std::optional<State> stateFromName(std::string_view name) {
  for (const auto& s : kStates)
    if (s.name == name) return s.state;
  return std::nullopt;
}

bool allowedMove(State from, State to) {
  return std::find(std::begin(kMoves), std::end(kMoves), std::pair{from, to}) != std::end(kMoves);
}

// A state is final when no move starts from it, so finality follows from kMoves and needs no list
// of its own. Printed appears there only as a destination and is final; Awaiting starts two moves
// and is not.
bool isFinal(State state) {
  return std::none_of(std::begin(kMoves), std::end(kMoves), [&](const auto& m) { return m.first == state; });
}

// Takes ownership of the connection, which the destructor closes.
Journal::Journal(sqlite3* db) : db_(db) {}

Journal::~Journal() {
  // Statements go before the connection, because sqlite3_close refuses to close while any is left.
  // Slots that prepare never filled are null, which sqlite3_finalize accepts.
  for (sqlite3_stmt* s : {insert_, byId_, byKey_, move_, byState_, expire_, due_, reprints_, begin_, commit_, rollback_,
                          noteId_, lastId_})
    sqlite3_finalize(s);
  sqlite3_close(db_);
}

std::unique_ptr<Journal> Journal::open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's own locking of the connection, so mutex_ must be held around every
  // use of db_ and its statements once the journal is shared.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    error = "cannot open the journal " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // A failed open can still return a handle, which holds the error text and has to be closed.
    sqlite3_close(db);
    return nullptr;
  }
  // From here the journal owns the connection, so each early return below closes it.
  std::unique_ptr<Journal> journal(new Journal(db));
  // Waits up to 5 seconds for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db, 5000);
  // WAL keeps readers beside the writer; FULL syncs every commit, so a state recorded is a state kept.
  sqlite3_stmt* mode = nullptr;
  std::string got;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
      sqlite3_step(mode) == SQLITE_ROW)
    got = columnText(mode, 0);
  sqlite3_finalize(mode);
  if (got != "wal") {
    error = "the journal " + path + " cannot be put in WAL mode (" + (got.empty() ? sqlite3_errmsg(db) : got) + ")";
    return nullptr;
  }
  // The file's layout version: one this build does not know is left as it is.
  sqlite3_stmt* version = nullptr;
  // Stays -1 when the version cannot be read, which the check below refuses. A new database reads
  // 0, which is let through so that kSchema can create the tables.
  int layout = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
      sqlite3_step(version) == SQLITE_ROW)
    layout = sqlite3_column_int(version, 0);
  sqlite3_finalize(version);
  if (layout != 0 && layout != kLayout) {
    error = "the journal " + path + " has layout " + std::to_string(layout) + "; this version reads layout " +
            std::to_string(kLayout);
    return nullptr;
  }
  // The order matters: kSchema writes user_version, so it must come after the layout check, and
  // the statements can only be prepared once the tables they name exist.
  if (!exec(db, "PRAGMA synchronous=FULL", error) || !exec(db, kSchema, error) || !journal->prepare(error)) {
    error = "the journal " + path + ": " + error;
    return nullptr;
  }
  return journal;
}

bool Journal::prepare(std::string& error) {
  const std::string select = std::string("SELECT ") + kColumns + " FROM jobs ";
  // The move names both the ID and the expected old state, so a job that has already left that
  // state matches no row. Its COALESCE keeps the stored printer_job when ?6 is NULL. The insert
  // uses ?8 for both created_ms and updated_ms, and leaves printer_job at its default of 0.
  const std::pair<sqlite3_stmt**, std::string> statements[] = {
      {&insert_,
       "INSERT INTO jobs(printer, client, idempotency_key, priority, operations, state, reason, created_ms, "
       "expires_ms, updated_ms, reprint_of, reprint) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?8, ?10, ?11)"},
      {&byId_, select + "WHERE id = ?1"},
      {&byKey_, select + "WHERE client = ?1 AND idempotency_key = ?2"},
      {&move_,
       "UPDATE jobs SET state = ?3, reason = ?4, updated_ms = ?5, printer_job = COALESCE(?6, printer_job) "
       "WHERE id = ?1 AND state = ?2"},
      {&noteId_,
       "INSERT INTO job_ids(one, last) VALUES(1, ?1) ON CONFLICT(one) DO UPDATE SET last = MAX(last, excluded.last)"},
      {&lastId_,
       "SELECT MAX(COALESCE((SELECT MAX(printer_job) FROM jobs), 0), COALESCE((SELECT last FROM job_ids), 0))"},
      {&byState_, select + "WHERE state = ?1 ORDER BY id"},
      {&expire_, "UPDATE jobs SET state = ?2, reason = ?3, updated_ms = ?4 WHERE state = ?1 AND expires_ms <= ?4"},
      {&due_, "SELECT id FROM jobs WHERE state = ?1 AND expires_ms <= ?2 ORDER BY id"},
      {&reprints_, "SELECT COALESCE(MAX(reprint), 0) FROM jobs WHERE reprint_of = ?1"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const auto& [slot, sql] : statements)
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return false;
    }
  return true;
}

Job Journal::rowToJob(sqlite3_stmt* s) const {
  Job j;
  j.id = sqlite3_column_int64(s, 0);
  j.printer = columnText(s, 1);
  j.client = columnText(s, 2);
  j.key = columnText(s, 3);
  j.priority = sqlite3_column_int(s, 4);
  j.operations = columnText(s, 5);
  // A state name this code does not know reads as Unconfirmed. That state is final, so such a job
  // is not taken for one still waiting to be sent.
  j.state = stateFromName(columnText(s, 6)).value_or(State::Unconfirmed);
  j.reason = columnText(s, 7);
  j.createdMs = sqlite3_column_int64(s, 8);
  j.expiresMs = sqlite3_column_int64(s, 9);
  j.updatedMs = sqlite3_column_int64(s, 10);
  j.reprintOf = sqlite3_column_int64(s, 11);
  j.reprint = sqlite3_column_int(s, 12);
  j.printerJob = sqlite3_column_int64(s, 13);
  return j;
}

// The caller must hold mutex_, as for every method ending in Locked; std::mutex is not recursive,
// so locking again here would deadlock. The row is copied into the Job before `run` resets the
// statement.
std::optional<Job> Journal::jobLocked(int64_t id) {
  Run run(byId_);
  run.integer(1, id);
  if (run.step() != SQLITE_ROW) return std::nullopt;
  return rowToJob(byId_);
}

std::optional<Job> Journal::job(int64_t id) {
  std::lock_guard lock(mutex_);
  return jobLocked(id);
}

// Writes the row as queued with an empty reason, whatever the given job says. The callers open the
// transaction first and commit or roll back afterwards.
std::optional<Job> Journal::insertLocked(const Job& job, Refusal& why) {
  Run run(insert_);
  run.text(1, job.printer)
      .text(2, job.client)
      .optionalText(3, job.key)
      .integer(4, job.priority)
      .text(5, job.operations)
      .text(6, stateName(State::Queued))
      .text(7, "")
      .integer(8, job.createdMs)
      .integer(9, job.expiresMs)
      .integer(10, job.reprintOf)
      .integer(11, job.reprint);
  if (run.step() != SQLITE_DONE) {
    why = journalFault(std::string("the journal refused the job: ") + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  Job stored = job;
  // The row ID belongs to the connection's latest insert; the lock the caller holds keeps another
  // thread's insert from coming between.
  stored.id = sqlite3_last_insert_rowid(db_);
  stored.state = State::Queued;
  stored.updatedMs = job.createdMs;
  return stored;
}

std::optional<Journal::Submitted> Journal::submit(const Submission& submission, int64_t nowMs, Refusal& why) {
  const std::string& key = submission.key;
  // Accepts bytes 0x21 to 0x7E, so a space is refused. An empty key passes both tests and means
  // that the job has none.
  if (key.size() > kMaxKeyBytes || !std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7F; })) {
    why = {"Idempotency-Key", "must be 1 to " + std::to_string(kMaxKeyBytes) + " printable ASCII characters"};
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  Job job;
  job.printer = submission.printer;
  job.client = submission.client;
  job.key = submission.key;
  job.priority = submission.priority;
  job.operations = submission.document.text();
  job.createdMs = nowMs;
  // The default of 600 seconds puts the expiry 600000 ms after `nowMs`.
  job.expiresMs = nowMs + int64_t{submission.document.expiresSeconds} * 1000;
  // The look-up and the insert in one write transaction, so two retries at once cannot both insert.
  if (Run(begin_).step() != SQLITE_DONE) {
    why = journalFault(std::string("the journal is busy: ") + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  // Without a key there is nothing to match a retry by, so each such submission becomes a new job.
  if (!job.key.empty()) {
    Run run(byKey_);
    run.text(1, job.client).text(2, job.key);
    if (run.step() == SQLITE_ROW) {
      Job earlier = rowToJob(byKey_);
      Run(commit_).step();
      // Only the printer and the canonical operations are compared. A retry that differs just in
      // its expiry or priority gets the earlier job back, with that job's own values.
      if (earlier.printer != job.printer || earlier.operations != job.operations) {
        why = {"Idempotency-Key", "\"" + job.key + "\" names job " + std::to_string(earlier.id) +
                                      ", which is another document or printer"};
        return std::nullopt;
      }
      return Submitted{std::move(earlier), true};
    }
  }
  auto stored = insertLocked(job, why);
  // The commit is tried only when the insert succeeded. Either failure rolls back, since a
  // transaction left open would make the next BEGIN fail.
  if (!stored || Run(commit_).step() != SQLITE_DONE) {
    Run(rollback_).step();
    if (stored) why = journalFault(std::string("the journal could not commit the job: ") + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  // Told only after the commit, so the observer does not hear of a job that was rolled back. A
  // retry that finds an earlier job returned above and is not announced.
  if (observer_) observer_(*stored);
  return Submitted{std::move(*stored), false};
}

bool Journal::moveLocked(int64_t id, State from, State to, std::string_view reason, int64_t nowMs, std::string& error,
                         int64_t printerJob) {
  // Checked before the database is touched. Queued to Printed, for example, is refused here even
  // if the job is queued.
  if (!allowedMove(from, to)) {
    error = "a job cannot move from " + std::string(stateName(from)) + " to " + std::string(stateName(to));
    return false;
  }
  Run run(move_);
  run.integer(1, id).text(2, stateName(from)).text(3, stateName(to)).text(4, reason).integer(5, nowMs);
  // Left unbound, ?6 is NULL and the job keeps the ID it already has. The move from awaiting to
  // printed can thus leave the number out without losing it.
  if (printerJob > 0) run.integer(6, printerJob);
  if (run.step() != SQLITE_DONE) {
    error = std::string("the journal refused the move: ") + sqlite3_errmsg(db_);
    return false;
  }
  // An update that matches no row still ends in SQLITE_DONE. The count is what shows that the job
  // does not exist or is no longer in `from`.
  if (sqlite3_changes(db_) != 1) {
    error = "job " + std::to_string(id) + " is not " + std::string(stateName(from));
    return false;
  }
  tellLocked(id);
  return true;
}

// Reads the row again, so the observer gets the whole job as it now stands in the file, not just
// the new state.
void Journal::tellLocked(int64_t id) {
  if (!observer_) return;
  if (const auto job = jobLocked(id)) observer_(*job);
}

// Replaces the earlier observer. The lock keeps the swap from happening during a call to it, and
// jobs already recorded are not reported again.
void Journal::observe(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

bool Journal::move(int64_t id, State from, State to, std::string_view reason, int64_t nowMs, std::string& error,
                   int64_t printerJob) {
  std::lock_guard lock(mutex_);
  return moveLocked(id, from, to, reason, nowMs, error, printerJob);
}

// The statement keeps the larger of the stored and the given number, so noting 40 after 57 leaves
// 57.
bool Journal::noteJobId(int64_t printerJob, std::string& error) {
  std::lock_guard lock(mutex_);
  Run run(noteId_);
  run.integer(1, printerJob);
  if (run.step() == SQLITE_DONE) return true;
  error = std::string("the journal refused the job number: ") + sqlite3_errmsg(db_);
  return false;
}

// Takes the higher of the two sources: with 120 the largest among the jobs and 123 noted, it
// returns 123. It gives 0 when neither holds a number, and also when the query fails.
int64_t Journal::lastJobId() {
  std::lock_guard lock(mutex_);
  Run run(lastId_);
  return run.step() == SQLITE_ROW ? sqlite3_column_int64(lastId_, 0) : 0;
}

// The lock is held from the look-up to the move, so two threads cannot both take the same job.
std::optional<State> Journal::begin(int64_t id, int64_t nowMs, int64_t printerJob, std::string& error) {
  std::lock_guard lock(mutex_);
  const auto job = jobLocked(id);
  if (!job || job->state != State::Queued) {
    error = "job " + std::to_string(id) + " is not queued";
    return std::nullopt;
  }
  // A job whose expiry equals `nowMs` is already expired, the same boundary as in expireDue.
  if (job->expiresMs <= nowMs) {
    if (!moveLocked(id, State::Queued, State::Expired, kExpiredWords, nowMs, error)) return std::nullopt;
    return State::Expired;
  }
  // The number goes into the same update as the state, so a job found as sending after a restart
  // already has one for settleJob to compare.
  if (!moveLocked(id, State::Queued, State::Sending, "", nowMs, error, printerJob)) return std::nullopt;
  return State::Sending;
}

int Journal::expireDue(int64_t nowMs, std::string& error) {
  std::lock_guard lock(mutex_);
  std::vector<int64_t> due;
  // The IDs must be collected before the update, because afterwards these rows are no longer
  // queued and cannot be told from jobs that expired earlier. Without an observer nobody needs
  // them.
  if (observer_) {
    Run run(due_);
    run.text(1, stateName(State::Queued)).integer(2, nowMs);
    while (run.step() == SQLITE_ROW) due.push_back(sqlite3_column_int64(due_, 0));
  }
  Run run(expire_);
  run.text(1, stateName(State::Queued)).text(2, stateName(State::Expired)).text(3, kExpiredWords).integer(4, nowMs);
  if (run.step() != SQLITE_DONE) {
    error = std::string("the journal refused to expire jobs: ") + sqlite3_errmsg(db_);
    return 0;
  }
  const int changed = sqlite3_changes(db_);
  // Reached only when the update succeeded, so a refused write announces nothing.
  for (const int64_t id : due) tellLocked(id);
  return changed;
}

std::vector<Job> Journal::inState(State state) {
  std::lock_guard lock(mutex_);
  std::vector<Job> jobs;
  Run run(byState_);
  run.text(1, stateName(state));
  while (run.step() == SQLITE_ROW) jobs.push_back(rowToJob(byState_));
  return jobs;
}

std::optional<Job> Journal::reprint(int64_t id, int64_t nowMs, Refusal& why) {
  std::lock_guard lock(mutex_);
  const auto original = jobLocked(id);
  if (!original) {
    why = {"", "no job " + std::to_string(id)};
    return std::nullopt;
  }
  if (std::find(std::begin(kReprintable), std::end(kReprintable), original->state) == std::end(kReprintable)) {
    why = {"", "job " + std::to_string(id) + " is " + std::string(stateName(original->state)) +
                   "; only a printed, unconfirmed or failed job is printed again"};
    return std::nullopt;
  }
  Job job = *original;
  // A reprint of a reprint points to the first job, not to the one in between. If job 12 reprints
  // job 7, reprinting 12 records 7, and the count runs on for job 7.
  job.reprintOf = original->reprintOf ? original->reprintOf : original->id;
  // The original's row already holds this client and key, so keeping the key would make the insert
  // break the UNIQUE rule.
  job.key.clear();
  job.printerJob = 0;
  job.createdMs = nowMs;
  // Gives the reprint the original's full lifetime again: one created at 1000 and expiring at
  // 601000 gets another 600000 ms from now.
  job.expiresMs = nowMs + (original->expiresMs - original->createdMs);
  // The write lock is taken before the highest reprint number is read, so no other connection can
  // insert the same number between the look-up and the insert.
  if (Run(begin_).step() != SQLITE_DONE) {
    why = journalFault(std::string("the journal is busy: ") + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  {
    // With reprints 1 and 2 recorded this gives 3; with none the query yields 0 and the result is
    // 1. The inner block resets the query before the insert and the commit.
    Run run(reprints_);
    run.integer(1, job.reprintOf);
    job.reprint = run.step() == SQLITE_ROW ? sqlite3_column_int(reprints_, 0) + 1 : 1;
  }
  auto stored = insertLocked(job, why);
  if (!stored || Run(commit_).step() != SQLITE_DONE) {
    Run(rollback_).step();
    if (stored) why = journalFault(std::string("the journal could not commit the reprint: ") + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  if (observer_) observer_(*stored);
  return stored;
}

}  // namespace tavroserve
