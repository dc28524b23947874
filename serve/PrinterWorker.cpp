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

// How long a worker waits for its queue before it looks at its stop flag again.
constexpr std::chrono::milliseconds kIdleWait{200};
// A printer last found ready longer ago than this is asked again before the next job is taken.
constexpr int64_t kReadyForMs = 1000;

}  // namespace

int64_t systemClock() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

PrinterWorker::PrinterWorker(std::string name, PrinterConfig printer, Journal& journal, Queue& queue, Clock clock,
                             WorkerTimes times)
    : name_(std::move(name)),
      config_(std::move(printer)),
      journal_(journal),
      queue_(queue),
      clock_(std::move(clock)),
      times_(times) {}

PrinterWorker::~PrinterWorker() { stop(); }

void PrinterWorker::start() {
  settle();
  thread_ = std::thread([this] { run(); });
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
  std::lock_guard lock(mutex_);
  status_ = {link, reason, std::move(words)};
}

void PrinterWorker::pause(std::chrono::milliseconds span) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, span, [&] { return stopping_; });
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
      const Confirmation c = settleJob(nullptr, job);
      std::string error;
      journal_.move(job.id, job.state, c.printed ? State::Printed : State::Unconfirmed, c.words, clock_(), error);
    }
}

bool PrinterWorker::reach() {
  if (!printer_) {
    printer_ = TavroPos_Open(config_.target.c_str(), config_.model);
    if (!printer_) {
      const Reason r = lastReason();
      setStatus(PrinterStatus::Link::Offline, r.code, r.words);
      return false;
    }
  }
  if (!ready_) {
    const Confirmation c = confirmJob(printer_, times_.readyTimeoutMs);
    if (!c.printed) {
      setStatus(PrinterStatus::Link::Offline, c.reason, c.words);
      // A printer that answered it is not ready keeps its link; a link that failed is opened again.
      if (c.reason != TAVROPOS_E_PAPER_OUT && c.reason != TAVROPOS_E_COVER_OPEN && c.reason != TAVROPOS_E_OFFLINE)
        closePrinter();
      return false;
    }
    ready_ = true;
    readyAtMs_ = clock_();
    setStatus(PrinterStatus::Link::Ready, TAVROPOS_OK, "");
  }
  return true;
}

void PrinterWorker::printJob(int64_t id) {
  std::string error;
  const auto began = journal_.begin(id, clock_(), error);
  if (began != State::Sending) return;  // expired, cancelled meanwhile, or the journal refused
  const auto job = journal_.job(id);
  const auto operations = job ? operationsFromText(job->operations) : std::nullopt;
  if (!operations) {
    journal_.move(id, State::Sending, State::Failed, "the journal's copy of the job cannot be read", clock_(), error);
    return;
  }
  const JobPrint printed = printDocument(printer_, *operations, job->reprint);
  if (!printed.done) {
    const std::string words = element("operations", printed.failedAt) + ": " + printed.words;
    // Nothing of it left: it failed. Part of it may be on the paper or on the way: never sent again on its own.
    journal_.move(id, State::Sending, printed.sent ? State::Unconfirmed : State::Failed, words, clock_(), error);
    if (!printed.refused) {
      setStatus(PrinterStatus::Link::Offline, printed.reason, printed.words);
      closePrinter();
    }
    return;
  }
  journal_.move(id, State::Sending, State::Awaiting, "", clock_(), error);
  const Confirmation c = confirmJob(printer_, times_.confirmTimeoutMs);
  journal_.move(id, State::Awaiting, c.printed ? State::Printed : State::Unconfirmed, c.words, clock_(), error);
  if (c.printed) {
    readyAtMs_ = clock_();
  } else {
    ready_ = false;
    setStatus(PrinterStatus::Link::Offline, c.reason, c.words);
  }
}

void PrinterWorker::run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (ready_ && clock_() - readyAtMs_ > kReadyForMs) ready_ = false;
    if (!reach()) {
      // The queue holds; what runs out of time meanwhile is marked expired now, and skipped when it comes up.
      std::string error;
      journal_.expireDue(clock_(), error);
      pause(times_.retry);
      continue;
    }
    if (const auto id = queue_.next(name_, kIdleWait)) printJob(*id);
  }
}

}  // namespace tavroserve
