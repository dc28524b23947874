// Finished receipts on their way to the window, handed over from the I/O thread.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "render/Image.h"

namespace tavrosim {

class PaperRoll {
 public:
  static constexpr size_t kKept = 20;  // the window shows the latest receipts only

  void add(Image img) {
    std::lock_guard lock(mutex_);
    receipts_.push_back(std::move(img));
    if (receipts_.size() > kKept) receipts_.pop_front();
    ++revision_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    receipts_.clear();
    ++revision_;
  }
  std::deque<Image> copy(uint64_t& revision) {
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
  std::deque<Image> receipts_;
  uint64_t revision_ = 0;
};

}  // namespace tavrosim
