// SPDX-License-Identifier: MIT
#include "PrinterWorker.h"

#include <array>

#include "Confirmation.h"
#include "Document.h"
#include "Journal.h"
#include "Queue.h"
#include "TavroPos.h"

namespace tavroserve {

namespace {

struct Reason {
  int32_t code;
  std::string words;
};

Reason lastReason() {
  std::array<char, 512> words{};
  const int32_t code = TavroPos_LastError(words.data(), static_cast<int32_t>(words.size()));
  return {code, words.data()};
}

}  // namespace

int64_t systemClock() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

PrinterWorker::PrinterWorker(std::string name, PrinterConfig printer, Journal& journal, Queue& queue, JobIds& ids,
                             Clock clock, WorkerTimes times)
    : name_(std::move(name)),
      config_(std::move(printer)),
      journal_(journal),
      queue_(queue),
      ids_(ids),
      clock_(std::move(clock)),
      times_(times) {}

PrinterWorker::~PrinterWorker() { stop(); }

void PrinterWorker::start() {
  thread_ = std::thread([this] { run(); });
}

bool PrinterWorker::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void PrinterWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  closePrinter();
}

PrinterStatus PrinterWorker::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void PrinterWorker::setStatus(PrinterStatus::Link link, int32_t reason, std::string words) {
  PrinterStatus now{link, reason, std::move(words)};
  {
    std::lock_guard lock(mutex_);
    if (status_ == now) return;
    status_ = now;
  }
  if (observer_) observer_(name_, now);
}

void PrinterWorker::pause(std::chrono::milliseconds span) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, span, [&] { return stopping_; });
}

void PrinterWorker::record(int64_t id, State from, State to, const std::string& reason, int64_t printerJob) {
  std::string error;
  while (!journal_.move(id, from, to, reason, clock_(), error, printerJob) && !stopping()) {
    const auto now = journal_.job(id);
    if (!now || now->state != from) return;
    pause(kWatchEvery);
  }
}

void PrinterWorker::closePrinter() {
  if (printer_) TavroPos_Close(printer_);
  printer_ = nullptr;
  ready_ = false;
}

void PrinterWorker::settle() {
  for (const State s : {State::Sending, State::Awaiting})
    for (const Job& job : journal_.inState(s)) {
      if (job.printer != name_) continue;
      const Confirmation c = settleJob(printer_, job);
      std::string error;
      journal_.move(job.id, job.state, c.printed ? State::Printed : State::Unconfirmed, c.words, clock_(), error);
    }
}

bool PrinterWorker::connect() {
  const Confirmation c = endJob(printer_, firstJob_);
  if (!c.printed && !c.processed) {
    setStatus(PrinterStatus::Link::Offline, c.reason, c.words);
    closePrinter();
    return false;
  }
  // An ID no job records: the journal keeps it so that the next run numbers above it.
  std::string error;
  ids_.note(firstJob_);
  journal_.noteJobId(firstJob_, error);
  settled_ = false;
  return settleOnce();
}

bool PrinterWorker::settleOnce() {
  // The first request prints once what the printer holds has printed: then its answer names the last job.
  const Confirmation c = confirmJob(printer_, firstJob_, times_.readyTimeoutMs);
  if (!c.printed && !c.processed) {
    setStatus(PrinterStatus::Link::Offline, c.reason, c.words);
    if (!c.held) closePrinter();
    return false;
  }
  settle();
  settled_ = true;
  ready_ = true;
  setStatus(PrinterStatus::Link::Ready, TAVROPOS_OK, "");
  return true;
}

bool PrinterWorker::reach() {
  if (!printer_) {
    printer_ = TavroPos_Open(config_.target.c_str(), config_.model);
    if (!printer_) {
      const Reason r = lastReason();
      setStatus(PrinterStatus::Link::Offline, r.code, r.words);
      return false;
    }
    return connect();
  }
  if (!settled_) return settleOnce();
  if (!ready_) watch();
  return ready_;
}

