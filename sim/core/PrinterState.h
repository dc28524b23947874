// The mechanism's state as the status commands report it. Shared by every endpoint's session and by the
// window's controls, so each flag is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tavrosim {

struct PrinterState {
  std::atomic<bool> offline{false};
  std::atomic<bool> coverOpen{false};
  std::atomic<bool> paperNearEnd{false};
  std::atomic<bool> paperOut{false};
  std::atomic<bool> drawerOpen{false};

  // Offline, cover open and paper out all stop printing.
  bool ready() const { return !offline && !coverOpen && !paperOut; }
  std::string describe() const;

  // DLE EOT n, n 1..4.
  uint8_t realTimeStatus(uint8_t n) const;
  // GS r n, n 1/49 paper sensor, 2/50 drawer connector.
  uint8_t transmitStatus(uint8_t n) const;
  // ESC v: 00 with paper, 04 without.
  uint8_t paperSensorStatus() const;
};

}  // namespace tavrosim
