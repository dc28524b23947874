/* SPDX-License-Identifier: MIT */
// Where finished receipts go: receipt-NNNN.png and receipt-NNNN.txt (and receipt-NNNN.bin with the
// bytes that made it, when kept), numbered after any already there. A run keeps at most so many of
// its own receipts and so many bytes of them: past either, its oldest receipts are removed (the newest
// always stays, even when it alone is larger).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Paper.h"
#include "render/Image.h"
#include "render/Renderer.h"

namespace tavrosim {

// A receipt made ready for the folder: its picture encoded, its transcript written out.
struct PreparedReceipt {
  std::string png;
  std::string text;
  int diagnostics = 0;  // [diagnostic] and [render] lines in the transcript
  Image image;          // the picture, when asked for
  std::string error;    // not empty: the picture could not be made
};

struct WrittenReceipt {
  int number = 0;  // 0: not written (the reason in `error`)
  std::string error;
  std::vector<int> removed;  // older receipts of this run removed to keep within the disk budget
  int diagnostics = 0;
  bool raw = false;    // receipt-NNNN.bin is there
  uint64_t bytes = 0;  // of the job, that made it (as given to ReceiptWriter::add)
  Image image;
};

class ReceiptFolder {
 public:
  ReceiptFolder(std::string dir, uint64_t maxReceipts, uint64_t maxBytes);
  bool prepare(std::string& error);
  const std::string& dir() const { return dir_; }
  uint64_t maxReceipts() const { return maxReceipts_; }
  uint64_t maxBytes() const { return maxBytes_; }

  // Renders `r` with `renderer` (one per thread) and releases it as soon as its picture and text are made.
  // `strict`: a transcript with diagnostics ends with a [strict] line that counts them.
  static PreparedReceipt make(Renderer& renderer, Receipt&& r, bool keepImage, bool strict = false);
  // Gives `p` the next number and writes its files; `rawFile`, when not empty, becomes receipt-NNNN.bin.
  WrittenReceipt store(PreparedReceipt&& p, const std::string& rawFile);
  // Returns once no receipt is half stored, and keeps every later store waiting: for a program that
  // ends without waiting for its writers.
  void close();

 private:
  std::string dir_;
  const uint64_t maxReceipts_, maxBytes_;
  std::mutex mutex_;
  int next_ = 1;
  struct Kept {
    int number;
    uint64_t bytes;
  };
  std::deque<Kept> kept_;  // this run's receipts on disk, oldest first
  uint64_t keptBytes_ = 0;
};

// Memory a receipt takes until it is written: its paper model and the picture it renders to.
size_t receiptWeight(const Receipt& r);

// receiptWeight of a receipt that is still growing, counted as it grows: every element but the last is final
// once the next comes, so each is looked at once (the last, which a band may still join, each time).
class GrowingWeight {
 public:
  size_t of(const Receipt& open);

 private:
  size_t counted_ = 0;  // elements counted in dots_ and model_
  size_t dots_ = 0;
  size_t model_ = 0;
};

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
