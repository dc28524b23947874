// SPDX-License-Identifier: MIT
// Paper and character size, feed and cut on a printer handle. Feed and cut act on what the printer holds, so
// their frames do not reset it.
#include "layout.h"

#include "TavroPos.h"
#include "checks.h"
#include "commands.h"
#include "connection.h"
#include "exports.h"
#include "reasons.h"

namespace tavropos {
namespace {

using namespace cmd;

constexpr int32_t kMaxFeedLines = 255;  // ESC d n takes one byte
constexpr int32_t kMaxMagnification = 8;

}  // namespace

void appendTextSize(FrameBuffer& frame, const ConnectionState& connection) {
  if (connection.layout.textSize != 0) frame << characterSize(connection.layout.textSize);
}

}  // namespace tavropos

namespace tavropos::impl {

using namespace cmd;

int32_t TavroPos_SetPaperWidth(Connection& connection, int32_t dots) {
  if (!within(dots, "dots", TAVROPOS_PAPER_WIDTH_MIN, TAVROPOS_PAPER_WIDTH_MAX)) return kNotDone;
  LockedConnection locked(connection);
  locked->layout.paperWidth = dots;
  return kDone;
}

int32_t TavroPos_Feed(Connection& connection, int32_t lines) {
  if (!within(lines, "lines", 0, kMaxFeedLines)) return kNotDone;
  Frame<printAndFeed(0).size()> frame;
  frame << printAndFeed(static_cast<uint8_t>(lines));
  return sendFrame(connection, frame);
}

int32_t TavroPos_Cut(Connection& connection, int32_t partial, int32_t feedLines) {
  if (!within(partial, "partial", 0, 1) || !within(feedLines, "feedLines", 0, kMaxFeedLines)) return kNotDone;
  Frame<printAndFeed(0).size() + feedAndCut(false).size()> frame;
  frame << printAndFeed(static_cast<uint8_t>(feedLines)) << feedAndCut(partial == 1);
  return sendFrame(connection, frame);
}

int32_t TavroPos_SetTextSize(Connection& connection, int32_t width, int32_t height) {
  if (!within(width, "width", 1, kMaxMagnification) || !within(height, "height", 1, kMaxMagnification)) return kNotDone;
  const auto n = static_cast<uint8_t>((width - 1) * 16 + (height - 1));
  {
    LockedConnection locked(connection);
    locked->layout.textSize = n;
  }
  Frame<characterSize(0).size()> frame;
  frame << characterSize(n);
  return sendFrame(connection, frame);
}

}  // namespace tavropos::impl
