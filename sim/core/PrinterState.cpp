// SPDX-License-Identifier: MIT
#include "PrinterState.h"

namespace tavrosim {

// Each flag is loaded on its own, without a lock, so a change made meanwhile can leave the text
// mixing two moments.
std::string PrinterState::describe() const {
  std::string s = poweredOff ? "power off, " : "";
  s += offline ? "offline" : "online";
  s += coverOpen ? ", cover open" : ", cover closed";
  s += paperOut ? ", paper out" : (paperNearEnd ? ", paper near end" : ", paper ok");
  s += drawerOpen ? ", drawer open" : ", drawer closed";
  return s;
}

// The first match wins: with paper out and the cover open together the answer is "paper out".
// "ready" is returned only when no stopping flag was seen.
std::string PrinterState::stopCause() const {
  if (poweredOff) return "power off";
  if (paperOut) return "paper out";
  if (coverOpen) return "cover open";
  return offline ? "offline" : "ready";
}

uint8_t PrinterState::printerBits() const {
  uint8_t r = 0;
  // Inverted sense: the bit is set while the drawer is shut, so a ready printer with a shut drawer
  // gives 0x04.
  if (!drawerOpen) r |= statusbit::kDrawerPinHigh;
  if (!ready()) r |= statusbit::kNotReady;
  return r;
}

uint8_t PrinterState::errorBits() const {
  // Offline with neither cover nor paper as its cause (the operator's switch): an error stopped printing.
  return offline && !coverOpen && !paperOut ? statusbit::kError : 0;
}

uint8_t PrinterState::paperSensorBits() const {
  uint8_t r = 0;
  // Paper out implies near end, even if that flag is unset: 0x03 | 0x0C = 0x0F.
  if (paperNearEnd || paperOut) r |= statusbit::kSensorNearEnd;
  if (paperOut) r |= statusbit::kSensorEnd;
  return r;
}

uint8_t PrinterState::realTimeStatus(uint8_t n) const {
  using namespace statusbit;
  switch (n) {
    case 1:
      return kFixed | printerBits();
    case 2:
      return kFixed | (coverOpen ? kCoverOpen : 0) | (paperOut ? kPaperStop : 0) | errorBits();
    case 3:
      return kFixed;  // no cutter or mechanism errors are modelled
    case 4:
      // With paper out this is 0x12 | 0x0C | 0x60 = 0x7E.
      return kFixed | (paperNearEnd || paperOut ? kRollNearEnd : 0) | (paperOut ? kRollEnd : 0);
    default:
      return kFixed;
  }
}

uint8_t PrinterState::transmitStatus(uint8_t n) const {
  // 49 is ASCII '1'; every other n falls through to the drawer reply.
  if (n == 1 || n == 49) return paperSensorBits();
  return drawerOpen ? 0 : statusbit::kDrawerShut;
}

uint8_t PrinterState::paperSensorStatus() const { return paperOut ? statusbit::kNoPaper : 0; }

}  // namespace tavrosim
