// Where finished receipts go: receipt-NNNN.png and receipt-NNNN.txt (and receipt-NNNN.bin with the
// bytes that made it, when kept), numbered after any already there.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/Paper.h"
#include "render/Image.h"
#include "render/Renderer.h"

namespace tavrosim {

struct WrittenReceipt {
  int number = 0;  // 0: not written (the reason in `error`)
  std::string error;
  bool diagnosed = false;  // the transcript has a [diagnostic] or [render] line
  Image image;             // the picture, when asked for
};

class ReceiptFolder {
 public:
  ReceiptFolder(std::string dir, const Logos& logos);
  bool prepare(std::string& error);
  // Renders and writes `r` (released as soon as its picture and text are made). `rawFile`, when not
  // empty, is renamed to receipt-NNNN.bin.
  WrittenReceipt write(Receipt&& r, const std::string& rawFile = {}, bool keepImage = false);
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  Renderer renderer_;
  std::mutex mutex_;
  int next_ = 1;
};

// Memory a receipt takes until it is written: its raster dots and the picture it renders to.
size_t receiptWeight(const Receipt& r);

// Receipts on their way to the folder: one writer thread behind the endpoints' print threads. It holds
// at most `limit` bytes of receipts (receiptWeight), the one being written included, and always at
// least one: a print thread with a receipt beyond that waits, so a fast client cannot fill memory.
class ReceiptWriter {
 public:
  using Done = std::function<void(const std::string& endpoint, WrittenReceipt&&)>;
  static constexpr size_t kLimit = 96u << 20;

  ReceiptWriter(ReceiptFolder& folder, bool keepImages, Done done, size_t limit = kLimit);
  ~ReceiptWriter();
  ReceiptWriter(const ReceiptWriter&) = delete;
  ReceiptWriter& operator=(const ReceiptWriter&) = delete;

  // Waits while the writer is full.
  void add(Receipt&& r, std::string endpoint, std::string rawFile);
  // Writes what is queued and stops the thread.
  void finish();

 private:
  struct Job {
    Receipt receipt;
    std::string endpoint;
    std::string rawFile;
    size_t weight = 0;
  };
  void run();

  ReceiptFolder& folder_;
  const bool keepImages_;
  const Done done_;
  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  size_t held_ = 0;  // weight queued and being written
  bool finishing_ = false;
  std::thread thread_;
};

}  // namespace tavrosim
