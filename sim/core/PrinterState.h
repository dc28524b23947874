/* SPDX-License-Identifier: MIT */
// The mechanism's state as the status commands report it. Shared by every endpoint's session and by the
// window's controls, so each flag is atomic, and every change is announced (automatic status back).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace tavrosim {

struct PrinterState {
  // One switch of the mechanism: reads like a bool; setting it to a new value counts as a change.
  class Flag {
   public:
    explicit Flag(PrinterState& owner) : owner_(owner) {}
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;
    operator bool() const { return on_.load(); }
    bool load() const { return on_.load(); }
    bool operator=(bool on) {
      if (on_.exchange(on) != on) owner_.changed();
      return on;
    }

   private:
    PrinterState& owner_;
    std::atomic<bool> on_{false};
  };

  PrinterState() = default;
  PrinterState(const PrinterState&) = delete;
  PrinterState& operator=(const PrinterState&) = delete;

  Flag offline{*this};
  Flag coverOpen{*this};
  Flag paperNearEnd{*this};
  Flag paperOut{*this};
  Flag drawerOpen{*this};

  // Counts the changes so far; waitForChange() returns once it differs from `seen` (or after `timeout`).
  uint64_t generation() const {
    std::lock_guard lock(changeMutex_);
    return generation_;
  }
  uint64_t waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(changeMutex_);
    changeCv_.wait_for(lock, timeout, [&] { return generation_ != seen; });
    return generation_;
  }

  // Offline, cover open and paper out all stop printing.
  bool ready() const { return !offline && !coverOpen && !paperOut; }
  std::string describe() const;

  // DLE EOT n, n 1..4.
  uint8_t realTimeStatus(uint8_t n) const;
  // GS r n, n 1/49 paper sensor, 2/50 drawer connector.
  uint8_t transmitStatus(uint8_t n) const;
  // ESC v: 00 with paper, 04 without.
  uint8_t paperSensorStatus() const;

 private:
  void changed() {
    {
      std::lock_guard lock(changeMutex_);
      ++generation_;
    }
    changeCv_.notify_all();
  }
  mutable std::mutex changeMutex_;
  mutable std::condition_variable changeCv_;
  uint64_t generation_ = 0;
};

}  // namespace tavrosim
