// SPDX-License-Identifier: MIT
#include "printers.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tavropos {
namespace {

enum class SlotState : uint64_t { kFree, kOpening, kOpen, kClosing };

// A slot's generation, state and count of calls using it, in one atomic word, so that finding an open handle
// and counting a call on it is one compare-and-swap: no table-wide lock on the path of every call.
//   bits 0..31 the users, 32..33 the state, 34..63 the generation of the handle given out last.
class SlotWord {
 public:
  static constexpr uint64_t kUser = 1;
  static uint32_t users(uint64_t w) { return static_cast<uint32_t>(w); }
  static SlotState state(uint64_t w) { return static_cast<SlotState>((w >> 32) & 3); }
  static uint32_t generation(uint64_t w) { return static_cast<uint32_t>(w >> 34); }
  static uint64_t make(uint32_t generation, SlotState state, uint32_t users) {
    return (uint64_t{generation} << 34) | (static_cast<uint64_t>(state) << 32) | users;
  }
  static uint64_t withState(uint64_t w, SlotState state) { return make(generation(w), state, users(w)); }
};

struct Slot {
  Connection connection;
  std::atomic<uint64_t> word{0};
};

// A handle's value: 1 in bit 0 (no aligned object has it), the slot in bits 1..7, its generation above, below 2^31.
constexpr uintptr_t kSlotBits = 7;
constexpr uint32_t kGenerationLimit = uint32_t{1} << (31 - 1 - kSlotBits);
static_assert(TAVROPOS_MAX_PRINTERS <= (1 << kSlotBits));

Connection flatConnection;
Slot slots[TAVROPOS_MAX_PRINTERS];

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

// Counts a user on the slot of an open handle and moves it to `next` (kOpen: stays open); its slot, or -1 when
// the handle is not one that is open (nothing changed then).
int useOpenSlot(TavroPos_Printer* printer, SlotState next) {
  const auto value = reinterpret_cast<uintptr_t>(printer);
  if ((value & 1) == 0 || value >= (uintptr_t{1} << 31)) return -1;
  const auto slot = static_cast<int>((value >> 1) & ((uintptr_t{1} << kSlotBits) - 1));
  const auto generation = static_cast<uint32_t>(value >> (kSlotBits + 1));
  if (slot >= TAVROPOS_MAX_PRINTERS) return -1;
  std::atomic<uint64_t>& word = slots[slot].word;
  uint64_t w = word.load(std::memory_order_acquire);
  do {
    if (SlotWord::state(w) != SlotState::kOpen || SlotWord::generation(w) != generation) return -1;
  } while (!word.compare_exchange_weak(w, SlotWord::withState(w, next) + SlotWord::kUser, std::memory_order_acq_rel,
                                       std::memory_order_acquire));
  return slot;
}

// Ends a use; the last use of a closing slot frees it.
void releaseSlot(int slot) {
  std::atomic<uint64_t>& word = slots[slot].word;
  const uint64_t w = word.fetch_sub(SlotWord::kUser, std::memory_order_acq_rel) - SlotWord::kUser;
  if (SlotWord::users(w) != 0 || SlotWord::state(w) != SlotState::kClosing) return;
  uint64_t expected = w;
  // Nobody else changes a closing slot without users: this exchange succeeds.
  word.compare_exchange_strong(expected, SlotWord::withState(w, SlotState::kFree), std::memory_order_acq_rel);
}

}  // namespace

Connection& currentConnection() noexcept {
  Connection* c = current();
  return c != nullptr ? *c : flatConnection;
}

PrinterUse::PrinterUse(TavroPos_Printer* printer) noexcept : slot_(useOpenSlot(printer, SlotState::kOpen)) {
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
  releaseSlot(slot_);
}

PrinterReservation::PrinterReservation() noexcept {
  for (int i = 0; i < TAVROPOS_MAX_PRINTERS && slot_ < 0; ++i) {
    std::atomic<uint64_t>& word = slots[i].word;
    uint64_t w = word.load(std::memory_order_acquire);
    if (SlotWord::state(w) != SlotState::kFree || SlotWord::users(w) != 0) continue;
    const uint32_t generation = SlotWord::generation(w) + 1 < kGenerationLimit ? SlotWord::generation(w) + 1 : 1;
    if (word.compare_exchange_strong(w, SlotWord::make(generation, SlotState::kOpening, 0), std::memory_order_acq_rel))
      slot_ = i;
  }
  if (slot_ < 0) {
    reasons::record(Why::kTooManyPrinters, TAVROPOS_MAX_PRINTERS);
    return;
  }
  // A new printer's state starts as an untouched connection's does.
  ConnectionState& state = slots[slot_].connection.state;
  state.familyCode = 0;
  state.tcpActive = false;
  state.tcpOwed = {};
  state.serialOwed = {};
  state.layout = {};
  outer_ = current();
  setCurrent(&slots[slot_].connection);
}

PrinterReservation::~PrinterReservation() {
  if (slot_ < 0) return;
  setCurrent(outer_);
  if (published_) return;
  std::atomic<uint64_t>& word = slots[slot_].word;
  word.store(SlotWord::withState(word.load(std::memory_order_relaxed), SlotState::kFree), std::memory_order_release);
}

TavroPos_Printer* PrinterReservation::publish() noexcept {
  std::atomic<uint64_t>& word = slots[slot_].word;
  const uint64_t w = word.load(std::memory_order_relaxed);
  word.store(SlotWord::withState(w, SlotState::kOpen), std::memory_order_release);
  published_ = true;
  return handleOf(slot_, SlotWord::generation(w));
}

bool closePrinter(TavroPos_Printer* printer) noexcept {
  // No new call finds the printer from here on; the close itself counts as a use until it is done.
  const int slot = useOpenSlot(printer, SlotState::kClosing);
  if (slot < 0) {
    reasons::record(Why::kUnknownPrinter);
    return false;
  }
  Connection& c = slots[slot].connection;
  // Waits for a call in progress on the printer, which holds the lock for at most its bounds.
  c.lock.lock();
  closeLinks(c.state);
  c.lock.unlock();
  releaseSlot(slot);
  return true;
}

}  // namespace tavropos
