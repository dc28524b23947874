// SPDX-License-Identifier: MIT
#include "Faults.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tavrosim {

namespace {

// One row per kind: parsing refuses the fields a row does not take, and describe() uses the same
// flags to choose what to show.
struct KindRow {
  Fault::Kind kind;
  const char* name;
  bool bytes, receipts, lines, ms;  // the fields it takes besides repeat
};
// The rows stand in the order of Fault::Kind, because row() uses the enum value as the index:
// LateStatus is 3 and finds the fourth row. A new kind needs its row at the matching place.
constexpr KindRow kKinds[] = {
    {Fault::Kind::Stall, "stall", true, false, false, true},
    {Fault::Kind::HangUp, "hang-up", true, false, false, false},
    {Fault::Kind::Reset, "reset", true, false, false, false},
    {Fault::Kind::LateStatus, "late-status", true, false, false, true},
    {Fault::Kind::PaperOut, "paper-out", false, true, true, true},
    {Fault::Kind::CoverOpen, "cover-open", false, true, false, true},
    {Fault::Kind::PowerCycle, "power-cycle", true, false, true, true},
};
const KindRow& row(Fault::Kind k) { return kKinds[static_cast<size_t>(k)]; }

// The faults a reader meets at a byte of the job; hang-up and reset only on TCP.
bool isByteFault(const Fault& f) {
  // A power cycle belongs to step() when afterLines is 0 and to linePrinted() otherwise, so the
  // two do not both fire it.
  const Fault::Kind k = f.kind;
  return k == Fault::Kind::Stall || k == Fault::Kind::HangUp || k == Fault::Kind::Reset ||
         (k == Fault::Kind::PowerCycle && f.afterLines == 0);
}
bool tcpOnly(Fault::Kind k) { return k == Fault::Kind::HangUp || k == Fault::Kind::Reset; }

}  // namespace

const char* faultName(Fault::Kind k) { return row(k).name; }

std::optional<Fault::Kind> faultKind(const std::string& name) {
  for (const auto& r : kKinds)
    if (name == r.name) return r.kind;
  return std::nullopt;
}

bool faultTakes(Fault::Kind k, const std::string& field) {
  const KindRow& r = row(k);
  return field == "repeat" || (field == "afterBytes" && r.bytes) || (field == "afterReceipts" && r.receipts) ||
         (field == "afterLines" && r.lines) || (field == "ms" && r.ms);
}

