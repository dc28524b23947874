/* SPDX-License-Identifier: MIT */
// One printer's worker: a thread that takes its queue's next job, marks it sending, prints it through the
// library's handle interface and asks the printer to confirm it. While the printer cannot print it holds the
// queue and says why.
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

// Milliseconds since the epoch: the time the journal records and expiry is measured by.
using Clock = std::function<int64_t()>;
int64_t systemClock();

struct PrinterStatus {
  enum class Link { Unknown, Ready, Offline };
  Link link = Link::Unknown;
  int32_t reason = 0;  // the library's reason while offline
  std::string words;
};

struct WorkerTimes {
  std::chrono::milliseconds retry{500};  // between tries to reach a printer that cannot print
  int32_t readyTimeoutMs = 2000;         // the readiness check before the first job on a link
  int32_t confirmTimeoutMs = 10000;      // the confirmation after a job
};

class PrinterWorker {
 public:
  PrinterWorker(std::string name, PrinterConfig printer, Journal& journal, Queue& queue, Clock clock = systemClock,
                WorkerTimes times = {});
  ~PrinterWorker();
  PrinterWorker(const PrinterWorker&) = delete;
  PrinterWorker& operator=(const PrinterWorker&) = delete;

  // Settles the jobs the journal has in flight on this printer (after a restart), then starts the thread.
  void start();
  // Ends the thread after the job in progress; closes the printer.
  void stop();

  PrinterStatus status() const;
  const std::string& name() const { return name_; }

 private:
  void run();
  void settle();
  bool reach();  // opens the printer and checks that it is ready
  void printJob(int64_t id);
  void closePrinter();
  void setStatus(PrinterStatus::Link link, int32_t reason, std::string words);
  void pause(std::chrono::milliseconds span);

  const std::string name_;
  const PrinterConfig config_;
  Journal& journal_;
  Queue& queue_;
  const Clock clock_;
  const WorkerTimes times_;

  TavroPos_Printer* printer_ = nullptr;  // the worker thread's alone
  bool ready_ = false;
  int64_t readyAtMs_ = 0;  // when the printer last said it was ready

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  PrinterStatus status_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavroserve
