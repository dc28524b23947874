/* SPDX-License-Identifier: MIT */
// Whether a job reached the paper: asked of the printer right after the job, and, after a restart, of a job the
// journal found in flight. The one place the library's confirmation is asked, so its jobs interface (printed job
// IDs) replaces it here alone.
#pragma once

#include <cstdint>
#include <string>

struct TavroPos_Printer;

namespace tavroserve {

struct Job;

struct Confirmation {
  bool printed = false;
  int32_t reason = 0;  // the library's reason when not printed
  std::string words;
};

// Asks the printer to confirm the job just sent (within timeoutMs). Not printed when the confirmation cannot
// prove it: the job may still have reached the printer, so it is never sent again on its own.
Confirmation confirmJob(TavroPos_Printer* printer, int32_t timeoutMs);

// After a restart: whether `job`, found sending or awaiting, printed. `printer` is its printer opened again, or
// nullptr when it cannot be. Without a printed job ID to ask for, nothing can prove it: unconfirmed.
Confirmation settleJob(TavroPos_Printer* printer, const Job& job);

}  // namespace tavroserve
