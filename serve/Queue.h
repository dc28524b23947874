/* SPDX-License-Identifier: MIT */
// The queue of each printer: jobs waiting their turn, taken one at a time, round robin among the clients that have
// jobs, the higher priority first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tavroserve {

struct Job;

class Queue {
 public:
  // Adds a queued job behind the others of its client.
  void push(const Job& job);

  // The next job for `printer`: of the clients with the highest priority among those with jobs waiting, the one
  // after the client served last. Waits up to `wait` for one; nothing when none came or the queue was stopped.
  std::optional<int64_t> next(const std::string& printer, std::chrono::milliseconds wait);

  // Takes a job out (a cancelled one); false when it was not waiting.
  bool remove(int64_t id);

  size_t waiting(const std::string& printer);

  // Wakes every next() and makes them return nothing from then on.
  void stop();

 private:
  struct Waiting {
    int64_t id;
    int priority;
  };
  struct PrinterLine {
    std::map<std::string, std::deque<Waiting>> clients;
    std::string last;  // the client served last
  };

  std::optional<int64_t> takeLocked(PrinterLine& line);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, PrinterLine> printers_;
  bool stopped_ = false;
};

}  // namespace tavroserve
