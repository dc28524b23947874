/* SPDX-License-Identifier: MIT */
// What the printer is set up with at start: paper width, stored logos, the lines its self-test page
// adds, and the memory every endpoint shares. The interpreter and the self-test page read it.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Store.h"

namespace tavrosim {

struct PrinterSettings {
  int paperWidth = 576;                // dots; 384 for a 58 mm roll
  std::bitset<256> storedLogos{0x3E};  // FS p numbers that hold an image (1..5 built in)
  // Heights in dots of the stored logos, for the receipt's length bound; 0 (unknown) counts as
  // kUnknownLogoDots.
  std::array<int, 256> logoHeights{};
  std::vector<std::string> selfTestInfo;               // extra lines for the self-test page (interfaces)
  std::function<std::vector<std::string>()> liveInfo;  // lines that change while running (line speed)
  // The endpoint reader answers DLE EOT, DLE ENQ and GS a on arrival (RealtimeScanner); the
  // interpreter then reads them without answering them again.
  bool realtimeAnsweredByReader = false;
  // While the printer is not ready, what it is fed is held and printed once it is ready again (resume());
  // false: it is dropped, as some printers do.
  bool holdWhileNotReady = false;
  // The printer's NV graphics memory (GS ( L), shared by every endpoint's interpreter; one of its own
  // when none is given.
  std::shared_ptr<NvGraphics> nvGraphics;
};

}  // namespace tavrosim
