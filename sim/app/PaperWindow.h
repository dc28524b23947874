/* SPDX-License-Identifier: MIT */
// The live window: the paper roll as bytes arrive (newest at the bottom), the endpoints, and the
// printer's state controls.
#pragma once

#include <atomic>

#include "Options.h"
#include "PaperRoll.h"
#include "io/Server.h"
#include "render/Logos.h"

namespace tavrosim {

// Runs the Qt event loop until the window closes, or `quit` is set (the window closes at its next
// refresh); returns the exit code.
int runWindow(int& argc, char** argv, Server& server, PrinterState& state, const Logos& logos, PaperRoll& roll,
              const Options& options, const std::atomic<bool>& quit);

}  // namespace tavrosim
