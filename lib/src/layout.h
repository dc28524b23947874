/* SPDX-License-Identifier: MIT */
// A handle's layout: its character size, which the text twins' frames carry after their own settings.
#pragma once

#include "frame.h"

namespace tavropos {

struct ConnectionState;

// GS ! n of the connection's character size, when one other than the normal size is set. The caller holds the
// connection's lock.
void appendTextSize(FrameBuffer& frame, const ConnectionState& connection);

}  // namespace tavropos
