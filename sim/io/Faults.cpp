// SPDX-License-Identifier: MIT
#include "Faults.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tavrosim {

namespace {

// Turns fault text into Fault values and keeps the armed ones in a list, deciding when they fire
// and when they end. A fault goes from parseFault() to add(); then step() fires stalls, hang-ups
// and resets, statusDelayMs() fires late replies, and receiptCut() counts towards paper-out and
// cover-open. Timed stalls end in step(), timed state changes in tick(). One mutex guards the
// list, and a fault that has done its work is erased unless it repeats.
struct KindRow {
  Fault::Kind kind;
  const char* name;
  bool bytes, receipts, ms;  // the fields it takes besides repeat
};
constexpr KindRow kKinds[] = {
    {Fault::Kind::Stall, "stall", true, false, true},
    {Fault::Kind::HangUp, "hang-up", true, false, false},
    {Fault::Kind::Reset, "reset", true, false, false},
    {Fault::Kind::LateStatus, "late-status", true, false, true},
    {Fault::Kind::PaperOut, "paper-out", false, true, true},
    {Fault::Kind::CoverOpen, "cover-open", false, true, true},
};
// The kind is the index, so the rows must stand in the order of the enum.
const KindRow& row(Fault::Kind k) { return kKinds[static_cast<size_t>(k)]; }

// The kinds that step() handles; a late status is left to statusDelayMs().
bool isConnectionFault(Fault::Kind k) {
  return k == Fault::Kind::Stall || k == Fault::Kind::HangUp || k == Fault::Kind::Reset;
}

bool number(const std::string& text, uint64_t max, uint64_t& out) {
  // strtoull would take spaces and a sign, so anything but digits is refused first. Twenty digits
  // are enough for the largest 64-bit value, and one beyond it shows up in errno.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0 || v > max) return false;
  out = v;
  return true;
}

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
         (field == "ms" && r.ms);
}

// "stall:afterBytes=100,ms=2000" splits at the colon, then at the commas, then at each "=". Of a
// field given twice the last value counts. `out` is reset once the kind is known, so after a later
// failure it may be partly filled.
bool parseFault(const std::string& text, Fault& out, std::string& error) {
  const auto colon = text.find(':');
  const std::string name = text.substr(0, colon);
  const auto kind = faultKind(name);
  if (!kind) {
    error = "unknown fault \"" + name + "\" (stall, hang-up, reset, late-status, paper-out, cover-open)";
    return false;
  }
  out = Fault{};
  out.kind = *kind;
  std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string item = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    const auto eq = item.find('=');
    // Without "=" the whole item is the field and the value is empty, which lets a bare "repeat"
    // mean true.
    const std::string field = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (!faultTakes(out.kind, field)) {
      error = "fault " + name + " takes no field \"" + field + "\"";
      return false;
    }
    uint64_t v = 0;
    bool ok = true;
    if (field == "repeat") {
      ok = value.empty() || value == "true" || value == "false";
      out.repeat = value != "false";
    } else if (field == "afterBytes") {
      ok = number(value, kMaxFaultBytes, v);
      out.afterBytes = v;
    } else if (field == "afterReceipts") {
      ok = number(value, kMaxFaultReceipts, v);
      out.afterReceipts = static_cast<uint32_t>(v);
    } else {
      // Zero is refused, so a given duration is at least 1 ms; leaving ms out is how a stall is
      // made to last until cleared.
      ok = number(value, kMaxFaultMs, v) && v > 0;
      out.ms = static_cast<uint32_t>(v);
    }
    if (!ok) {
      error = "fault " + name + ": " + field + " out of range or not a number: \"" + value + "\"";
      return false;
    }
  }
  if (out.kind == Fault::Kind::LateStatus && !out.ms) {
    error = "fault late-status needs ms";
    return false;
  }
  return true;
}

// Gives, for example, "stall after 100 bytes for 2000 ms, repeated" or "late-status after 0 bytes,
// 300 ms".
std::string describe(const Fault& f) {
  std::string s = faultName(f.kind);
  const KindRow& r = row(f.kind);
  if (r.bytes) s += " after " + std::to_string(f.afterBytes) + " bytes";
  if (r.receipts) s += " after " + std::to_string(f.afterReceipts) + " receipts";
  if (f.ms) s += (f.kind == Fault::Kind::LateStatus ? ", " : " for ") + std::to_string(*f.ms) + " ms";
  if (f.repeat) s += ", repeated";
  return s;
}

uint64_t Faults::add(Fault f) {
  std::lock_guard lock(mutex_);
  if (armed_.size() >= kMaxFaults) return 0;
  // Ids start at 1, which keeps 0 free to mean that the list is full. Whatever id and count the
  // caller passed are overwritten.
  f.id = nextId_++;
  f.fired = 0;
  Armed fresh;
  fresh.fault = f;
  armed_.push_back(fresh);
  ++revision_;
  Armed& a = armed_.back();
  if ((f.kind == Fault::Kind::PaperOut || f.kind == Fault::Kind::CoverOpen) && f.afterReceipts == 0) {
    fireState(a);
    // Fired once and without a duration, it has nothing left to count or undo. A timed one stays
    // for tick(), a repeating one for receiptCut().
    if (!a.fault.repeat && !a.active) armed_.pop_back();
  }
  stallChanged();
  return f.id;
}

