// SPDX-License-Identifier: MIT
// TavroPos_ReadState: the printer's conditions apart, one status request at a time, each reply matched to its own
// request by the link's reply accounting (replies.h) and decoded bit by bit (state.h).
#include "state.h"

#include <cstdint>

#include "TavroPos.h"
#include "connection.h"
#include "exports.h"
#include "family.h"
#include "reasons.h"

namespace tavropos {
namespace {

// The fields of version 1 of the struct: size, the five conditions, the four replies.
constexpr int32_t kStateSizeV1 = 40;
static_assert(sizeof(TavroPos_State) == kStateSizeV1 && alignof(TavroPos_State) == alignof(int32_t),
              "TavroPos_State is an array of int32_t to the bindings");

int32_t& field(TavroPos_State& state, StateField f) {
  switch (f) {
    case StateField::kOffline:
      return state.offline;
    case StateField::kCoverOpen:
      return state.coverOpen;
    case StateField::kPaperOut:
      return state.paperOut;
    case StateField::kPaperNearEnd:
      return state.paperNearEnd;
    case StateField::kDrawerOpen:
      break;
  }
  return state.drawerOpen;
}

void forget(TavroPos_State& state) {
  for (size_t f = 0; f < kStateFields; ++f) field(state, static_cast<StateField>(f)) = TAVROPOS_STATE_UNKNOWN;
  for (int32_t& reply : state.replies) reply = -1;
}

bool read(LockedConnection& connection, const StateRequest* requests, size_t count, TavroPos_State& state) {
  for (size_t i = 0; i < count; ++i) {
    const StateRequest& r = requests[i];
    uint8_t reply = 0;
    if (!connection.exchangeStatus(r.query.request, r.query.kind, reply)) return false;
    // No code of the tables is INT32_MIN: a reply they do not list.
    if (r.checkCodes && r.query.decode(reply, INT32_MIN) == INT32_MIN) {
      reasons::record(Why::kBadReply, reply);
      return false;
    }
    state.replies[i] = reply;
    for (size_t b = 0; b < r.bitCount; ++b) {
      const bool set = (reply & r.bits[b].mask) != 0;
      field(state, r.bits[b].field) = set != r.bits[b].whenClear ? 1 : 0;
    }
  }
  return true;
}

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

int32_t TavroPos_ReadState(Connection& printer, TavroPos_State* state) {
  if (state == nullptr) {
    reasons::recordNamed(Why::kMissing, "state");
    return kNotDone;
  }
  if (state->size < kStateSizeV1) {
    reasons::recordNamed(Why::kOutside, "state->size", state->size, kStateSizeV1, INT32_MAX);
    return kNotDone;
  }
  // Filled on the caller's struct only once every request was answered, so a failure leaves it all unknown.
  TavroPos_State reading{};
  reading.size = state->size;
  forget(reading);
  forget(*state);
  LockedConnection connection(printer);
  const StatusQuery* status = familyOf(connection->familyCode).status;
  bool read = false;
  if (status == &kRealTimeStatus) {
    read = tavropos::read(connection, kRealTimeReading, std::size(kRealTimeReading), reading);
  } else if (status == &kPaperSensorStatus) {
    read = tavropos::read(connection, kPaperSensorReading, std::size(kPaperSensorReading), reading);
  } else {
    reasons::record(Why::kNoStatusRequest, connection->familyCode);
  }
  if (!read) return kNotDone;
  *state = reading;
  return kDone;
}

}  // namespace tavropos::impl
