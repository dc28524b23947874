// SPDX-License-Identifier: MIT
// TavroPos_Confirm: an in-order status request, which the printer answers only after it has processed every byte
// before it, and for the DLE EOT families in the same write a real-time one (answered on arrival) that says why a
// printer is not ready: cover open, paper out, or offline for another cause.
#include "TavroPos.h"
#include "connection.h"
#include "exports.h"
#include "family.h"
#include "printers.h"
#include "reasons.h"
#include "transport.h"

namespace tavropos {
namespace {

// GS r 1 (paper sensor status, in order), then DLE EOT 2 (offline cause, real-time).
constexpr uint8_t kConfirmRequest[] = {0x1D, 0x72, 0x01, 0x10, 0x04, 0x02};
// ESC v 1 (paper sensor status, in order) for the family without GS r.
constexpr uint8_t kPaperSensorRequest[] = {0x1B, 0x76, 0x01};

// Real-time replies always have bits 1 and 4 set; GS r replies have bit 4 clear.
constexpr bool isRealTime(uint8_t reply) { return (reply & 0x10) != 0; }
constexpr uint8_t kCoverOpenBit = 0x04;     // DLE EOT 2
constexpr uint8_t kPaperEndBit = 0x20;      // DLE EOT 2
constexpr uint8_t kErrorBit = 0x40;         // DLE EOT 2: stopped for an error, offline
constexpr uint8_t kPaperEndSensors = 0x0C;  // GS r 1
constexpr uint8_t kPaperSensorSet = 0x04;   // ESC v 1

// What a DLE EOT 2 reply says of the printer (kNone: nothing against printing).
Why offlineCause(uint8_t reply) {
  if (reply & kCoverOpenBit) return Why::kCoverOpen;
  if (reply & kPaperEndBit) return Why::kPaperOut;
  if (reply & kErrorBit) return Why::kOffline;
  return Why::kNone;
}

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

int32_t TavroPos_Confirm(TavroPos_Printer* printer, int32_t timeoutMs) {
  const PrinterUse use(printer);
  if (!use) return kNotDone;
  if (timeoutMs < 0) {
    reasons::recordNamed(Why::kOutside, "timeoutMs", timeoutMs, 0, INT32_MAX);
    return kNotDone;
  }
  LockedConnection connection;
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

  const int64_t deadline = nowMs() + timeoutMs;
  Why cause = Why::kNone;  // from the real-time reply, once it came
  for (;;) {
    const int64_t left = deadline - nowMs();
    uint8_t replies[64];
    size_t got = 0;
    const ReplyRead r =
        left > 0 ? connection.receive(replies, sizeof replies, got, static_cast<int>(left)) : ReplyRead::kTimedOut;
    if (r == ReplyRead::kTimedOut) {
      connection.replyOwed();
      reasons::record(Why::kConfirmTimedOut, timeoutMs);
      reasons::slot().cause = cause;
      return kNotDone;
    }
    if (r != ReplyRead::kReceived) return kNotDone;  // the receive gave its reason
    for (size_t i = 0; i < got; ++i) {
      const uint8_t reply = replies[i];
      if (!realTimeFamily) {
        if (reply == 0x00) return kDone;
        if (reply & kPaperSensorSet) {
          reasons::record(Why::kPaperNearEnd);
        } else {
          reasons::record(Why::kBadReply, reply);
        }
        return kNotDone;
      }
      if (isRealTime(reply)) {
        cause = offlineCause(reply);
        continue;
      }
      // The in-order reply: everything before the request has been processed.
      if (cause == Why::kNone && (reply & kPaperEndSensors) != 0) cause = Why::kPaperOut;
      if (cause == Why::kNone) return kDone;
      reasons::record(cause);
      return kNotDone;
    }
  }
}

}  // namespace tavropos::impl