std::vector<Fault> Faults::list() const {
  std::lock_guard lock(mutex_);
  std::vector<Fault> out;
  for (const auto& a : armed_) out.push_back(a.fault);
  return out;
}

void Faults::clear() {
  std::lock_guard lock(mutex_);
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

// Calls the new watcher at once, so it starts from the present state; an empty function ends the
// watching. The watcher runs with mutex_ held and must not call back into Faults, or it would
// deadlock.
void Faults::watchStall(std::function<void(bool)> watch) {
  std::lock_guard lock(mutex_);
  stallWatch_ = std::move(watch);
  stallChanged();
}

void Faults::stallChanged() {
  if (stallWatch_)
    stallWatch_(
        std::any_of(armed_.begin(), armed_.end(), [](const Armed& a) { return a.fault.kind == Fault::Kind::Stall; }));
}

uint64_t Faults::revision() const {
  std::lock_guard lock(mutex_);
  return revision_;
}

// Goes through the faults in the order they were added; the first stall, hang-up or reset that is
// due decides the step. Those still waiting only lower readCap: at 30 job bytes, faults at 100 and
// 40 allow 70 and 10, so the reader may take 10 and stops exactly where the nearer fault fires.
Faults::Step Faults::step(uint64_t job, uint64_t jobBytes, bool tcp) {
  std::lock_guard lock(mutex_);
  Step s;
  const auto now = Clock::now();
  for (size_t i = 0; i < armed_.size();) {
    Armed& a = armed_[i];
    const Fault::Kind k = a.fault.kind;
    // A stall in force holds the job it fired in; a fault that fired in this job waits for the next.
    if (!isConnectionFault(k) || (k != Fault::Kind::Stall && !tcp) || (a.firedJob == job) != a.active) {
      // Also passed over here is a stall in force in another job, since it holds that job alone.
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
          // The next fault has moved into slot i, so i stays.
          continue;
        }
        ++i;
        continue;
      }
      s.action = Step::Action::Stall;
      // The time left is rounded up by 1 ms and kept within 1 to 50: 7.2 ms left gives 8, 300 ms
      // gives 50. The upper limit lets a waiting reader notice clear() soon.
      s.waitMs = a.until
                     ? static_cast<int>(std::clamp<long long>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(*a.until - now).count() + 1, 1, 50))
                     : 50;
      return s;
    }
    if (jobBytes < a.fault.afterBytes) {
      s.readCap = std::min<uint64_t>(s.readCap, a.fault.afterBytes - jobBytes);
      ++i;
      continue;
    }
    ++a.fault.fired;
    ++revision_;
    // Keeps a repeating fault from firing again in the same job.
    a.firedJob = job;
    if (k == Fault::Kind::Stall) {
      a.active = true;
      if (a.fault.ms) a.until = now + std::chrono::milliseconds(*a.fault.ms);
      s.action = Step::Action::Stall;
      // The reader comes back almost at once and then gets its real wait from the branch for a
      // stall in force.
      s.waitMs = 1;
      return s;
    }
    s.action = k == Fault::Kind::HangUp ? Step::Action::HangUp : Step::Action::Reset;
    if (!a.fault.repeat) armed_.erase(armed_.begin() + static_cast<long>(i));
    return s;
  }
  return s;
}

// The first late-status fault whose byte count is reached answers, and this reply uses it up
// unless it repeats. Later ones wait for another reply, so delays are not added together.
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

// Without a duration the fault does not become active, so tick() passes over it and the printer
// state stays as set here.
void Faults::fireState(Armed& a) {
  ++a.fault.fired;
  a.counted = 0;
  ++revision_;
  if (a.fault.kind == Fault::Kind::PaperOut)
    state_.paperOut = true;
  else
    state_.coverOpen = true;
  if (a.fault.ms) {
    a.active = true;
    a.until = Clock::now() + std::chrono::milliseconds(*a.fault.ms);
  }
}

void Faults::receiptCut() {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < armed_.size();) {
    Armed& a = armed_[i];
    const Fault::Kind k = a.fault.kind;
    // The count is raised last in the condition, so other kinds and faults in force do not count
    // this receipt. With afterReceipts 3 the third receipt fires; fireState() sets the count back
    // to 0, and a repeating untimed fault fires again at the sixth.
    if ((k != Fault::Kind::PaperOut && k != Fault::Kind::CoverOpen) || a.active ||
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

void Faults::tick() {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  for (size_t i = 0; i < armed_.size();) {
    Armed& a = armed_[i];
    const Fault::Kind k = a.fault.kind;
    // For these two kinds fireState() sets `active` and `until` together, so an active one has a
    // time to compare.
    if ((k != Fault::Kind::PaperOut && k != Fault::Kind::CoverOpen) || !a.active || now < *a.until) {
      ++i;
      continue;
    }
    // The time is up: the paper is back, the cover shut.
    if (k == Fault::Kind::PaperOut)
      state_.paperOut = false;
    else
      state_.coverOpen = false;
    // A repeating fault counts receipts again from here, starting at the 0 left by fireState().
    a.active = false;
    ++revision_;
    if (!a.fault.repeat) {
      armed_.erase(armed_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
}

}  // namespace tavrosim
