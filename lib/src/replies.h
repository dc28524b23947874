/* SPDX-License-Identifier: MIT */
// Replies told apart by their fixed bits, and the replies a link still owes counted per kind. A printer answers
// real-time requests (DLE EOT) on arrival and in-order requests (GS r, ESC v) after everything before them, each
// kind in the order it was asked; a reply of either kind that comes while an earlier request of that kind still
// owes one is that earlier request's. So a reply is matched to the request that asked for it by its kind and its
// place, never by the time it came, and a byte that fits no kind, or that nobody asked for, is a bad reply.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavropos {

enum class ReplyKind : uint8_t {
  kInOrder,      // GS r, ESC v: 0**0****
  kRealTime,     // DLE EOT: 0**1**10
  kFlowControl,  // XON, XOFF on a serial line: never a reply
  kUnknown,      // fits no kind
};

struct ReplyPattern {
  uint8_t mask;
  uint8_t value;
  ReplyKind kind;
};

// The fixed bits of each kind, as the printers send them; the first row that fits decides.
inline constexpr ReplyPattern kReplyPatterns[] = {
    {0x90, 0x00, ReplyKind::kInOrder},
    {0x93, 0x12, ReplyKind::kRealTime},
};
inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

constexpr ReplyKind replyKind(uint8_t byte, bool serialLine) {
  if (serialLine && (byte == kXon || byte == kXoff)) return ReplyKind::kFlowControl;
  for (const ReplyPattern& p : kReplyPatterns)
    if ((byte & p.mask) == p.value) return p.kind;
  return ReplyKind::kUnknown;
}

// How long a link can stay silent while it owes real-time replies before they are in doubt, the status bound: a
// printer answers DLE EOT on arrival, even while offline, so when nothing at all has come for this long since the
// latest such request, its replies are very late or lost (a request the line garbled, a printer switched off).
// The next real-time byte is then either: the call waiting for its own reply takes it only when no second one
// comes before its time runs out. While replies keep coming, each is counted in order. In-order replies wait for
// everything before them and can be late by a whole job: they are owed until they come or the link is opened
// again.
inline constexpr int64_t kRealTimeReplyLimitMs = 2000;  // kStatusReadTimeoutMs

// Replies requests on a link asked for and did not wait to receive: each is still to come, before any reply of
// its kind that a later request asks for.
struct OwedReplies {
  uint32_t inOrder = 0;
  uint32_t realTime = 0;
  int64_t realTimeAskedMs = 0;   // when the latest request that still owes a real-time reply was sent
  int64_t heardMs = 0;           // when the link last gave a byte
  bool realTimeInDoubt = false;  // the link was silent past the limit while real-time replies were owed

  // Bytes came at `nowMs`: first puts owed real-time replies in doubt after a silence past the limit.
  void heard(int64_t nowMs) {
    const int64_t since = realTimeAskedMs > heardMs ? realTimeAskedMs : heardMs;
    if (realTime > 0 && nowMs - since >= kRealTimeReplyLimitMs) realTimeInDoubt = true;
    heardMs = nowMs;
  }
};

// What one request asks for, and what of it came.
struct AwaitedReplies {
  bool wantsInOrder = false;
  bool wantsRealTime = false;
  bool realTimeOptional = false;  // complete without it (it is owed then)
  bool hasInOrder = false;
  bool hasRealTime = false;
  uint8_t inOrder = 0;
  uint8_t realTime = 0;
  int64_t askedMs = 0;  // when the request was sent
  // The latest real-time reply that came during the wait, the request's own or an earlier one's: what the
  // printer says of itself now.
  bool hasLatestRealTime = false;
  uint8_t latestRealTime = 0;
  // A real-time byte counted for an earlier request whose reply was in doubt: this request's own when no other
  // real-time byte follows before its time runs out.
  bool hasDoubtfulRealTime = false;
  uint8_t doubtfulRealTime = 0;

  bool complete() const {
    return hasInOrder == wantsInOrder && (hasRealTime == wantsRealTime || (wantsRealTime && realTimeOptional));
  }
  // The time ran out: a doubtful real-time byte was this request's own after all (the earlier reply was lost).
  bool adoptDoubtful() {
    if (!wantsRealTime || hasRealTime || !hasDoubtfulRealTime) return false;
    hasRealTime = true;
    realTime = doubtfulRealTime;
    return true;
  }
  // The replies not received become owed.
  void owe(OwedReplies& owed) const {
    if (wantsInOrder && !hasInOrder) ++owed.inOrder;
    if (wantsRealTime && !hasRealTime) {
      ++owed.realTime;
      owed.realTimeAskedMs = askedMs;
    }
  }
};

enum class Sorted : uint8_t {
  kTaken,    // the request's own reply
  kSkipped,  // an earlier request's late reply, or flow control
  kUnasked,  // fits no kind, or a reply of a kind nobody owes or waits for
};

// Sorts one byte that came on the link. `awaited` null: the byte came before a request was sent.
constexpr Sorted sortReply(uint8_t byte, bool serialLine, OwedReplies& owed, AwaitedReplies* awaited) {
  const ReplyKind kind = replyKind(byte, serialLine);
  if (kind == ReplyKind::kFlowControl) return Sorted::kSkipped;
  if (kind == ReplyKind::kUnknown) return Sorted::kUnasked;
  const bool inOrder = kind == ReplyKind::kInOrder;
  if (!inOrder && awaited != nullptr) {
    awaited->hasLatestRealTime = true;
    awaited->latestRealTime = byte;
  }
  uint32_t& earlier = inOrder ? owed.inOrder : owed.realTime;
  if (earlier > 0) {
    --earlier;
    if (!inOrder && owed.realTimeInDoubt && awaited != nullptr && awaited->wantsRealTime && !awaited->hasRealTime) {
      awaited->hasDoubtfulRealTime = true;
      awaited->doubtfulRealTime = byte;
    }
    if (owed.realTime == 0) owed.realTimeInDoubt = false;
    return Sorted::kSkipped;
  }
  if (awaited == nullptr) return Sorted::kUnasked;
  bool& has = inOrder ? awaited->hasInOrder : awaited->hasRealTime;
  if (!(inOrder ? awaited->wantsInOrder : awaited->wantsRealTime) || has) return Sorted::kUnasked;
  has = true;
  (inOrder ? awaited->inOrder : awaited->realTime) = byte;
  return Sorted::kTaken;
}

}  // namespace tavropos
