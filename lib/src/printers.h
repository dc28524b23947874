/* SPDX-License-Identifier: MIT */
// The table of live printer handles: TAVROPOS_MAX_PRINTERS connections, each with its own lock and state, and
// the flat exports' one connection beside them. A handle is never trusted as a pointer: its value encodes a slot
// and that slot's generation, so NULL, a closed handle, a reused slot's old handle and any other pointer are
// recognised as unknown and never dereferenced.
#pragma once

#include <cstdint>

#include "TavroPos.h"
#include "connection.h"

namespace tavropos {

// The flat exports' one connection, which their opens and closes name themselves and the export layer hands to
// the implementations of the flat printer exports.
Connection& flatConnection() noexcept;

// A call in progress on a printer handle: while it lives, the handle's connection is the one connection() gives
// and it cannot be reused (a close waits for the calls that hold its lock and frees it after the last use).
// False (reason "unknown printer" recorded) when the handle is not one that is open.
class PrinterUse {
 public:
  explicit PrinterUse(TavroPos_Printer* printer) noexcept;
  ~PrinterUse();
  PrinterUse(const PrinterUse&) = delete;
  PrinterUse& operator=(const PrinterUse&) = delete;
  explicit operator bool() const { return slot_ >= 0; }
  // The handle's connection; only while the use is true.
  Connection& connection() const noexcept;

 private:
  int slot_ = -1;
};

// A slot being opened: reserved (or reason "too many printers"), its connection() opened while it lives;
// published as a handle by publish(), freed again otherwise.
class PrinterReservation {
 public:
  PrinterReservation() noexcept;
  ~PrinterReservation();
  PrinterReservation(const PrinterReservation&) = delete;
  PrinterReservation& operator=(const PrinterReservation&) = delete;
  explicit operator bool() const { return slot_ >= 0; }
  // The reserved slot's connection; only while the reservation is true.
  Connection& connection() const noexcept;
  TavroPos_Printer* publish() noexcept;

 private:
  int slot_ = -1;
  bool published_ = false;
};

// Closes a handle's links and frees its slot (once no call uses it any more); false, reason recorded, for a
// handle that is not open.
bool closePrinter(TavroPos_Printer* printer) noexcept;

// For the tests of generation exhaustion: sets the generation a slot gave out last (the next open of it gives the
// one after), and the first generation no handle may have.
void setSlotGenerationForTest(int slot, uint64_t generation) noexcept;
uint64_t generationLimitForTest() noexcept;

}  // namespace tavropos
