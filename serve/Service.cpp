// SPDX-License-Identifier: MIT
#include "Service.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TavroPos.h"

namespace tavroserve {

Service::Service(Config config, std::unique_ptr<Journal> journal, int lock, Clock clock, WorkerTimes times)
    : lock_(lock), config_(std::move(config)), journal_(std::move(journal)), clock_(std::move(clock)) {
  for (const auto& [name, printer] : config_.printers)
    workers_.emplace(name, std::make_unique<PrinterWorker>(name, printer, *journal_, queue_, ids_, clock_, times));
}

Service::~Service() {
  stop();
  workers_.clear();
  journal_.reset();
  ::close(lock_);
}

std::unique_ptr<Service> Service::open(const Config& config, std::string& error, Clock clock, WorkerTimes times) {
  auto journal = Journal::open(config.journal, error);
  if (!journal) return nullptr;
  // A lock beside the journal rather than on it: closing another descriptor of the journal file would drop the
  // locks SQLite holds on it.
  const std::string lockPath = config.journal + ".lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    error = "cannot open " + lockPath + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    ::close(lock);
    error = why == EWOULDBLOCK ? "the journal " + config.journal + " is in use by another service"
                               : "cannot lock " + lockPath + ": " + std::strerror(why);
    return nullptr;
  }
  return std::unique_ptr<Service>(new Service(config, std::move(journal), lock, std::move(clock), times));
}

void Service::observe(Journal::Observer jobs, const PrinterObserver& printers) {
  journal_->observe(std::move(jobs));
  for (auto& [name, worker] : workers_) worker->observe(printers);
}

void Service::start() {
  // This run numbers its printer jobs above every number the journal knows, and above the few a killed run may
  // have issued without recording them (each printer's job in flight and its link's first request). The library
  // refuses a number at or below one it issued already (another service in this process): then further up, so
  // that every number issued before is below `first`.
  int64_t first = journal_->lastJobId() + kUnrecordedJobIds + 1;
  for (int64_t step = kUnrecordedJobIds; first < UINT32_MAX; step *= 2, first += step)
    if (TavroPos_SetFirstJobId(static_cast<uint32_t>(first)) == 1) break;
  ids_.note(first - 1);
  for (const Job& job : journal_->inState(State::Queued))
    if (workers_.count(job.printer)) queue_.push(job);
  for (auto& [name, worker] : workers_) worker->start();
}

void Service::stop() {
  queue_.stop();
  for (auto& [name, worker] : workers_) worker->stop();
}

std::optional<Journal::Submitted> Service::submit(const std::string& printer, const std::string& client,
                                                  const std::string& key, int priority, Document document,
                                                  Refusal& why) {
  if (!workers_.count(printer)) {
    why = {"printer", "\"" + printer + "\" is no printer of this service"};
    return std::nullopt;
  }
  auto submitted = journal_->submit({printer, client, key, priority, std::move(document)}, clock_(), why);
  if (submitted && !submitted->existing) queue_.push(submitted->job);
  return submitted;
}

std::optional<Job> Service::recordFailed(const std::string& printer, const std::string& client, int priority,
                                         const std::string& words) {
  Document nothing;
  nothing.operations = Json::array();
  Refusal why;
  const auto submitted = journal_->submit({printer, client, "", priority, std::move(nothing)}, clock_(), why);
  if (!submitted) return std::nullopt;
  // Never in the queue: it moves through sending, the journal's one way to failed, at once.
  const int64_t id = submitted->job.id;
  std::string error;
  if (journal_->begin(id, clock_(), 0, error) == State::Sending)
    journal_->move(id, State::Sending, State::Failed, words, clock_(), error);
  return journal_->job(id);
}

bool Service::cancel(int64_t id, Refusal& why) {
  std::string error;
  if (!journal_->move(id, State::Queued, State::Cancelled, "cancelled on request", clock_(), error)) {
    const auto job = journal_->job(id);
    why = {"", job ? "job " + std::to_string(id) + " is " + std::string(stateName(job->state)) +
                         "; only a queued job can be cancelled"
                   : "no job " + std::to_string(id)};
    return false;
  }
  queue_.remove(id);
  return true;
}

std::optional<Job> Service::reprint(int64_t id, Refusal& why) {
  auto job = journal_->reprint(id, clock_(), why);
  if (job && workers_.count(job->printer)) queue_.push(*job);
  return job;
}

std::optional<PrinterStatus> Service::printerStatus(const std::string& printer) const {
  const auto it = workers_.find(printer);
  if (it == workers_.end()) return std::nullopt;
  return it->second->status();
}

}  // namespace tavroserve
