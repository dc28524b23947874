/* SPDX-License-Identifier: MIT */
// A handle's layout: its character size, which the text twins' frames carry after their own settings.
#pragma once

#include "frame.h"

namespace tavropos {

// GS ! n of the current connection's character size, when one other than the normal size is set.
void appendTextSize(FrameBuffer& frame);

}  // namespace tavropos
