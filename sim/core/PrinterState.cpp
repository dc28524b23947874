// SPDX-License-Identifier: MIT
#include "PrinterState.h"

namespace tavrosim {

namespace {
constexpr uint8_t kFixedBits = 0x12;  // bits 1 and 4 are always set in DLE EOT replies
}

std::string PrinterState::describe() const {
  std::string s = offline ? "offline" : "online";
  s += coverOpen ? ", cover open" : ", cover closed";
  s += paperOut ? ", paper out" : (paperNearEnd ? ", paper near end" : ", paper ok");
  s += drawerOpen ? ", drawer open" : ", drawer closed";
  return s;
}

uint8_t PrinterState::realTimeStatus(uint8_t n) const {
  uint8_t r = kFixedBits;
  switch (n) {
    case 1:
      // Pin 3 of the drawer connector reads high while the drawer is shut.
      if (!drawerOpen) r |= 0x04;
      if (!ready()) r |= 0x08;
      break;
    case 2:
      if (coverOpen) r |= 0x04;
      if (paperOut) r |= 0x20;
      // Offline with neither cause above (the operator's switch): an error stopped printing.
      if (offline && !coverOpen && !paperOut) r |= 0x40;
      break;
    case 3:
      break;  // no cutter or mechanism errors are modelled
    case 4:
      if (paperNearEnd || paperOut) r |= 0x0C;
      if (paperOut) r |= 0x60;
      break;
    default:
      break;
  }
  return r;
}

uint8_t PrinterState::transmitStatus(uint8_t n) const {
  if (n == 1 || n == 49) {
    uint8_t r = 0;
    if (paperNearEnd || paperOut) r |= 0x03;
    if (paperOut) r |= 0x0C;
    return r;
  }
  return drawerOpen ? 0x00 : 0x01;
}

uint8_t PrinterState::paperSensorStatus() const { return paperOut ? 0x04 : 0x00; }

}  // namespace tavrosim
