/* SPDX-License-Identifier: MIT */
// Where finished receipts go: receipt-NNNN.png and receipt-NNNN.txt (and receipt-NNNN.bin with the
// bytes that made it, when kept), numbered after any already there.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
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
  bool diagnosed = false;  // the transcript has a [diagnostic] or [render] line
  int diagnostics = 0;     // how many
  Image image;             // the picture, when asked for
  std::string error;       // not empty: the picture could not be made
};

struct WrittenReceipt {
  int number = 0;  // 0: not written (the reason in `error`)
  std::string error;
  bool diagnosed = false;
  int diagnostics = 0;
  bool raw = false;    // receipt-NNNN.bin is there
  uint64_t bytes = 0;  // of the job, that made it (as given to ReceiptWriter::add)
  Image image;
};

class ReceiptFolder {
 public:
  explicit ReceiptFolder(std::string dir);
  bool prepare(std::string& error);
  const std::string& dir() const { return dir_; }

  // Renders `r` with `renderer` (one per thread) and releases it as soon as its picture and text are made.
  // `strict`: a transcript with diagnostics ends with a [strict] line that counts them.
  static PreparedReceipt make(Renderer& renderer, Receipt&& r, bool keepImage, bool strict = false);
  // Gives `p` the next number and writes its files; `rawFile`, when not empty, becomes receipt-NNNN.bin.
  WrittenReceipt store(PreparedReceipt&& p, const std::string& rawFile);

 private:
  std::string dir_;
  std::mutex mutex_;
  int next_ = 1;
};

// Memory a receipt takes until it is written: its raster dots and the picture it renders to.
size_t receiptWeight(const Receipt& r);

// Receipts on their way to the folder, behind the endpoints' print threads: `threads` writers render
// and encode side by side, and the receipts are numbered and stored in the order they were added.
// The writer holds at most `limit` bytes of receipts (receiptWeight), those being written included,
// and always at least one: a print thread with a receipt beyond that waits, so a fast client cannot
// fill memory.
class ReceiptWriter {
 public:
  using Done = std::function<void(const std::string& endpoint, WrittenReceipt&&)>;
  static constexpr size_t kLimit = 96u << 20;

  // `done` runs for each receipt in order, on a writer thread.
  ReceiptWriter(ReceiptFolder& folder, const Logos& logos, bool keepImages, bool strict, Done done, int threads,
                size_t limit = kLimit);
  ~ReceiptWriter();
  ReceiptWriter(const ReceiptWriter&) = delete;
  ReceiptWriter& operator=(const ReceiptWriter&) = delete;

  // Waits while the writer is full.
  void add(Receipt&& r, std::string endpoint, std::string rawFile, uint64_t bytes = 0);
  // Returns once every receipt added before the call is written.
  void settle();
  // Writes what is queued and stops the threads.
  void finish();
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

  ReceiptFolder& folder_;
  const bool keepImages_;
  const bool strict_;
  const Done done_;
  const size_t limit_;
  std::vector<std::unique_ptr<Renderer>> renderers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  size_t held_ = 0;                   // weight queued and being written
  uint64_t added_ = 0, written_ = 0;  // written_ is also the sequence number stored next
  bool finishing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tavrosim
