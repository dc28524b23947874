/* SPDX-License-Identifier: MIT */
// The self-test page (DC2 T) as the ESC/POS bytes the printer prints it with: its settings, interfaces,
// state and the character tables it has (listed from the code-table list, not restated).
#pragma once

#include <string>

#include "PrinterState.h"
#include "Settings.h"

namespace tavrosim {

std::string selfTestPage(const PrinterSettings& settings, const PrinterState& state);

}  // namespace tavrosim
