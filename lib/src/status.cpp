// SPDX-License-Identifier: MIT
// Status exports: one request, one reply byte, decoded by the request's table (family.h).
#include "TavroPos.h"
#include "connection.h"
#include "exports.h"
#include "family.h"
#include "reasons.h"

namespace tavropos {
namespace {

int32_t ask(LockedConnection& connection, const StatusQuery* q, int32_t none) {
  if (q == nullptr) {
    reasons::record(Why::kNoStatusRequest, connection->familyCode);
    return none;
  }
  uint8_t reply = 0;
  if (!connection.exchangeStatus(q->request, q->kind, reply)) return none;
  const int32_t result = q->decode(reply, none);
  if (result == none) reasons::record(Why::kBadReply, reply);
  return result;
}

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

int32_t Le_Status(Connection& connection) {
  LockedConnection locked(connection);
  return ask(locked, familyOf(locked->familyCode).status, TAVROPOS_STATUS_NONE);
}

int32_t Le_Status_Gaveta(Connection& connection) {
  LockedConnection locked(connection);
  return ask(locked, &kDrawerStatus, TAVROPOS_DRAWER_NONE);
}

}  // namespace tavropos::impl
