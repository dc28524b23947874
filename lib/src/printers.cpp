// SPDX-License-Identifier: MIT
#include "printers.h"

#include <atomic>

namespace tavropos {
namespace {

enum class SlotState : uint64_t { kFree, kOpening, kOpen, kClosing };

// A slot's generation, state and count of calls using it, in one atomic word, so that finding an open handle
// and counting a call on it is one compare-and-swap: no table-wide lock on the path of every call.
//   bits 0..21 the users, 22..23 the state, 24..63 the generation of the handle given out last.
class SlotWord {
 public:
  static constexpr uint64_t kUser = 1;
  static constexpr int kStateShift = 22;
  static constexpr int kGenerationShift = 24;
  static uint32_t users(uint64_t w) { return static_cast<uint32_t>(w & ((uint64_t{1} << kStateShift) - 1)); }
  static SlotState state(uint64_t w) { return static_cast<SlotState>((w >> kStateShift) & 3); }
  static uint64_t generation(uint64_t w) { return w >> kGenerationShift; }
  static uint64_t make(uint64_t generation, SlotState state, uint32_t users) {
    return (generation << kGenerationShift) | (static_cast<uint64_t>(state) << kStateShift) | users;
  }
  static uint64_t withState(uint64_t w, SlotState state) { return make(generation(w), state, users(w)); }
};

struct Slot {
  Connection connection;
  std::atomic<uint64_t> word{0};
};

// A handle's value: 1 in bit 0 (no aligned object has it), the slot in bits 1..7, its generation above: below
// 2^48 on 64-bit builds (40 bits of generation: a slot reopened a million times a second lasts 12 days, and
// then it is retired, never reused), below 2^31 on 32-bit ones (23 bits). A slot whose generation is
// exhausted is retired, so a closed handle's value never names an open printer again.
constexpr uintptr_t kSlotBits = 7;
constexpr int kValueBits = sizeof(uintptr_t) >= 8 ? 48 : 31;
constexpr uint64_t kGenerationLimit = uint64_t{1} << (kValueBits - 1 - kSlotBits);
static_assert(TAVROPOS_MAX_PRINTERS <= (1 << kSlotBits));
static_assert(kGenerationLimit <= (uint64_t{1} << (64 - SlotWord::kGenerationShift)));

Connection flatOne;
Slot slots[TAVROPOS_MAX_PRINTERS];

TavroPos_Printer* handleOf(int slot, uint64_t generation) {
  const uintptr_t value =
      (static_cast<uintptr_t>(generation) << (kSlotBits + 1)) | (static_cast<uintptr_t>(slot) << 1) | 1;
  return reinterpret_cast<TavroPos_Printer*>(value);
}

// Counts a user on the slot of an open handle and moves it to `next` (kOpen: stays open); its slot, or -1 when
// the handle is not one that is open (nothing changed then).
int useOpenSlot(TavroPos_Printer* printer, SlotState next) {
  const auto value = reinterpret_cast<uintptr_t>(printer);
  if ((value & 1) == 0 || uint64_t{value} >> (kSlotBits + 1) >= kGenerationLimit) return -1;
  const auto slot = static_cast<int>((value >> 1) & ((uintptr_t{1} << kSlotBits) - 1));
  const auto generation = uint64_t{value} >> (kSlotBits + 1);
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

Connection& flatConnection() noexcept { return flatOne; }

PrinterUse::PrinterUse(TavroPos_Printer* printer) noexcept : slot_(useOpenSlot(printer, SlotState::kOpen)) {
  if (slot_ < 0) reasons::record(Why::kUnknownPrinter);
}

PrinterUse::~PrinterUse() {
  if (slot_ >= 0) releaseSlot(slot_);
}

Connection& PrinterUse::connection() const noexcept { return slots[slot_].connection; }

PrinterReservation::PrinterReservation() noexcept {
  for (int i = 0; i < TAVROPOS_MAX_PRINTERS && slot_ < 0; ++i) {
    std::atomic<uint64_t>& word = slots[i].word;
    uint64_t w = word.load(std::memory_order_acquire);
    if (SlotWord::state(w) != SlotState::kFree || SlotWord::users(w) != 0) continue;
    // A retired slot: its next generation would wrap onto the values of closed handles.
    const uint64_t generation = SlotWord::generation(w) + 1;
    if (generation >= kGenerationLimit) continue;
    if (word.compare_exchange_strong(w, SlotWord::make(generation, SlotState::kOpening, 0), std::memory_order_acq_rel))
      slot_ = i;
  }
  if (slot_ < 0) {
    reasons::record(Why::kTooManyPrinters, TAVROPOS_MAX_PRINTERS);
    return;
  }
  // A new printer's state starts as an untouched connection's does; its waits end when it is closed.
  ConnectionState& state = slots[slot_].connection.state;
  state.closing.store(false, std::memory_order_release);
  state.serial.setCancel(&state.closing);
  state.tcp.setCancel(&state.closing);
  state.familyCode = 0;
  state.tcpActive = false;
  state.tcpOwed = {};
  state.serialOwed = {};
  state.layout = {};
}

PrinterReservation::~PrinterReservation() {
  if (slot_ < 0 || published_) return;
  std::atomic<uint64_t>& word = slots[slot_].word;
  word.store(SlotWord::withState(word.load(std::memory_order_relaxed), SlotState::kFree), std::memory_order_release);
}

Connection& PrinterReservation::connection() const noexcept { return slots[slot_].connection; }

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
  // Ends the waits of a call in progress on the printer (within a slice of them), then takes the lock it gives up.
  c.state.closing.store(true, std::memory_order_release);
  c.lock.lock();
  closeLinks(c.state);
  c.lock.unlock();
  releaseSlot(slot);
  return true;
}

void setSlotGenerationForTest(int slot, uint64_t generation) noexcept {
  std::atomic<uint64_t>& word = slots[slot].word;
  word.store(SlotWord::make(generation, SlotWord::state(word.load()), SlotWord::users(word.load())));
}

uint64_t generationLimitForTest() noexcept { return kGenerationLimit; }

}  // namespace tavropos