namespace {

// A whole number within [min, max], given as JSON's number or as the short form's digits.
bool wholeIn(const FaultValue& v, uint64_t min, uint64_t max, uint64_t& out) {
  if (v.type == FaultValue::Type::Number) {
    out = v.number;
  } else if (v.type == FaultValue::Type::Text) {
    const std::string& t = v.text;
    // strtoull would accept leading spaces and a sign, so anything but digits is refused first.
    // Twenty digits are enough for the largest 64-bit value.
    if (t.empty() || t.size() > 20 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoull reports overflow through errno and does not clear it on success. Twenty nines pass
    // the length check but are refused here.
    errno = 0;
    out = std::strtoull(t.c_str(), nullptr, 10);
    if (errno != 0) return false;
  } else {
    return false;
  }
  return out >= min && out <= max;
}

bool boolean(const FaultValue& v, bool& out) {
  if (v.type == FaultValue::Type::Boolean) return out = v.boolean, true;
  if (v.type != FaultValue::Type::Text || (!v.text.empty() && v.text != "true" && v.text != "false")) return false;
  out = v.text != "false";  // "repeat" alone means true
  return true;
}

// Changes the fault only when the value is good. The last branch takes any other key as ms, so the
// caller must have checked the name already.
bool setField(Fault& f, const std::string& key, const FaultValue& v, std::string& message) {
  uint64_t n = 0;
  if (key == "repeat") {
    if (boolean(v, f.repeat)) return true;
    message = "repeat is true or false";
  } else if (key == "afterBytes") {
    if (wholeIn(v, 0, kMaxFaultBytes, n)) return f.afterBytes = n, true;
    message = "afterBytes is a whole number from 0 to " + std::to_string(kMaxFaultBytes);
  } else if (key == "afterReceipts") {
    if (wholeIn(v, 0, kMaxFaultReceipts, n)) return f.afterReceipts = static_cast<uint32_t>(n), true;
    message = "afterReceipts is a whole number from 0 to " + std::to_string(kMaxFaultReceipts);
  } else if (key == "afterLines") {
    // Starts at 1 because 0 in afterLines means that the fault is not counted in lines.
    if (wholeIn(v, 1, kMaxFaultLines, n)) return f.afterLines = static_cast<uint32_t>(n), true;
    message = "afterLines is a whole number from 1 to " + std::to_string(kMaxFaultLines);
  } else {
    if (wholeIn(v, 1, kMaxFaultMs, n)) return f.ms = static_cast<uint32_t>(n), true;
    message = "ms is a whole number from 1 to " + std::to_string(kMaxFaultMs);
  }
  return false;
}

}  // namespace

// An unknown kind leaves `out` untouched; a later failure can leave it partly filled, so use it
// only on true. When a field is given twice, the later value wins.
bool parseFault(const std::string& kind, const FaultFields& fields, Fault& out, FaultError& error) {
  const auto k = faultKind(kind);
  if (!k) {
    error = {"fault is stall, hang-up, reset, late-status, paper-out, cover-open or power-cycle", "fault"};
    return false;
  }
  out = Fault{};
  out.kind = *k;
  for (const auto& [key, v] : fields) {
    if (key != "afterBytes" && key != "afterReceipts" && key != "afterLines" && key != "ms" && key != "repeat") {
      error = {"unknown field \"" + key + "\"", key};
      return false;
    }
    if (!faultTakes(out.kind, key)) {
      error = {key + " does not apply to " + faultName(out.kind), key};
      return false;
    }
    if (!setField(out, key, v, error.message)) {
      error.field = key;
      return false;
    }
  }
  // Tests whether ms was given; a value of 0 has already been refused by setField().
  if (out.kind == Fault::Kind::LateStatus && !out.ms) {
    error = {"late-status needs ms", "ms"};
    return false;
  }
  if (out.kind == Fault::Kind::PowerCycle && !out.ms) {
    error = {"power-cycle needs ms", "ms"};
    return false;
  }
  return true;
}

// Splits the text and leaves the checks to the other overload. "stall:afterBytes=100,ms=2000"
// gives the kind "stall" and two text fields; "paper-out" without a colon gives a kind and no
// fields.
bool parseFault(const std::string& text, Fault& out, std::string& error) {
  const auto colon = text.find(':');
  FaultFields fields;
  std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string item = rest.substr(0, comma);
    // A comma at the very end adds nothing, but two in a row give a field with an empty name,
    // which is refused as unknown.
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    const auto eq = item.find('=');
    FaultValue v;
    v.type = FaultValue::Type::Text;
    // A field without "=" gets empty text, which reads as true for repeat and is refused for the
    // numeric fields.
    v.text = eq == std::string::npos ? "" : item.substr(eq + 1);
    fields.emplace_back(item.substr(0, eq), std::move(v));
  }
  FaultError e;
  if (parseFault(text.substr(0, colon), fields, out, e)) return true;
  error = e.message;
  return false;
}

std::string describe(const Fault& f) {
  std::string s = faultName(f.kind);
  const KindRow& r = row(f.kind);
  // Once afterLines is set, the other counts play no part in firing and are not shown. A power
  // cycle with afterLines 3 and ms 2000 reads "power-cycle after 3 lines, off for 2000 ms".
  if (f.afterLines > 0) {
    s += " after " + std::to_string(f.afterLines) + " lines";
  } else {
    if (r.bytes) s += " after " + std::to_string(f.afterBytes) + " bytes";
    if (r.receipts) s += " after " + std::to_string(f.afterReceipts) + " receipts";
  }
  if (f.ms)
    s += (f.kind == Fault::Kind::LateStatus   ? ", "
          : f.kind == Fault::Kind::PowerCycle ? ", off for "
                                              : " for ") +
         std::to_string(*f.ms) + " ms";
  if (f.repeat) s += ", repeated";
  return s;
}

uint64_t Faults::add(Fault& f) {
  std::lock_guard lock(mutex_);
  // Ids start at 1, which leaves 0 free to mean refused.
  if (armed_.size() >= kMaxFaults) return 0;
  f.id = nextId_++;
  f.fired = 0;
  Armed fresh;
  fresh.fault = f;
  armed_.push_back(fresh);
  ++revision_;
  // Taken after push_back, which may move the elements.
  Armed& a = armed_.back();
  if ((f.kind == Fault::Kind::PaperOut || f.kind == Fault::Kind::CoverOpen) && f.afterReceipts == 0 &&
      f.afterLines == 0) {
    fireState(a);
    // `f` is separate from the stored fault, so the new count is copied back before the entry may
    // be removed.
    f.fired = a.fault.fired;
    // An untimed fault that fires once is finished here, though the printer state it set remains.
    // A timed one stays in the list so that tick() can end it.
    if (!a.fault.repeat && !a.active) armed_.pop_back();
  }
  stallChanged();
  return f.id;
}

