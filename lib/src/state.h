/* SPDX-License-Identifier: MIT */
// TavroPos_ReadState's requests and what each reply bit tells, as data: DLE EOT 1-4 for the families that have
// real-time status, ESC v 1 and GS r 2 for the one that has not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TavroPos.h"
#include "family.h"

namespace tavropos {

// The fields of TavroPos_State the library fills, in its own order (the struct's fields after size).
enum class StateField : uint8_t { kOffline, kCoverOpen, kPaperOut, kPaperNearEnd, kDrawerOpen };
inline constexpr size_t kStateFields = 5;

// One condition one request's reply tells: set when (reply & mask) is nonzero, or zero with `whenClear`.
struct StateBit {
  StateField field;
  uint8_t mask;
  bool whenClear = false;
};

// One request of a reading and the conditions its reply tells.
struct StateRequest {
  StatusQuery query;  // its bytes, its reply kind and, for in-order replies, the bytes it may answer
  bool checkCodes;    // the reply must be one of query.codes (real-time replies are checked by their bits)
  const StateBit* bits;
  size_t bitCount;
};

// DLE EOT 1: bit 2 drawer connector pin 3 (low: drawer open), bit 3 offline.
inline constexpr StateBit kPrinterBits[] = {{StateField::kOffline, 0x08}, {StateField::kDrawerOpen, 0x04, true}};
// DLE EOT 2: bit 2 cover open.
inline constexpr StateBit kOfflineCauseBits[] = {{StateField::kCoverOpen, 0x04}};
// DLE EOT 4: bits 2-3 near end, bits 5-6 paper end.
inline constexpr StateBit kPaperBits[] = {{StateField::kPaperNearEnd, 0x0C}, {StateField::kPaperOut, 0x60}};
// ESC v 1: 04 no paper. GS r 2: bit 0 pin 3 (low: drawer open).
inline constexpr StateBit kPaperSensorBits[] = {{StateField::kPaperOut, 0x04}};
inline constexpr StateBit kDrawerBits[] = {{StateField::kDrawerOpen, 0x01, true}};

constexpr StatusQuery realTimeQuery(uint8_t n) { return {{0x10, 0x04, n}, ReplyKind::kRealTime, nullptr, 0}; }

inline constexpr StateRequest kRealTimeReading[] = {
    {realTimeQuery(1), false, kPrinterBits, std::size(kPrinterBits)},
    {realTimeQuery(2), false, kOfflineCauseBits, std::size(kOfflineCauseBits)},
    {realTimeQuery(3), false, nullptr, 0},  // error causes: given as the raw reply only
    {realTimeQuery(4), false, kPaperBits, std::size(kPaperBits)},
};
inline constexpr StateRequest kPaperSensorReading[] = {
    {kPaperSensorStatus, true, kPaperSensorBits, std::size(kPaperSensorBits)},
    {kDrawerStatus, true, kDrawerBits, std::size(kDrawerBits)},
};

}  // namespace tavropos
