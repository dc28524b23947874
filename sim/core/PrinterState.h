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

// The bits the status replies are made of, each named once. DLE EOT replies always carry kFixed.
namespace statusbit {
inline constexpr uint8_t kFixed = 0x12;  // bits 1 and 4 of every DLE EOT reply
// DLE EOT 1 (printer); the first byte of the automatic status has the same two
inline constexpr uint8_t kDrawerPinHigh = 0x04;  // drawer connector pin 3 high: the drawer is shut
inline constexpr uint8_t kNotReady = 0x08;       // offline
// DLE EOT 2 (offline cause)
inline constexpr uint8_t kCoverOpen = 0x04;
inline constexpr uint8_t kPaperStop = 0x20;  // printing stopped by the paper end
inline constexpr uint8_t kError = 0x40;      // an error stopped printing (the plain offline state)
// DLE EOT 4 (roll paper sensor)
inline constexpr uint8_t kRollNearEnd = 0x0C;
inline constexpr uint8_t kRollEnd = 0x60;
// GS r 1 and the third byte of the automatic status (paper sensor)
inline constexpr uint8_t kSensorNearEnd = 0x03;
inline constexpr uint8_t kSensorEnd = 0x0C;
// GS r 2 (drawer)
inline constexpr uint8_t kDrawerShut = 0x01;
// ESC v
inline constexpr uint8_t kNoPaper = 0x04;
// The automatic status block: first byte fixed bit 4, cover open bit 5 (pin and ready as DLE EOT 1);
// second byte the error bit as DLE EOT 2
inline constexpr uint8_t kAutoFixed = 0x10;
inline constexpr uint8_t kAutoCoverOpen = 0x20;
}  // namespace statusbit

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
  Flag poweredOff{*this};  // a power cycle's time off: nothing is read, printed or answered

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
  bool ready() const { return !offline && !coverOpen && !paperOut && !poweredOff; }
  std::string describe() const;
  // Why printing stops now, in a few words ("paper out", "cover open", "offline", "power off").
  std::string stopCause() const;

  // DLE EOT n, n 1..4.
  uint8_t realTimeStatus(uint8_t n) const;
  // GS r n, n 1/49 paper sensor, 2/50 drawer connector.
  uint8_t transmitStatus(uint8_t n) const;
  // ESC v: 00 with paper, 04 without.
  uint8_t paperSensorStatus() const;
  // The parts the replies share: the printer bits of DLE EOT 1 (pin 3, ready), the error bit of
  // DLE EOT 2 and the paper sensor byte of GS r 1; the automatic status block is made of them.
  uint8_t printerBits() const;
  uint8_t errorBits() const;
  uint8_t paperSensorBits() const;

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
