/* SPDX-License-Identifier: MIT */
// One printer's worker: a thread that takes its queue's next job, marks it sending, prints it through the
// library's handle interface, ends it with its printer job ID and waits until the printer reports that ID
// printed. Between jobs it reads the printer's condition every kWatchEvery; while the printer cannot print it
// holds the queue and says why. On every new connection it first settles the jobs the journal has in flight on
// its printer (after a restart, or a link that ended while a job was on it).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Config.h"

struct TavroPos_Printer;

namespace tavroserve {

class Journal;
class Queue;
enum class State;

// Milliseconds since the epoch: the time the journal records and expiry is measured by.
using Clock = std::function<int64_t()>;
int64_t systemClock();

struct PrinterStatus {
  enum class Link { Unknown, Ready, Offline };
  Link link = Link::Unknown;
  int32_t reason = 0;  // the library's reason while offline
  std::string words;
  bool operator==(const PrinterStatus&) const = default;
};

// Told of each change of a printer's state, from its worker's thread.
using PrinterObserver = std::function<void(const std::string& printer, const PrinterStatus& status)>;

// How often a printer's condition is read while no job runs: a change reaches the observers within it.
inline constexpr std::chrono::milliseconds kWatchEvery{100};

// The highest printer job ID known issued in this run, shared by a service's workers. A job records one above it
// before its first byte: at or below the ID the library will give it, and above every ID its printer got before.
class JobIds {
 public:
  void note(int64_t issued) {
    int64_t last = last_.load();
    while (issued > last && !last_.compare_exchange_weak(last, issued)) {
    }
  }
  int64_t next() const { return last_.load() + 1; }

 private:
  std::atomic<int64_t> last_{0};
};

struct WorkerTimes {
  std::chrono::milliseconds retry{500};  // between tries to reach a printer that cannot print
  int32_t readyTimeoutMs = 2000;         // a new link's first request, printed once what the printer holds is
  int32_t confirmTimeoutMs = 10000;      // one wait for a job's ID (then the link is opened again and asked)
};

class PrinterWorker {
 public:
  PrinterWorker(std::string name, PrinterConfig printer, Journal& journal, Queue& queue, JobIds& ids,
                Clock clock = systemClock, WorkerTimes times = {});
  ~PrinterWorker();
  PrinterWorker(const PrinterWorker&) = delete;
  PrinterWorker& operator=(const PrinterWorker&) = delete;

  void start();
  // Ends the thread after the job in progress; closes the printer.
  void stop();

  PrinterStatus status() const;
  const std::string& name() const { return name_; }
  // Before start().
  void observe(PrinterObserver observer) { observer_ = std::move(observer); }

 private:
  void run();
  bool stopping();
  bool reach();       // opens the printer (settling what is in flight) and checks that it is ready
  bool connect();     // a new link's first request, then settleOnce()
  bool settleOnce();  // once the first request printed: the settling of what is in flight; ready
  void settle();
  void watch();  // the printer's condition between jobs
  void printJob(int64_t id);
  void awaitJob(int64_t id, uint32_t printerJob);
  bool untilReady();  // while the printer holds a job: false when stopping or the link failed
  void closePrinter();
  void setStatus(PrinterStatus::Link link, int32_t reason, std::string words);
  void pause(std::chrono::milliseconds span);
  // Moves a job, again while the journal refuses the write and the job is still in `from` (until a stop).
  void record(int64_t id, State from, State to, const std::string& reason, int64_t printerJob = 0);

  const std::string name_;
  const PrinterConfig config_;
  Journal& journal_;
  Queue& queue_;
  JobIds& ids_;
  const Clock clock_;
  const WorkerTimes times_;

  TavroPos_Printer* printer_ = nullptr;  // the worker thread's alone
  bool ready_ = false;
  bool settled_ = false;   // the link's jobs in flight are settled
  uint32_t firstJob_ = 0;  // the link's first request

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  PrinterStatus status_;
  PrinterObserver observer_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavroserve
