// SPDX-License-Identifier: MIT
#include "Confirmation.h"

#include <array>

#include "Journal.h"
#include "TavroPos.h"

namespace tavroserve {

namespace {

// The library's reason for the call that failed, and whether it is the printer saying it cannot print now.
Confirmation lastFailure() {
  Confirmation c;
  std::array<char, 512> words{};
  c.reason = TavroPos_LastError(words.data(), static_cast<int32_t>(words.size()));
  c.words = words.data();
  c.held = c.reason == TAVROPOS_E_PAPER_OUT || c.reason == TAVROPOS_E_COVER_OPEN || c.reason == TAVROPOS_E_OFFLINE;
  return c;
}

// A call that returned 1: printed, or, for a printer without job IDs, processed only (the library says so).
Confirmation done() {
  Confirmation c = lastFailure();
  c.held = false;
  if (c.reason == TAVROPOS_E_PROCESSED_NOT_PRINTED) {
    c.processed = true;
    return c;
  }
  c = {};
  c.printed = true;
  return c;
}

}  // namespace

Confirmation endJob(TavroPos_Printer* printer, uint32_t& jobId) {
  jobId = 0;
  if (TavroPos_EndJob(printer, &jobId) == 1) return done();
  return lastFailure();
}

Confirmation confirmJob(TavroPos_Printer* printer, uint32_t jobId, int32_t timeoutMs) {
  if (TavroPos_WaitJob(printer, jobId, timeoutMs) == 1) return done();
  return lastFailure();
}

Confirmation settleJob(TavroPos_Printer* printer, const Job& job) {
  Confirmation c;
  const std::string when = "the link to the printer ended while the job was " + std::string(stateName(job.state));
  if (!printer || job.printerJob <= 0) {
    c.words = when + ", and the printer cannot be asked whether it printed";
    return c;
  }
  uint32_t last = 0;
  if (TavroPos_LastPrintedJob(printer, &last) != 1) {
    const Confirmation why = lastFailure();
    c.reason = why.reason;
    c.words = when + ", and the printer cannot say whether it printed: " + why.words;
    return c;
  }
  // The job's recorded ID is at or below its own and above every earlier job's on this printer, so the printer's
  // last printed job reaches it only when this job printed whole.
  if (last >= job.printerJob) {
    c.printed = true;
    c.words = "printed: the printer's last printed job is " + std::to_string(last);
    return c;
  }
  c.words = when + ", and the printer's last printed job is " + std::to_string(last) +
            ", before it: it did not print whole, and part of it may be on the paper";
  return c;
}

Confirmation readiness(TavroPos_Printer* printer) {
  TavroPos_State state{};
  state.size = sizeof state;
  if (TavroPos_ReadState(printer, &state) != 1) return lastFailure();
  struct Condition {
    int32_t set;
    int32_t reason;
    const char* words;
  };
  const Condition conditions[] = {
      {state.paperOut, TAVROPOS_E_PAPER_OUT, "the printer is out of paper"},
      {state.coverOpen, TAVROPOS_E_COVER_OPEN, "the printer's cover is open"},
      {state.offline, TAVROPOS_E_OFFLINE, "the printer is offline"},
  };
  Confirmation c;
  for (const auto& k : conditions)
    if (k.set == 1) {
      c.held = true;
      c.reason = k.reason;
      c.words = k.words;
      return c;
    }
  c.ready = true;
  return c;
}

}  // namespace tavroserve
