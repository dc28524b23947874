/* SPDX-License-Identifier: MIT */
// A shop's printers put together from a configuration: the journal, the queue and one worker per printer, and
// the calls the HTTP API and the raw ports make on them (submit, look up, cancel, reprint).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Config.h"
#include "Journal.h"
#include "PrinterWorker.h"
#include "Queue.h"

namespace tavroserve {

class Service {
 public:
  // Bound on the printer job IDs a run issues beyond those its journal records: at most two a printer (the job
  // in flight, a link's first request), for any shop's count of printers.
  static constexpr int64_t kUnrecordedJobIds = 1024;

  // Opens the journal the configuration names; nothing, with the reason in `error`, when it cannot or when
  // another service has it open (one service per journal: each settles the jobs it finds in flight).
  static std::unique_ptr<Service> open(const Config& config, std::string& error, Clock clock = systemClock,
                                       WorkerTimes times = {});
  ~Service();

  // Settles the jobs left in flight, puts the queued ones back in line and starts the printers' workers.
  void start();
  void stop();

  // Records a job for `printer` from `client` (`key`: its Idempotency-Key, "" for none).
  std::optional<Journal::Submitted> submit(const std::string& printer, const std::string& client,
                                           const std::string& key, int priority, Document document, Refusal& why);
  // Records a job that was refused before it could be queued (a raw port's job past its bound) as failed, with
  // the reason in words; none of it is kept or printed.
  std::optional<Job> recordFailed(const std::string& printer, const std::string& client, int priority,
                                  const std::string& words);
  // Cancels a job that is still queued.
  bool cancel(int64_t id, Refusal& why);
  // Queues a finished job again, stamped "REPRINT n".
  std::optional<Job> reprint(int64_t id, Refusal& why);

  std::optional<Job> job(int64_t id) { return journal_->job(id); }
  std::optional<PrinterStatus> printerStatus(const std::string& printer) const;
  // Jobs waiting in a printer's line.
  size_t waiting(const std::string& printer) { return queue_.waiting(printer); }
  const Config& config() const { return config_; }
  Journal& journal() { return *journal_; }

  // Before start(): told of every job recorded or moved and of every printer's change of state.
  void observe(Journal::Observer jobs, const PrinterObserver& printers);

 private:
  Service(Config config, std::unique_ptr<Journal> journal, int lock, Clock clock, WorkerTimes times);

  // `<journal>.lock`, held (flock) while this service lives, and let go by the system when its process ends.
  int lock_;

  const Config config_;
  std::unique_ptr<Journal> journal_;
  Queue queue_;
  JobIds ids_;
  const Clock clock_;
  std::map<std::string, std::unique_ptr<PrinterWorker>> workers_;
};

}  // namespace tavroserve
