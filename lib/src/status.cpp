// Status exports: one request, one reply byte, decoded by the request's table.
#include "TavroPos.h"
#include "connection.h"

namespace tavropos {
namespace {

using Request = std::array<uint8_t, 3>;
constexpr Request kRealTimeStatus{0x10, 0x04, 0x01};     // DLE EOT 1, transmit printer status
constexpr Request kPaperSensorStatus{0x1B, 0x76, 0x01};  // ESC v 1
constexpr Request kDrawerStatus{0x1D, 0x72, 0x02};       // GS r 2, drawer kick-out connector

struct ReplyCode {
  uint8_t reply;
  int32_t code;
};

// DLE EOT 1: bits 1 and 4 always set, bit 2 the drawer connector signal, bit 3 offline.
constexpr ReplyCode kRealTimeCodes[] = {{0x16, 24}, {0x12, 32}, {0x1E, 9}, {0x1A, 5}};
constexpr ReplyCode kPaperSensorCodes[] = {{0x00, 24}, {0x04, 9}};
constexpr ReplyCode kDrawerCodes[] = {{0x00, 1}, {0x01, 2}};

constexpr int32_t kNoStatus = 1;
constexpr int32_t kNoDrawerStatus = 0;

struct StatusQuery {
  const Request* request;
  const ReplyCode* codes;
  size_t codeCount;
};

template <size_t N>
constexpr StatusQuery query(const Request& request, const ReplyCode (&codes)[N]) {
  return {&request, codes, N};
}

// The request each printer family answers; families outside the table are not asked.
constexpr StatusQuery statusQueryFor(int32_t familyCode) {
  switch (familyCode) {
    case 0:
    case 1:
    case 3:
      return query(kRealTimeStatus, kRealTimeCodes);
    case 2:
      return query(kPaperSensorStatus, kPaperSensorCodes);
    default:
      return {nullptr, nullptr, 0};
  }
}

int32_t ask(LockedConnection& connection, const StatusQuery& q, int32_t none) {
  if (q.request == nullptr) {
    trace::reason("family code %d has no status request; nothing was asked", connection->familyCode);
    return none;
  }
  uint8_t reply = 0;
  if (!connection.exchangeStatus(*q.request, reply)) return none;
  for (size_t i = 0; i < q.codeCount; ++i)
    if (q.codes[i].reply == reply) return q.codes[i].code;
  trace::reason("reply byte %02X decodes to nothing", reply);
  return none;
}

}  // namespace
}  // namespace tavropos

using namespace tavropos;

extern "C" {

TAVROPOS_API int32_t TAVROPOS_CALL _Le_Status(void) {
  trace::Call call("_Le_Status");
  LockedConnection connection;
  return call.result(ask(connection, statusQueryFor(connection->familyCode), kNoStatus));
}

TAVROPOS_API int32_t TAVROPOS_CALL _Le_Status_Gaveta(void) {
  trace::Call call("_Le_Status_Gaveta");
  LockedConnection connection;
  return call.result(ask(connection, query(kDrawerStatus, kDrawerCodes), kNoDrawerStatus));
}

}  // extern "C"
