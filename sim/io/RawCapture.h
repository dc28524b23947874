/* SPDX-License-Identifier: MIT */
// --raw: the bytes of each receipt kept in a file of their own, handed over with the receipt. One per
// endpoint, used by its print thread only. A job's bytes go into the open file as they are printed; a
// receipt that ends takes the file, and the job's bytes after it go into the next one. The files are
// hidden (.raw-ENDPOINT-N.tmp) until the folder names them after their receipt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tavrosim {

class RawCapture {
 public:
  // Nothing is kept when `dir` is empty; at most `limit` bytes are kept of each receipt.
  RawCapture(std::string dir, std::string endpoint, uint64_t limit);
  ~RawCapture();
  RawCapture(const RawCapture&) = delete;
  RawCapture& operator=(const RawCapture&) = delete;

  bool on() const { return file_ != nullptr; }
  // A job begins: a fresh file, its bytes counted from 0.
  void beginJob();
  // The job's bytes `chunk[0..n)`, which begin at job offset `at`, have been printed up to job offset
  // `upTo`: what of them is not in a file yet goes into the open one.
  void printed(const uint8_t* chunk, size_t n, uint64_t at, uint64_t upTo);
  // A receipt ended: the open file is its (the path returned), and the next one opens.
  std::string receiptEnded();
  // The job ended: what was kept since its last receipt made no receipt, and goes.
  void endJob();

 private:
  void open();
  void close(bool remove);

  const std::string dir_, endpoint_;
  const uint64_t limit_;
  FILE* file_ = nullptr;
  std::string path_;
  uint64_t files_ = 0;
  uint64_t done_ = 0;  // job offset up to which the bytes are in files
  uint64_t kept_ = 0;  // bytes in the open file
};

}  // namespace tavrosim
