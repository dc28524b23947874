// SPDX-License-Identifier: MIT
// The journal on real database files: the moves a job may make, idempotent retries, expiry, reprints, what a
// reopened file holds, and the jobs a killed service had in flight.
#include "Journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "Operations.h"
#include "Service.h"
#include "support/ServeSupport.h"

using namespace tavroserve;
using tavrotest::receipt;
using tavrotest::Scratch;
using namespace std::chrono_literals;

extern char** environ;

namespace {

std::unique_ptr<Journal> openJournal(const std::string& path) {
  std::string error;
  auto j = Journal::open(path, error);
  EXPECT_TRUE(j) << error;
  return j;
}

Submission submission(const std::string& client, const std::string& key, Document doc = receipt({"a"})) {
  return {"till", client, key, 0, std::move(doc)};
}

int64_t submit(Journal& j, const Submission& s, int64_t now = 1000) {
  Refusal why;
  const auto r = j.submit(s, now, why);
  EXPECT_TRUE(r) << why.text();
  return r ? r->job.id : 0;
}

TEST(Journal, AJobMovesOnlyAlongItsStates) {
  Scratch dir;
  struct Path {
    const char* name;
    std::vector<State> moves;  // from queued, in order
    size_t refusedAt;          // the move refused (moves.size(): none)
  };
  const Path paths[] = {
      {"printed", {State::Sending, State::Awaiting, State::Printed}, 3},
      {"unconfirmed while sending", {State::Sending, State::Unconfirmed}, 2},
      {"unconfirmed while awaiting", {State::Sending, State::Awaiting, State::Unconfirmed}, 3},
      {"failed", {State::Sending, State::Failed}, 2},
      {"cancelled", {State::Cancelled}, 1},
      {"expired", {State::Expired}, 1},
      {"awaiting before sending", {State::Awaiting}, 0},
      {"printed straight away", {State::Printed}, 0},
      {"printed without awaiting", {State::Sending, State::Printed}, 1},
      {"back to queued", {State::Sending, State::Queued}, 1},
      {"sent again once printed", {State::Sending, State::Awaiting, State::Printed, State::Sending}, 3},
      {"sent again once unconfirmed", {State::Sending, State::Unconfirmed, State::Sending}, 2},
      {"cancelled in flight", {State::Sending, State::Cancelled}, 1},
      {"expired in flight", {State::Sending, State::Awaiting, State::Expired}, 2},
      {"cancelled, then sent", {State::Cancelled, State::Sending}, 1},
      {"expired, then sent", {State::Expired, State::Sending}, 1},
  };
  const std::string file = dir.path("jobs.db");
  std::vector<std::pair<int64_t, State>> expected;
  {
    auto j = openJournal(file);
    for (const auto& p : paths) {
      const int64_t id = submit(*j, submission("c", ""));
      State at = State::Queued;
      for (size_t i = 0; i < p.moves.size(); ++i) {
        std::string error;
        const bool moved = j->move(id, at, p.moves[i], "", 2000, error);
        EXPECT_EQ(moved, i < p.refusedAt) << p.name << ", move " << i << ": " << error;
        if (!moved) break;
        at = p.moves[i];
      }
      expected.emplace_back(id, at);
    }
    // A move from a state the job is not in changes nothing.
    std::string error;
    const int64_t id = submit(*j, submission("c", ""));
    EXPECT_FALSE(j->move(id, State::Sending, State::Awaiting, "", 2000, error));
    EXPECT_NE(error.find("is not sending"), std::string::npos) << error;
    expected.emplace_back(id, State::Queued);
  }
  // What the file holds after a reopen: the last allowed state of each.
  auto j = openJournal(file);
  for (const auto& [id, state] : expected) EXPECT_EQ(j->job(id)->state, state) << "job " << id;
}

TEST(Journal, AFileThatIsNoJournalOfThisLayoutIsLeftAsItIs) {
  Scratch dir;
  const std::string text = dir.path("notes.txt");
  std::FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("not a database, and long enough to have a header's worth of bytes in it: 0123456789abcdef\n", f);
  std::fclose(f);
  std::string error;
  EXPECT_FALSE(Journal::open(text, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(tavrotest::readFile(text).rfind("not a database", 0), 0u) << "the file was written to";
  const std::string newer = dir.path("newer.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_FALSE(Journal::open(newer, error));
  EXPECT_NE(error.find("layout 7"), std::string::npos) << error;
  EXPECT_FALSE(Journal::open(dir.path("no/such/folder/jobs.db"), error));
}

TEST(Journal, TheFileIsInWalModeAndKeepsTheDocument) {
  Scratch dir;
  const std::string file = dir.path("jobs.db");
  const Document doc = receipt({"Olá", "R$ 10,00"}, 45);
  // A client name that is SQL: kept as it is (statements are prepared, never built from input).
  const std::string client = "till'); DROP TABLE jobs; --";
  int64_t id;
  {
    auto j = openJournal(file);
    id = submit(*j, {"kitchen", client, "key-1", 3, doc}, 5000);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
  auto j = openJournal(file);
  const auto job = j->job(id);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->printer, "kitchen");
  EXPECT_EQ(job->client, client);
  EXPECT_EQ(job->key, "key-1");
  EXPECT_EQ(job->priority, 3);
  EXPECT_EQ(job->state, State::Queued);
  EXPECT_EQ(operationsFromText(job->operations), doc.operations);
  EXPECT_EQ(job->expiresMs - job->createdMs, 45000);
}

TEST(Journal, ARetryWithTheSameKeyIsTheSameJob) {
  Scratch dir;
  auto j = openJournal(dir.path("jobs.db"));
  Refusal why;
  const auto first = j->submit(submission("till-1", "sale-17"), 1000, why);
  ASSERT_TRUE(first) << why.text();
  EXPECT_FALSE(first->existing);
  // The job moves on; a retry still finds it, in its state.
  std::string error;
  ASSERT_TRUE(j->move(first->job.id, State::Queued, State::Sending, "", 1100, error)) << error;
  const auto retry = j->submit(submission("till-1", "sale-17"), 1200, why);
  ASSERT_TRUE(retry) << why.text();
  EXPECT_TRUE(retry->existing);
  EXPECT_EQ(retry->job.id, first->job.id);
  EXPECT_EQ(retry->job.state, State::Sending);
  // The key is the client's own: another client's same key is another job; no key, always a new one.
  EXPECT_NE(submit(*j, submission("till-2", "sale-17")), first->job.id);
  EXPECT_NE(submit(*j, submission("till-1", "")), submit(*j, submission("till-1", "")));
  // The same key for another document is refused, naming the key.
  EXPECT_FALSE(j->submit(submission("till-1", "sale-17", receipt({"b"})), 1300, why));
  EXPECT_EQ(why.field, "Idempotency-Key");
  // A key is a bounded token.
  for (const std::string& bad : {std::string(256, 'k'), std::string("sale 17"), std::string("sale\n17")}) {
    EXPECT_FALSE(j->submit(submission("till-1", bad), 1300, why)) << bad;
    EXPECT_EQ(why.field, "Idempotency-Key");
  }
  EXPECT_TRUE(j->submit(submission("till-1", std::string(255, 'k')), 1300, why)) << why.text();
  // Retries at the same moment from many threads: one job.
  std::vector<std::thread> threads;
  std::vector<int64_t> ids(8);
  for (size_t i = 0; i < ids.size(); ++i)
    threads.emplace_back([&, i] {
      Refusal w;
      const auto r = j->submit(submission("till-3", "sale-99"), 1400, w);
      ids[i] = r ? r->job.id : -1;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), 1u);
  EXPECT_GT(ids[0], 0);
}

TEST(Journal, AJobPastItsTimeIsNeverSent) {
  Scratch dir;
  auto j = openJournal(dir.path("jobs.db"));
  const int64_t t0 = 1'000'000;
  const int64_t soon = submit(*j, submission("c", "", receipt({"soon"}, 1)), t0);
  const int64_t later = submit(*j, submission("c", "", receipt({"later"}, 2)), t0);
  const int64_t usual = submit(*j, submission("c", "", receipt({"usual"})), t0);
  std::string error;
  // One second later the first has run out: taking it expires it; the second is still in time.
  EXPECT_EQ(j->begin(soon, t0 + 1000, 0, error), State::Expired);
  EXPECT_EQ(j->begin(later, t0 + 1999, 0, error), State::Sending);
  EXPECT_FALSE(j->begin(soon, t0 + 1000, 0, error));  // once expired, never taken
  // The default is ten minutes.
  EXPECT_EQ(j->expireDue(t0 + 599'999, error), 0);
  EXPECT_EQ(j->expireDue(t0 + 600'000, error), 1);
  EXPECT_EQ(j->job(usual)->state, State::Expired);
  EXPECT_EQ(j->job(later)->state, State::Sending);  // in flight: not expired
  EXPECT_FALSE(j->job(soon)->reason.empty());
}

TEST(Journal, AReprintIsANewJobStampedWithItsNumber) {
  Scratch dir;
  auto j = openJournal(dir.path("jobs.db"));
  const int64_t id = submit(*j, submission("till-1", "k"));
  Refusal why;
  EXPECT_FALSE(j->reprint(id, 2000, why)) << "a queued job is not printed again";
  std::string error;
  ASSERT_TRUE(j->move(id, State::Queued, State::Sending, "", 2000, error));
  ASSERT_TRUE(j->move(id, State::Sending, State::Awaiting, "", 2000, error));
  ASSERT_TRUE(j->move(id, State::Awaiting, State::Printed, "", 2000, error));
  const auto first = j->reprint(id, 3000, why);
  ASSERT_TRUE(first) << why.text();
  EXPECT_NE(first->id, id);
  EXPECT_EQ(first->state, State::Queued);
  EXPECT_EQ(first->reprintOf, id);
  EXPECT_EQ(first->reprint, 1);
  EXPECT_EQ(first->operations, j->job(id)->operations);
  EXPECT_EQ(first->expiresMs - first->createdMs, 600'000);
  // A reprint of the reprint counts on from the original's.
  ASSERT_TRUE(j->move(first->id, State::Queued, State::Sending, "", 3000, error));
  ASSERT_TRUE(j->move(first->id, State::Sending, State::Unconfirmed, "", 3000, error));
  const auto second = j->reprint(first->id, 4000, why);
  ASSERT_TRUE(second) << why.text();
  EXPECT_EQ(second->reprintOf, id);
  EXPECT_EQ(second->reprint, 2);
  EXPECT_EQ(j->reprint(id, 5000, why)->reprint, 3);
  EXPECT_FALSE(j->reprint(999, 5000, why));
}

// ---- A service killed with jobs in flight ---------------------------------------------------------------------

pid_t spawnService(const std::string& journal, const std::string& target) {
  std::vector<std::string> args = {TAVROPOS_SERVE_CHILD, journal, target};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

std::string receiptText(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s + "[cut full]\n";
}

struct Crash {
  const char* name;
  std::vector<std::string> printer;  // the first printer's options: how it holds the job in flight
  State caught;                      // the job's state when the service is killed
  bool samePrinter;                  // the service starts again on that printer, else on a new one
  State settled;
  const char* because;
};

TEST(Journal, JobsInFlightWhenTheServiceIsKilledAreSettledByThePrinterAndNeverSentAgain) {
  const Crash crashes[] = {
      // It stops reading in the middle of a large job: killed while sending; no printer can name the job.
      {"sending",
       {"--fault", "stall:afterBytes=2000,ms=60000"},
       State::Sending,
       false,
       State::Unconfirmed,
       "while the job was sending"},
      // It prints slowly: killed while the job prints; the printer goes on and names it as the last it printed.
      {"awaiting, the printer asked",
       {"--speed", "15"},
       State::Awaiting,
       true,
       State::Printed,
       "the printer's last printed job is"},
      // The same, but the service comes back to a printer that knows of no job (as after a power cycle).
      {"awaiting, the printer cannot say",
       {"--speed", "15"},
       State::Awaiting,
       false,
       State::Unconfirmed,
       "cannot say whether it printed"},
  };
  int n = 0;
  for (const auto& c : crashes) {
    SCOPED_TRACE(c.name);
    constexpr const char* kAddresses[][2] = {
        {"127.0.90.5", "127.0.90.6"}, {"127.0.90.7", "127.0.90.8"}, {"127.0.90.12", "127.0.90.13"}};
    const std::string ip = kAddresses[n][0], afterIp = kAddresses[n][1];
    ++n;
    Scratch dir;
    const std::string file = dir.path("jobs.db");
    auto journal = openJournal(file);
    Json big = Json::array({Json{{"raw", toBase64(std::string(kMaxRawBytes, '\n'))}}, Json{{"cut", true}}});
    Refusal why;
    const Document inFlight =
        c.caught == State::Sending ? *parseDocument(Json{{"operations", big}}.dump(), why) : receipt({"first"});
    const int64_t now = systemClock();
    const int64_t first = submit(*journal, {"till", "a", "", 0, inFlight}, now);
    const int64_t second = submit(*journal, {"till", "a", "", 0, receipt({"second", "job"})}, now);
    const int64_t third = submit(*journal, {"till", "b", "", 0, receipt({"third"})}, now);

    auto held = std::make_unique<tavrotest::SimProcess>(tavrotest::simArgs(ip, c.printer));
    ASSERT_TRUE(held->waitReady()) << held->log();
    const pid_t child = spawnService(file, ip + ":9100");
    ASSERT_GT(child, 0);
    const bool caught = tavrotest::waitFor([&] {
      const auto j = journal->job(first);
      return j && j->state == c.caught;
    });
    // Killed mid-job, with no chance to write another word.
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(caught) << "job " << first << " is " << stateName(journal->job(first)->state);
    EXPECT_EQ(journal->job(second)->state, State::Queued);
    EXPECT_GT(journal->job(first)->printerJob, 0) << "no printer job ID recorded before its bytes";
    std::unique_ptr<tavrotest::SimProcess> fresh;
    if (!c.samePrinter) {
      held->stop();
      fresh = std::make_unique<tavrotest::SimProcess>(tavrotest::simArgs(afterIp));
      ASSERT_TRUE(fresh->waitReady()) << fresh->log();
    }
    tavrotest::SimProcess& printer = c.samePrinter ? *held : *fresh;

    // The service starts again.
    Config config;
    config.journal = file;
    config.printers["till"] = {(c.samePrinter ? ip : afterIp) + ":9100", 1};
    std::string error;
    auto service = Service::open(config, error);
    ASSERT_TRUE(service) << error;
    service->start();
    EXPECT_TRUE(tavrotest::waitState(service->journal(), third, State::Printed, 20s));
    EXPECT_TRUE(tavrotest::waitState(service->journal(), second, State::Printed));
    const auto settled = service->journal().job(first);
    EXPECT_EQ(settled->state, c.settled) << settled->reason;
    EXPECT_NE(settled->reason.find(c.because), std::string::npos) << settled->reason;
    service->stop();
    // The printer got the two queued jobs, whole, and the one in flight at most once, from before the kill.
    const int before = c.samePrinter ? 1 : 0;
    ASSERT_TRUE(printer.waitReceipt(before + 2)) << printer.log();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(printer.receiptCount(), before + 2) << printer.log();
    if (before) {
      EXPECT_EQ(tavrotest::paperOf(printer, 1), receiptText({"first"}));
    }
    EXPECT_EQ(tavrotest::paperOf(printer, before + 1), receiptText({"second", "job"}));
    EXPECT_EQ(tavrotest::paperOf(printer, before + 2), receiptText({"third"}));
  }
}

// The journal refusing to record a job's move (a full disk, a lock held too long) holds the job where it is: one
// it cannot mark sending stays unsent, one it cannot mark awaiting (its bytes gone) waits for the journal, and
// each ends printed, once, when the journal takes the move. A trigger on the file stands in for the refusal.
TEST(Journal, AMoveTheJournalRefusesIsRecordedOnceItCanAndTheJobPrintsOnce) {
  const struct {
    const char* refused;  // the state the journal will not take
    const char* ip;
    State held;        // the job's state while it is refused
    int whileRefused;  // receipts meanwhile
  } cases[] = {{"sending", "127.0.90.15", State::Queued, 0}, {"awaiting", "127.0.90.16", State::Sending, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    tavrotest::SimProcess printer(tavrotest::simArgs(c.ip));
    ASSERT_TRUE(printer.waitReady()) << printer.log();
    Scratch dir;
    Config config;
    config.journal = dir.path("jobs.db");
    config.printers["till"] = {std::string(c.ip) + ":9100", 1};
    std::string error;
    auto service = Service::open(config, error);
    ASSERT_TRUE(service) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(config.journal.c_str(), &db), SQLITE_OK);
    auto sql = [&](const std::string& text) {
      char* message = nullptr;
      EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
      sqlite3_free(message);
    };
    sql(std::string("CREATE TRIGGER refuse BEFORE UPDATE OF state ON jobs WHEN NEW.state = '") + c.refused +
        "' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    service->start();
    Refusal why;
    const auto job = service->submit("till", "a", "", 0, receipt({"held"}), why);
    ASSERT_TRUE(job) << why.text();
    const int64_t id = job->job.id;
    ASSERT_TRUE(tavrotest::waitFor([&] { return service->printerStatus("till")->link == PrinterStatus::Link::Ready; }));
    if (c.whileRefused) {
      ASSERT_TRUE(printer.waitReceipt(c.whileRefused)) << printer.log();
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(service->journal().job(id)->state, c.held);
    EXPECT_EQ(printer.receiptCount(), c.whileRefused);
    sql("DROP TRIGGER refuse");
    sqlite3_close(db);
    EXPECT_TRUE(tavrotest::waitState(service->journal(), id, State::Printed))
        << stateName(service->journal().job(id)->state);
    service->stop();
    ASSERT_TRUE(printer.waitReceipt(1)) << printer.log();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(printer.receiptCount(), 1);
    EXPECT_EQ(tavrotest::paperOf(printer, 1), receiptText({"held"}));
  }
}

// Two services on one journal would each settle the jobs the other has in flight and print from one queue twice:
// the second is refused, in this process and from another, until the first has closed.
TEST(Journal, ASecondServiceOnTheSameJournalIsRefused) {
  Scratch dir;
  Config config;
  config.journal = dir.path("jobs.db");
  config.printers["till"] = {"127.0.90.14:9100", 1};
  std::string error;
  auto first = Service::open(config, error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(Service::open(config, error));
  EXPECT_NE(error.find("in use by another service"), std::string::npos) << error;
  const pid_t child = spawnService(config.journal, "127.0.90.14:9100");
  ASSERT_GT(child, 0);
  int status = -1;
  const bool ended = tavrotest::waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10s);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the second service ran";
  first.reset();
  EXPECT_TRUE(Service::open(config, error)) << error;
}

// The paper of every receipt in order, without the printer's notes (job IDs reached, a receipt that printing
// stopped inside), so a job split by a paper-out reads whole.
std::string allPaper(tavrotest::SimProcess& printer) {
  std::string paper;
  for (int r = 1; r <= printer.receiptCount(); ++r) {
    const std::string t = tavrotest::paperOf(printer, r);
    for (size_t at = 0; at < t.size();) {
      size_t end = t.find('\n', at);
      end = end == std::string::npos ? t.size() : end + 1;
      if (t.compare(at, 12, "[unfinished:") != 0) paper.append(t, at, end - at);
      at = end;
    }
  }
  return paper;
}

TEST(Journal, KilledAtRandomPointsWithThePrintersFaultsOnEveryJobIsPrintedOnceOrUnconfirmed) {
  constexpr unsigned kSeed = 2027;
  constexpr int kJobs = 100, kKills = 12;
  std::mt19937 random(kSeed);
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  Scratch dir;
  const std::string file = dir.path("jobs.db");
  auto journal = openJournal(file);
  auto line = [](int64_t id, int n) { return "job " + std::to_string(id) + " line " + std::to_string(n); };
  std::vector<int64_t> ids;
  for (int n = 0; n < kJobs; ++n) {
    const int64_t id = static_cast<int64_t>(n) + 1;
    const std::string client = std::string("till-") + static_cast<char>('a' + n % 3);
    ids.push_back(submit(*journal, {"till", client, "", 0, receipt({line(id, 1), line(id, 2)})}, systemClock()));
    ASSERT_EQ(ids.back(), id);
  }
  // Printing takes time (200 mm/s), so a kill may find a job on its way, printing, or awaiting its ID; and the
  // printer fails again and again on its own: the paper runs out inside a receipt, the link is reset, the power
  // goes off (which forgets the last job ID).
  tavrotest::SimProcess printer(tavrotest::simArgs(
      "127.0.90.11", {"--speed", "200", "--fault", "paper-out:afterLines=45,ms=250,repeat", "--fault",
                      "reset:afterBytes=2500,repeat", "--fault", "power-cycle:afterLines=110,ms=300,repeat"}));
  ASSERT_TRUE(printer.waitReady()) << printer.log();
  // The service is killed again and again, each time at a point of its work chosen at random.
  std::uniform_int_distribution<int> when(5, 400);
  for (int k = 0; k < kKills; ++k) {
    const pid_t child = spawnService(file, "127.0.90.11:9100");
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(when(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  // Then it runs until every job is settled.
  const pid_t child = spawnService(file, "127.0.90.11:9100");
  const bool settled = tavrotest::waitFor(
      [&] {
        return journal->inState(State::Queued).empty() && journal->inState(State::Sending).empty() &&
               journal->inState(State::Awaiting).empty();
      },
      30s);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(settled);
  std::this_thread::sleep_for(300ms);
  for (const char* fault : {"paper-out", "reset", "power-cycle"})
    EXPECT_NE(printer.log().find(std::string("fault fired: ") + fault), std::string::npos) << fault << " never fired";
  const std::string paper = allPaper(printer);
  std::map<State, int> count;
  int twice = 0;
  std::set<int64_t> printerJobs;  // the printed jobs' IDs, across the 13 runs: never one twice
  for (const int64_t id : ids) {
    const auto job = journal->job(id);
    ++count[job->state];
    if (job->state == State::Printed) {
      EXPECT_TRUE(printerJobs.insert(job->printerJob).second) << "job " << id << "'s ID " << job->printerJob;
    }
    const std::string whole = line(id, 1) + "\n" + line(id, 2) + "\n[cut full]\n";
    size_t copies = 0;
    for (size_t at = paper.find(line(id, 1) + "\n"); at != std::string::npos;
         at = paper.find(line(id, 1) + "\n", at + 1))
      ++copies;
    if (copies > 1) ++twice;
    EXPECT_LE(copies, 1u) << "job " << id << " printed twice";
    if (job->state == State::Printed)
      EXPECT_NE(paper.find(whole), std::string::npos) << "job " << id << " is printed, but not whole on the paper";
    else
      EXPECT_EQ(job->state, State::Unconfirmed) << "job " << id << ": " << job->reason;
    if (job->state == State::Unconfirmed)
      std::cout << "job " << id << " unconfirmed, " << copies << " copies begun on the paper: " << job->reason << "\n";
  }
  std::cout << "| jobs | kills | printed once | unconfirmed | twice |\n| " << kJobs << " | " << kKills << " | "
            << count[State::Printed] << " | " << count[State::Unconfirmed] << " | " << twice << " |\n";
}

}  // namespace