void Faults::setLog(std::function<void(const std::string&)> log) {
  std::lock_guard lock(mutex_);
  log_ = std::move(log);
}

// Runs with mutex_ held, so the log function must not call a member that locks it.
void Faults::say(const std::string& line) const {
  if (log_) log_(line);
}

std::vector<Fault> Faults::list() const {
  std::lock_guard lock(mutex_);
  std::vector<Fault> out;
  for (const auto& a : armed_) out.push_back(a.fault);
  return out;
}

void Faults::clear() {
  std::lock_guard lock(mutex_);
  // Only timed state faults are active here; the state set by an untimed one is left as it is.
  for (Armed& a : armed_)
    if (a.active && (a.fault.kind == Fault::Kind::PaperOut || a.fault.kind == Fault::Kind::CoverOpen)) endState(a);
  armed_.clear();
  ++revision_;
  stallChanged();
}

bool Faults::any() const {
  std::lock_guard lock(mutex_);
  return !armed_.empty();
}

bool Faults::stallSet() const {
  std::lock_guard lock(mutex_);
  return std::any_of(armed_.begin(), armed_.end(), [](const Armed& a) { return a.fault.kind == Fault::Kind::Stall; });
}

// Calls the new watcher at once, so it starts with the present state.
void Faults::watchStall(std::function<void(bool)> watch) {
  std::lock_guard lock(mutex_);
  stallWatch_ = std::move(watch);
  stallChanged();
}

// Searches the list itself because stallSet() would lock mutex_ a second time, and that mutex is
// not recursive.
void Faults::stallChanged() {
  if (stallWatch_)
    stallWatch_(
        std::any_of(armed_.begin(), armed_.end(), [](const Armed& a) { return a.fault.kind == Fault::Kind::Stall; }));
}

uint64_t Faults::revision() const {
  std::lock_guard lock(mutex_);
  return revision_;
}

// Goes through the faults in the order they were set and returns at the first that acts. Those not
// yet due only lower readCap, so the nearest one sets the limit.
Faults::Step Faults::step(uint64_t job, uint64_t jobBytes, bool tcp) {
  std::lock_guard lock(mutex_);
  Step s;
  const auto now = Clock::now();
  for (size_t i = 0; i < armed_.size();) {
    Armed& a = armed_[i];
    const Fault::Kind k = a.fault.kind;
    // A stall in force holds the job it fired in; a fault that fired in this job waits for the next.
    if (!isByteFault(a.fault) || (tcpOnly(k) && !tcp) || (a.firedJob == job) != a.active) {
      // Two cases pass the last test: an active stall in its own job, and an inactive fault in a
      // job it has not fired in. An active stall seen from another job, or a fault already spent
      // in this one, is skipped.
      ++i;
      continue;
    }
    if (a.active) {
      if (a.until && now >= *a.until) {
        // The stall is over: once, it goes; repeated, it waits for the next job.
        a.active = false;
        ++revision_;
        if (!a.fault.repeat) {
          armed_.erase(armed_.begin() + static_cast<long>(i));
          stallChanged();
          // The next fault has moved into place i, so the index stays.
          continue;
        }
        ++i;
        continue;
      }
      s.action = Step::Action::Stall;
      // One is added because the cast drops the fraction: 30.4 ms left gives 31. With 2000 ms left
      // the answer is 50, so the reader is told to look again soon and can notice a clear().
      s.waitMs = a.until
                     ? static_cast<int>(std::clamp<long long>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(*a.until - now).count() + 1, 1, 50))
                     : 50;
      return s;
    }
    if (jobBytes < a.fault.afterBytes) {
      // With afterBytes 100 and 60 bytes read, the cap is 40, so the read cannot run past the byte
      // where the fault is due.
      s.readCap = std::min<uint64_t>(s.readCap, a.fault.afterBytes - jobBytes);
      ++i;
      continue;
    }
    ++a.fault.fired;
    ++revision_;
    a.firedJob = job;
    say("fault fired: " + describe(a.fault));
    if (k == Fault::Kind::Stall) {
      a.active = true;
      // Without ms there is no end time, and the stall lasts until clear().
      if (a.fault.ms) a.until = now + std::chrono::milliseconds(*a.fault.ms);
      s.action = Step::Action::Stall;
      // A short first wait; the next call finds the stall active and works out the real one.
      s.waitMs = 1;
      return s;
    }
    s.action = k == Fault::Kind::HangUp  ? Step::Action::HangUp
               : k == Fault::Kind::Reset ? Step::Action::Reset
                                         : Step::Action::PowerCycle;
    s.waitMs = static_cast<int>(a.fault.ms.value_or(0));
    // Comes last because `a` is gone after it. No stall reaches this point, so the stall watcher
    // need not be told.
    if (!a.fault.repeat) armed_.erase(armed_.begin() + static_cast<long>(i));
    return s;
  }
  return s;
}

