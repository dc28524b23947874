/* SPDX-License-Identifier: MIT */
// Whether a job reached the paper, through the library's jobs interface: the job ended with its printer job ID
// and waited on until the printer reports that ID printed, and, after a reconnection or a restart, a job found in
// flight settled against the last job the printer says it printed. Also the printer's condition while no job
// runs. The one place the service asks the printer about its jobs.
#pragma once

#include <cstdint>
#include <string>

struct TavroPos_Printer;

namespace tavroserve {

struct Job;

struct Confirmation {
  bool printed = false;    // proven printed by its job ID
  bool ready = false;      // readiness(): the printer can print now
  bool held = false;       // the printer said it cannot print now (paper out, cover open, offline): it holds the job
  bool processed = false;  // a printer without job IDs processed it: the link is sound, the paper unproven
  int32_t reason = 0;      // the library's reason when not printed
  std::string words;
};

// Ends the job sent on `printer`: `jobId` gets its printer job ID (0 when it could not be ended).
Confirmation endJob(TavroPos_Printer* printer, uint32_t& jobId);

// Waits (within timeoutMs) until the printer reports `jobId` printed. Held: the printer keeps it while it is not
// ready; ask again once it is, never send it again. Neither printed nor held: the link failed or the time ran out,
// and settleJob on a new connection tells what became of it.
Confirmation confirmJob(TavroPos_Printer* printer, uint32_t jobId, int32_t timeoutMs);

// On a connection whose first request went out (endJob with nothing sent): whether `job`, found sending or
// awaiting, printed, from the last job the printer printed before this connection. `printer` nullptr when it
// cannot be reached. Unconfirmed (not printed) whenever the printer cannot say.
Confirmation settleJob(TavroPos_Printer* printer, const Job& job);

// The printer's condition between jobs, read from its status replies: ready, held (with its reason), or neither
// when the link failed.
Confirmation readiness(TavroPos_Printer* printer);

}  // namespace tavroserve
