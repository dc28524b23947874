// SPDX-License-Identifier: MIT
// Printer families: what the family code given to _AbrePortaSerial and _AbreSocket decides, in one table. The
// serial line speed, and the status request _Le_Status sends with the table that decodes its reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "TavroPos.h"
#include "replies.h"

namespace tavropos {

struct ReplyCode {
  uint8_t reply;
  int32_t code;
};

struct StatusQuery {
  std::array<uint8_t, 3> request;
  ReplyKind kind;  // how the printer answers it
  const ReplyCode* codes;
  size_t codeCount;

  // The result of a reply byte, or `none` when the table does not list it.
  constexpr int32_t decode(uint8_t reply, int32_t none) const {
    for (size_t i = 0; i < codeCount; ++i)
      if (codes[i].reply == reply) return codes[i].code;
    return none;
  }
};

// DLE EOT 1, transmit printer status: bits 1 and 4 always set, bit 2 the drawer connector signal, bit 3 offline.
inline constexpr ReplyCode kRealTimeCodes[] = {{0x16, TAVROPOS_STATUS_ONLINE},
                                               {0x12, TAVROPOS_STATUS_ONLINE_DRAWER_LOW},
                                               {0x1E, TAVROPOS_STATUS_OFFLINE},
                                               {0x1A, TAVROPOS_STATUS_OFFLINE_DRAWER_LOW}};
inline constexpr StatusQuery kRealTimeStatus{
    {0x10, 0x04, 0x01}, ReplyKind::kRealTime, kRealTimeCodes, std::size(kRealTimeCodes)};
// ESC v 1, paper sensor status.
inline constexpr ReplyCode kPaperSensorCodes[] = {{0x00, TAVROPOS_STATUS_PAPER_PRESENT},
                                                  {0x04, TAVROPOS_STATUS_PAPER_SENSOR}};
inline constexpr StatusQuery kPaperSensorStatus{
    {0x1B, 0x76, 0x01}, ReplyKind::kInOrder, kPaperSensorCodes, std::size(kPaperSensorCodes)};
// GS r 2, drawer kick-out connector status, the same for every family.
inline constexpr ReplyCode kDrawerCodes[] = {{0x00, TAVROPOS_DRAWER_OPEN}, {0x01, TAVROPOS_DRAWER_CLOSED}};
inline constexpr StatusQuery kDrawerStatus{
    {0x1D, 0x72, 0x02}, ReplyKind::kInOrder, kDrawerCodes, std::size(kDrawerCodes)};

struct Family {
  int32_t code;
  int32_t lineSpeed;          // bit/s on a serial line
  const StatusQuery* status;  // what _Le_Status asks; nullptr: nothing is asked
  bool raster = true;         // prints GS v 0 raster images
};

inline constexpr Family kFamilies[] = {
    {TAVROPOS_FAMILY_KR4, 115200, &kRealTimeStatus},
    {TAVROPOS_FAMILY_KR5, 115200, &kRealTimeStatus},
    {TAVROPOS_FAMILY_KR4D, 115200, &kPaperSensorStatus, false},
    {TAVROPOS_FAMILY_KR3B, 9600, &kRealTimeStatus},
};
// Any other code: the fast line, and no status request.
inline constexpr Family kUnknownFamily{-1, 115200, nullptr};

constexpr const Family& familyOf(int32_t code) {
  for (const auto& f : kFamilies)
    if (f.code == code) return f;
  return kUnknownFamily;
}

}  // namespace tavropos