// The first late-status fault whose byte count is reached supplies the delay; delays are not added
// up. With repeat it fires again for each later call at or past that count.
int Faults::statusDelayMs(uint64_t jobBytes) {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < armed_.size(); ++i) {
    Armed& a = armed_[i];
    if (a.fault.kind != Fault::Kind::LateStatus || jobBytes < a.fault.afterBytes) continue;
    const int ms = static_cast<int>(a.fault.ms.value_or(0));
    ++a.fault.fired;
    ++revision_;
    if (!a.fault.repeat) armed_.erase(armed_.begin() + static_cast<long>(i));
    return ms;
  }
  return 0;
}

// Sets the printer state and starts the count afresh for a repeated fault. Only with ms does it
// become active, which is what lets tick() end it later.
void Faults::fireState(Armed& a) {
  ++a.fault.fired;
  a.counted = 0;
  ++revision_;
  if (a.fault.kind == Fault::Kind::PaperOut)
    state_.paperOut = true;
  else
    state_.coverOpen = true;
  say("fault fired: " + describe(a.fault) + (a.fault.kind == Fault::Kind::PaperOut ? ": paper out" : ": cover open"));
  if (a.fault.ms) {
    a.active = true;
    a.until = Clock::now() + std::chrono::milliseconds(*a.fault.ms);
  }
}

// Leaves the entry in the list; the caller decides whether it goes.
void Faults::endState(Armed& a) {
  if (a.fault.kind == Fault::Kind::PaperOut)
    state_.paperOut = false;
  else
    state_.coverOpen = false;
  a.active = false;
  ++revision_;
  say("fault ended: " + describe(a.fault) + (a.fault.kind == Fault::Kind::PaperOut ? ": paper back" : ": cover shut"));
}

void Faults::receiptCut() {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < armed_.size();) {
    Armed& a = armed_[i];
    const Fault::Kind k = a.fault.kind;
    // The count comes last in the test, so receipts cut while the fault is active are not counted.
    // With afterReceipts 3 the count reaches 1 and 2 and is skipped, then 3 fires.
    if ((k != Fault::Kind::PaperOut && k != Fault::Kind::CoverOpen) || a.active || a.fault.afterLines > 0 ||
        ++a.counted < a.fault.afterReceipts) {
      ++i;
      continue;
    }
    fireState(a);
    if (!a.fault.repeat && !a.active) {
      armed_.erase(armed_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
}

uint32_t Faults::linePrinted() {
  std::lock_guard lock(mutex_);
  uint32_t off = 0;
  for (size_t i = 0; i < armed_.size();) {
    Armed& a = armed_[i];
    const Fault::Kind k = a.fault.kind;
    // As with receipts, counting is the last test, so lines printed during an active paper-out do
    // not count.
    if ((k != Fault::Kind::PaperOut && k != Fault::Kind::PowerCycle) || a.fault.afterLines == 0 || a.active ||
        ++a.counted < a.fault.afterLines) {
      ++i;
      continue;
    }
    if (k == Fault::Kind::PaperOut) {
      fireState(a);
    } else {
      ++a.fault.fired;
      a.counted = 0;
      ++revision_;
      say("fault fired: " + describe(a.fault));
      // When several power cycles fire on one line, the longest off time is returned.
      off = std::max(off, a.fault.ms.value_or(0));
    }
    // A power cycle is not marked active here, so a single one goes at once; a timed paper-out
    // stays for tick().
    if (!a.fault.repeat && !a.active) {
      armed_.erase(armed_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
  return off;
}

void Faults::tick() {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  for (size_t i = 0; i < armed_.size();) {
    Armed& a = armed_[i];
    const Fault::Kind k = a.fault.kind;
    // `until` is read only for an active fault, and fireState() sets the two together.
    if ((k != Fault::Kind::PaperOut && k != Fault::Kind::CoverOpen) || !a.active || now < *a.until) {
      ++i;
      continue;
    }
    // The time is up: the paper is back, the cover shut.
    endState(a);
    // A repeated fault stays armed and counts again from 0, as its count was reset when it fired.
    if (!a.fault.repeat) {
      armed_.erase(armed_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
}

}  // namespace tavrosim
