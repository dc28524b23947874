/* SPDX-License-Identifier: MIT */
// Faults staged on cue, for testing a host's hard paths: the endpoints' readers ask before each read whether
// to stop reading, hang up or reset, and before each status reply whether to hold it back; the print thread
// reports each receipt, after which the paper may run out or the cover open. Shared by the readers, the print
// threads, the state watcher and the control API, so every member locks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/PrinterState.h"

namespace tavrosim {

struct Fault {
  enum class Kind : uint8_t { Stall, HangUp, Reset, LateStatus, PaperOut, CoverOpen, PowerCycle };
  Kind kind = Kind::Stall;
  uint64_t afterBytes = 0;     // stall, hang-up, reset, late-status, power-cycle: of the job
  uint32_t afterReceipts = 0;  // paper-out, cover-open: receipts cut since the fault was set
  uint32_t afterLines = 0;     // paper-out, power-cycle: lines printed since set (0: not by lines)
  // stall, paper-out, cover-open: how long (none: until cleared or changed); power-cycle: how long it is off
  std::optional<uint32_t> ms;
  bool repeat = false;  // once, unless set
  // Kept by Faults.
  uint64_t id = 0;
  uint32_t fired = 0;
};

// The fields each kind takes, in its short form "stall:afterBytes=100,ms=2000" as in JSON.
const char* faultName(Fault::Kind k);
std::optional<Fault::Kind> faultKind(const std::string& name);
bool faultTakes(Fault::Kind k, const std::string& field);
constexpr uint64_t kMaxFaultBytes = uint64_t{1} << 40;
constexpr uint32_t kMaxFaultReceipts = 1000000;
constexpr uint32_t kMaxFaultMs = 3600000;
constexpr uint32_t kMaxFaultLines = 1000000;
constexpr size_t kMaxFaults = 64;  // set at a time

// One field of a fault as it was given: the short form gives text, JSON a boolean or a whole number
// (anything else JSON has is Other, and refused).
struct FaultValue {
  enum class Type : uint8_t { Text, Boolean, Number, Other } type = Type::Other;
  std::string text;
  bool boolean = false;
  uint64_t number = 0;
};
using FaultFields = std::vector<std::pair<std::string, FaultValue>>;
// Why a fault was refused, and the field at fault ("fault" for the kind).
struct FaultError {
  std::string message;
  std::string field;
};
// The one reading of a fault, for `--fault` and the control API alike: its kind's name and its fields.
bool parseFault(const std::string& kind, const FaultFields& fields, Fault& out, FaultError& error);
// `--fault FAULT`, the short form; false with the reason in `error`.
bool parseFault(const std::string& text, Fault& out, std::string& error);
std::string describe(const Fault& f);

class Faults {
 public:
  explicit Faults(PrinterState& state) : state_(state) {}

  // What a reader does before its next read of a job that has read `jobBytes`.
  struct Step {
    enum class Action : uint8_t { Read, Stall, HangUp, Reset, PowerCycle } action = Action::Read;
    size_t readCap = SIZE_MAX;  // Read: read no further than this now (a fault waits there)
    int waitMs = -1;            // Stall: look again after this long; PowerCycle: how long the power is off
  };

  // A paper-out or cover-open fault after 0 receipts fires at once. Returns its id, or 0 when kMaxFaults
  // are set already (then nothing changes); `f` becomes the fault as kept (its id, how often it fired).
  uint64_t add(Fault& f);
  std::vector<Fault> list() const;
  // Every fault goes; what a timed paper-out or cover-open in force changed is undone (the paper is back,
  // the cover shut), as when its time is up.
  void clear();
  // Where the faults say that they fire and end (none: silent). Called with the faults' lock held.
  void setLog(std::function<void(const std::string&)> log);
  bool any() const;
  // A stall is set: a connection accepted now gets a small receive window (a printer's input buffer), so
  // that its host notices soon when reading stops.
  bool stallSet() const;
  // Told (under the faults' lock, so one call at a time) whenever stallSet() may have changed.
  void watchStall(std::function<void(bool)> watch);
  // Counts changes, so a reader that stalls until cleared sees the clearing.
  uint64_t revision() const;

  // `job` tells jobs apart (a fault that fires once per job with repeat); `tcp`: hang-up and reset apply to TCP.
  Step step(uint64_t job, uint64_t jobBytes, bool tcp);
  // How long to hold back a status reply now (0: at once).
  int statusDelayMs(uint64_t jobBytes);
  // A receipt was cut: paper-out and cover-open faults count it.
  void receiptCut();
  // A line was printed: paper-out and power-cycle faults counted in lines count it. Returns how long the
  // power goes off when a power cycle fires now (0: none).
  uint32_t linePrinted();
  // Ends timed paper-out and cover-open faults whose time is up (the state watcher calls it often).
  void tick();

 private:
  using Clock = std::chrono::steady_clock;
  struct Armed {
    Fault fault;
    uint32_t counted = 0;            // receipts since set, or since it last fired
    uint64_t firedJob = UINT64_MAX;  // stall, hang-up, reset: the job it fired in
    std::optional<Clock::time_point> until;
    bool active = false;  // a stall in force, a timed state change not yet undone
  };
  void fireState(Armed& a);  // with mutex_ held
  void endState(Armed& a);   // with mutex_ held: a timed state change undone
  void stallChanged();       // with mutex_ held
  void say(const std::string& line) const;

  PrinterState& state_;

  mutable std::mutex mutex_;
  std::vector<Armed> armed_;
  uint64_t nextId_ = 1;
  uint64_t revision_ = 0;
  std::function<void(bool)> stallWatch_;
  std::function<void(const std::string&)> log_;
};

}  // namespace tavrosim
