// SPDX-License-Identifier: MIT
#include "printers.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tavropos {
namespace {

enum class SlotState : uint8_t { kFree, kOpening, kOpen, kClosing };

struct Slot {
  Connection connection;
  uint32_t generation = 0;  // of the handle given out last
  SlotState state = SlotState::kFree;
  uint32_t users = 0;  // calls holding the slot
};

// A handle's value: 1 in bit 0 (no aligned object has it), the slot in bits 1..7, its generation above, below 2^31.
constexpr uintptr_t kSlotBits = 7;
constexpr uint32_t kGenerationLimit = uint32_t{1} << (31 - 1 - kSlotBits);
static_assert(TAVROPOS_MAX_PRINTERS <= (1 << kSlotBits));

Connection flatConnection;
Slot slots[TAVROPOS_MAX_PRINTERS];
ConnectionLock tableLock;  // guards every slot's generation, state and users

#if defined(_WIN32)
// A Win32 TLS slot: a thread's first use allocates nothing.
DWORD currentSlot = TlsAlloc();
Connection* current() { return static_cast<Connection*>(TlsGetValue(currentSlot)); }
void setCurrent(Connection* c) { TlsSetValue(currentSlot, c); }
#else
__thread Connection* currentOne __attribute__((tls_model("initial-exec"))) = nullptr;
Connection* current() { return currentOne; }
void setCurrent(Connection* c) { currentOne = c; }
#endif

TavroPos_Printer* handleOf(int slot, uint32_t generation) {
  const uintptr_t value = (uintptr_t{generation} << (kSlotBits + 1)) | (static_cast<uintptr_t>(slot) << 1) | 1;
  return reinterpret_cast<TavroPos_Printer*>(value);
}

// The slot of an open handle, or -1 (caller holds tableLock).
int openSlotOf(TavroPos_Printer* printer) {
  const auto value = reinterpret_cast<uintptr_t>(printer);
  if ((value & 1) == 0 || value >= (uintptr_t{1} << 31)) return -1;
  const auto slot = static_cast<int>((value >> 1) & ((uintptr_t{1} << kSlotBits) - 1));
  const auto generation = static_cast<uint32_t>(value >> (kSlotBits + 1));
  if (slot >= TAVROPOS_MAX_PRINTERS) return -1;
  const Slot& s = slots[slot];
  return s.state == SlotState::kOpen && s.generation == generation ? slot : -1;
}

class TableHold {
 public:
  TableHold() { tableLock.lock(); }
  ~TableHold() { tableLock.unlock(); }
  TableHold(const TableHold&) = delete;
  TableHold& operator=(const TableHold&) = delete;
};

}  // namespace

Connection& currentConnection() noexcept {
  Connection* c = current();
  return c != nullptr ? *c : flatConnection;
}

PrinterUse::PrinterUse(TavroPos_Printer* printer) noexcept {
  {
    TableHold hold;
    slot_ = openSlotOf(printer);
    if (slot_ >= 0) ++slots[slot_].users;
  }
  if (slot_ < 0) {
    reasons::record(Why::kUnknownPrinter);
    return;
  }
  outer_ = current();
  setCurrent(&slots[slot_].connection);
}

PrinterUse::~PrinterUse() {
  if (slot_ < 0) return;
  setCurrent(outer_);
  TableHold hold;
  Slot& s = slots[slot_];
  if (--s.users == 0 && s.state == SlotState::kClosing) s.state = SlotState::kFree;
}

PrinterReservation::PrinterReservation() noexcept {
  {
    TableHold hold;
    for (int i = 0; i < TAVROPOS_MAX_PRINTERS && slot_ < 0; ++i) {
      Slot& s = slots[i];
      if (s.state != SlotState::kFree || s.users != 0) continue;
      s.state = SlotState::kOpening;
      s.generation = s.generation + 1 < kGenerationLimit ? s.generation + 1 : 1;
      slot_ = i;
    }
  }
  if (slot_ < 0) {
    reasons::record(Why::kTooManyPrinters, TAVROPOS_MAX_PRINTERS);
    return;
  }
  // A new printer's state starts as an untouched connection's does.
  ConnectionState& state = slots[slot_].connection.state;
  state.familyCode = 0;
  state.tcpActive = false;
  state.tcpReplyOwed = false;
  state.serialReplyOwed = false;
  outer_ = current();
  setCurrent(&slots[slot_].connection);
}

PrinterReservation::~PrinterReservation() {
  if (slot_ < 0) return;
  setCurrent(outer_);
  if (published_) return;
  TableHold hold;
  slots[slot_].state = SlotState::kFree;
}

TavroPos_Printer* PrinterReservation::publish() noexcept {
  TableHold hold;
  Slot& s = slots[slot_];
  s.state = SlotState::kOpen;
  published_ = true;
  return handleOf(slot_, s.generation);
}

bool closePrinter(TavroPos_Printer* printer) noexcept {
  int slot = -1;
  {
    TableHold hold;
    slot = openSlotOf(printer);
    if (slot >= 0) {
      slots[slot].state = SlotState::kClosing;  // no new call finds it from here on
      ++slots[slot].users;
    }
  }
  if (slot < 0) {
    reasons::record(Why::kUnknownPrinter);
    return false;
  }
  Connection& c = slots[slot].connection;
  // Waits for a call in progress on the printer, which holds the lock for at most its bounds.
  c.lock.lock();
  closeLinks(c.state);
  c.lock.unlock();
  TableHold hold;
  Slot& s = slots[slot];
  if (--s.users == 0) s.state = SlotState::kFree;
  return true;
}

}  // namespace tavropos