void PrinterWorker::watch() {
  const Confirmation c = readiness(printer_);
  ready_ = c.ready;
  if (c.ready) {
    setStatus(PrinterStatus::Link::Ready, TAVROPOS_OK, "");
    return;
  }
  setStatus(PrinterStatus::Link::Offline, c.reason, c.words);
  // A printer that answered it is not ready keeps its link; a link that failed is opened again.
  if (!c.held) closePrinter();
}

bool PrinterWorker::untilReady() {
  for (;;) {
    pause(kWatchEvery);
    if (stopping()) return false;
    watch();
    if (ready_) return true;
    if (!printer_) return false;
  }
}

void PrinterWorker::printJob(int64_t id) {
  std::string error;
  auto began = journal_.begin(id, clock_(), ids_.next(), error);
  // The journal refused the write (a full disk, a lock held elsewhere): nothing is sent before it is recorded, so
  // the job stays in hand, first in its line, until the journal takes it or it is no longer queued.
  while (!began && !stopping()) {
    const auto now = journal_.job(id);
    if (!now || now->state != State::Queued) return;
    pause(kWatchEvery);
    began = journal_.begin(id, clock_(), ids_.next(), error);
  }
  if (began != State::Sending) return;  // expired, cancelled meanwhile, or stopping
  const auto job = journal_.job(id);
  const auto operations = job ? operationsFromText(job->operations) : std::nullopt;
  if (!operations) {
    record(id, State::Sending, State::Failed, "the journal's copy of the job cannot be read");
    return;
  }
  const JobPrint printed = printDocument(printer_, *operations, job->reprint);
  if (!printed.done) {
    const std::string words = element("operations", printed.failedAt) + ": " + printed.words;
    // Nothing of it left: it failed. Part of it may be on the paper or on the way: never sent again on its own.
    record(id, State::Sending, printed.sent ? State::Unconfirmed : State::Failed, words);
    if (!printed.refused) {
      setStatus(PrinterStatus::Link::Offline, printed.reason, printed.words);
      closePrinter();
    }
    return;
  }
  uint32_t printerJob = 0;
  const Confirmation ended = endJob(printer_, printerJob);
  if (!ended.printed && !ended.processed) {
    // Every byte went, its ID request did not: the printer can never name it.
    record(id, State::Sending, State::Unconfirmed, "the job could not be ended: " + ended.words);
    setStatus(PrinterStatus::Link::Offline, ended.reason, ended.words);
    closePrinter();
    return;
  }
  ids_.note(printerJob);
  record(id, State::Sending, State::Awaiting, "", printerJob);
  awaitJob(id, printerJob);
}

void PrinterWorker::awaitJob(int64_t id, uint32_t printerJob) {
  for (;;) {
    const Confirmation c = confirmJob(printer_, printerJob, times_.confirmTimeoutMs);
    if (c.printed || c.processed) {
      record(id, State::Awaiting, c.printed ? State::Printed : State::Unconfirmed, c.words);
      return;
    }
    setStatus(PrinterStatus::Link::Offline, c.reason, c.words);
    // The printer holds the job while it is not ready and prints it once it is: wait for it again, never resend.
    if (c.held && untilReady()) continue;
    // The link ended or the time ran out: the job stays awaiting until a new connection settles it.
    if (!c.held) closePrinter();
    return;
  }
}

void PrinterWorker::run() {
  for (;;) {
    if (stopping()) return;
    if (!reach()) {
      // The queue holds; what runs out of time meanwhile is marked expired now, and skipped when it comes up.
      std::string error;
      journal_.expireDue(clock_(), error);
      pause(printer_ ? kWatchEvery : times_.retry);
      continue;
    }
    if (const auto id = queue_.next(name_, kWatchEvery))
      printJob(*id);
    else
      watch();
  }
}

}  // namespace tavroserve
