/* SPDX-License-Identifier: MIT */
// Where finished receipts go: receipt-NNNN.png and receipt-NNNN.txt (and receipt-NNNN.bin with the
// bytes that made it, when kept), numbered after any already there. A run keeps at most so many of
// its own receipts and so many bytes of them: past either, its oldest receipts are removed (the newest
// always stays, even when it alone is larger).
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "render/Image.h"
#include "render/Prepared.h"

namespace tavrosim {

struct WrittenReceipt {
  int number = 0;  // 0: not written (the reason in `error`)
  std::string error;
  std::vector<int> removed;  // older receipts of this run removed to keep within the disk budget
  int diagnostics = 0;
  bool raw = false;    // receipt-NNNN.bin is there
  uint64_t bytes = 0;  // of the job, that made it (as given to ReceiptWriter::add)
  Image image;
  bool cut = false;         // ended by a cut
  bool unfinished = false;  // printing stopped inside it
};

class ReceiptFolder {
 public:
  ReceiptFolder(std::string dir, uint64_t maxReceipts, uint64_t maxBytes);
  bool prepare(std::string& error);
  const std::string& dir() const { return dir_; }
  uint64_t maxReceipts() const { return maxReceipts_; }
  uint64_t maxBytes() const { return maxBytes_; }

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

}  // namespace tavrosim
