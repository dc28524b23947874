/* SPDX-License-Identifier: MIT */
// Receipts on their way to the folder, behind the endpoints' print threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ReceiptFolder.h"
#include "ReceiptWeight.h"
#include "render/Logos.h"
#include "render/Prepared.h"
#include "render/Renderer.h"

namespace tavrosim {

// Receipts on their way to the folder, behind the endpoints' print threads: `threads` writers render
// and encode side by side, and the receipts are numbered and stored in the order they were added.
// One memory budget for the whole printer: `limit` bytes (receiptWeight) of the receipts the
// endpoints have open (hold) and those queued and being written. A print thread that would pass it
// waits, except that while the writer is empty one endpoint at a time goes on past it (so a receipt
// larger than the budget still goes through): a fast client, or two at once, cannot fill memory.
class ReceiptWriter {
 public:
  using Done = std::function<void(const std::string& endpoint, WrittenReceipt&&)>;
  static constexpr size_t kLimit = 64u << 20;

  // `done` runs for each receipt in order, on a writer thread.
  ReceiptWriter(ReceiptFolder& folder, const Logos& logos, bool keepImages, bool strict, Done done, int threads,
                size_t limit = kLimit);
  ~ReceiptWriter();
  ReceiptWriter(const ReceiptWriter&) = delete;
  ReceiptWriter& operator=(const ReceiptWriter&) = delete;

  // Waits while the budget is spent; `endpoint`'s open receipt (hold) becomes this one.
  void add(Receipt&& r, std::string endpoint, std::string rawFile, uint64_t bytes = 0);
  // Counts `open`, the receipt `endpoint` is printing, against the budget, and waits while it is spent.
  void hold(const std::string& endpoint, const Receipt& open);
  // `endpoint`'s open receipt went without being added (it printed nothing).
  void release(const std::string& endpoint);
  // Stopping: from now on nothing waits past `deadline`; receipts not begun by then are dropped.
  void stopBy(std::chrono::steady_clock::time_point deadline);
  // Receipts dropped because stopping took too long.
  uint64_t dropped() const;
  // Returns once every receipt added before the call is written.
  void settle();
  // Writes what is queued and stops the threads; false when they were still at work at `by` (then
  // the program ends without waiting for them).
  bool finish(std::chrono::steady_clock::time_point by = std::chrono::steady_clock::time_point::max());
  // Receipts added and not (or not yet) written.
  uint64_t unwritten() const;
  // False when a writer has no fonts (the reason in `error`).
  bool ok(std::string& error) const;

 private:
  struct Job {
    Receipt receipt;
    std::string endpoint;
    std::string rawFile;
    size_t weight = 0;
    uint64_t sequence = 0;
    uint64_t bytes = 0;
  };
  void run(Renderer& renderer);
  size_t opened() const;  // the weight of the open receipts
  // Waits for `ready`, but not past the stopping deadline once there is one; false when that passed first.
  template <class Ready>
  bool waitUntilStop(std::unique_lock<std::mutex>& lock, Ready ready) {
    for (;;) {
      if (ready()) return true;
      if (stopBy_ == std::chrono::steady_clock::time_point::max())
        changed_.wait(lock);
      else if (changed_.wait_until(lock, stopBy_) == std::cv_status::timeout)
        return ready();
    }
  }

  ReceiptFolder& folder_;
  const bool keepImages_;
  const bool strict_;
  const Done done_;
  const size_t limit_;
  std::vector<std::unique_ptr<Renderer>> renderers_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  size_t held_ = 0;                               // weight queued and being written
  std::map<std::string, size_t> opens_;           // weight of each endpoint's open receipt
  std::map<std::string, GrowingWeight> growing_;  // and how far it is counted
  std::string pass_;                              // the endpoint going on past the budget
  std::chrono::steady_clock::time_point passAt_;  // when it last went on
  std::chrono::steady_clock::time_point stopBy_ = std::chrono::steady_clock::time_point::max();
  uint64_t dropped_ = 0;
  uint64_t added_ = 0, written_ = 0;  // written_ is also the sequence number stored next
  bool finishing_ = false;
  int running_ = 0;  // writer threads not yet ended
  std::vector<std::thread> threads_;
};

}  // namespace tavrosim
