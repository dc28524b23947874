/* SPDX-License-Identifier: MIT */
// Finished receipts on their way to the window, handed over from the I/O thread.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "render/Image.h"

namespace tavrosim {

// A finished receipt as the window shows it: its picture, and whether a cut ended it.
struct RolledReceipt {
  Image image;
  bool cut = false;
};

class PaperRoll {
 public:
  // The window shows the latest receipts only: at most 20, and no more than 64 MiB of dots.
  static constexpr size_t kKept = 20;
  static constexpr size_t kKeptDots = 64u << 20;

  void add(Image img, bool cut) {
    std::lock_guard lock(mutex_);
    dots_ += img.pixels.size();
    receipts_.push_back(RolledReceipt{std::move(img), cut});
    while (receipts_.size() > 1 && (receipts_.size() > kKept || dots_ > kKeptDots)) {
      dots_ -= receipts_.front().image.pixels.size();
      receipts_.pop_front();
    }
    ++revision_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    receipts_.clear();
    dots_ = 0;
    ++revision_;
  }
  std::deque<RolledReceipt> copy(uint64_t& revision) {
    std::lock_guard lock(mutex_);
    revision = revision_;
    return receipts_;
  }
  uint64_t revision() {
    std::lock_guard lock(mutex_);
    return revision_;
  }

 private:
  std::mutex mutex_;
  std::deque<RolledReceipt> receipts_;
  size_t dots_ = 0;
  uint64_t revision_ = 0;
};

}  // namespace tavrosim
