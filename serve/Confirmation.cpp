// SPDX-License-Identifier: MIT
#include "Confirmation.h"

#include <array>

#include "Journal.h"
#include "TavroPos.h"

namespace tavroserve {

Confirmation confirmJob(TavroPos_Printer* printer, int32_t timeoutMs) {
  Confirmation c;
  if (TavroPos_Confirm(printer, timeoutMs) == 1) {
    c.printed = true;
    return c;
  }
  std::array<char, 512> words{};
  c.reason = TavroPos_LastError(words.data(), static_cast<int32_t>(words.size()));
  c.words = words.data();
  return c;
}

Confirmation settleJob(TavroPos_Printer*, const Job& job) {
  Confirmation c;
  c.words = "the service stopped while the job was " + std::string(stateName(job.state)) +
            ", and the printer cannot say whether it printed";
  return c;
}

}  // namespace tavroserve
