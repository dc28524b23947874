// SPDX-License-Identifier: MIT
// TavroPos_Confirm: an in-order status request, which the printer answers only after it has processed every byte
// before it, and for the DLE EOT families in the same write a real-time one (answered on arrival) that says why a
// printer is not ready: cover open, paper out, or offline for another cause.
#include "TavroPos.h"
#include "connection.h"
#include "exports.h"
#include "family.h"
#include "reasons.h"
#include "replies.h"
#include "transport.h"

namespace tavropos {
namespace {

// GS r 1 (paper sensor status, in order), then DLE EOT 2 (offline cause, real-time).
constexpr uint8_t kConfirmRequest[] = {0x1D, 0x72, 0x01, 0x10, 0x04, 0x02};
// ESC v 1 (paper sensor status, in order) for the family without GS r.
constexpr uint8_t kPaperSensorRequest[] = {0x1B, 0x76, 0x01};

constexpr uint8_t kCoverOpenBit = 0x04;     // DLE EOT 2
constexpr uint8_t kPaperEndBit = 0x20;      // DLE EOT 2
constexpr uint8_t kErrorBit = 0x40;         // DLE EOT 2: stopped for an error, offline
constexpr uint8_t kPaperEndSensors = 0x0C;  // GS r 1
constexpr uint8_t kPaperSensorSet = 0x04;   // ESC v 1

}  // namespace

Why offlineCause(uint8_t reply) {
  if (reply & kCoverOpenBit) return Why::kCoverOpen;
  if (reply & kPaperEndBit) return Why::kPaperOut;
  if (reply & kErrorBit) return Why::kOffline;
  return Why::kNone;
}

}  // namespace tavropos

namespace tavropos::impl {

int32_t TavroPos_Confirm(Connection& printer, int32_t timeoutMs) {
  if (timeoutMs < 0 || timeoutMs > TAVROPOS_CONFIRM_TIMEOUT_MAX) {
    reasons::recordNamed(Why::kOutside, "timeoutMs", timeoutMs, 0, TAVROPOS_CONFIRM_TIMEOUT_MAX);
    return kNotDone;
  }
  LockedConnection connection(printer);
  const int32_t family = familyOf(connection->familyCode).code;
  const bool realTimeFamily =
      family == TAVROPOS_FAMILY_KR4 || family == TAVROPOS_FAMILY_KR5 || family == TAVROPOS_FAMILY_KR3B;
  if (!realTimeFamily && family != TAVROPOS_FAMILY_KR4D) {
    reasons::record(Why::kNoStatusRequest, connection->familyCode);
    return kNotDone;
  }
  const bool sent = realTimeFamily ? connection.sendRequest(kConfirmRequest, sizeof kConfirmRequest)
                                   : connection.sendRequest(kPaperSensorRequest, sizeof kPaperSensorRequest);
  if (!sent) return kNotDone;

  // The in-order reply proves everything before it was processed; the real-time one, for the DLE EOT families,
  // says why a printer is not ready. A printer may leave the real-time request unanswered.
  AwaitedReplies awaited;
  awaited.askedMs = nowMs();
  awaited.wantsInOrder = true;
  awaited.wantsRealTime = realTimeFamily;
  awaited.realTimeOptional = true;
  switch (connection.awaitReplies(awaited, timeoutMs)) {
    case AwaitOutcome::kComplete:
      break;
    case AwaitOutcome::kTimedOut:
      reasons::record(Why::kConfirmTimedOut, timeoutMs);
      if (awaited.hasLatestRealTime) reasons::slot().cause = offlineCause(awaited.latestRealTime);
      return kNotDone;
    case AwaitOutcome::kUnasked:
    case AwaitOutcome::kFailed:
      return kNotDone;  // the reason is recorded
  }
  const uint8_t reply = awaited.inOrder;
  if (!realTimeFamily) {
    if (reply == 0x00) return kDone;
    if (reply & kPaperSensorSet)
      reasons::record(Why::kPaperNearEnd);
    else
      reasons::record(Why::kBadReply, reply);
    return kNotDone;
  }
  // What the printer says of itself now: its latest real-time reply, its own or a late one of an earlier request.
  Why cause = awaited.hasLatestRealTime ? offlineCause(awaited.latestRealTime) : Why::kNone;
  if (cause == Why::kNone && (reply & kPaperEndSensors) != 0) cause = Why::kPaperOut;
  if (cause == Why::kNone) return kDone;
  reasons::record(cause);
  return kNotDone;
}

}  // namespace tavropos::impl
