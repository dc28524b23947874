/* SPDX-License-Identifier: MIT */
// What an unmodified program sends to a raw port, sorted as it arrives: the bytes meant for the paper, which make
// its job, and its status requests, answered at once from the printer's latest known state and never forwarded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "PrinterWorker.h"

namespace tavroserve {

// The one byte a printer in `status` answers to a status request (DLE EOT n, GS r n, ESC v n), or -1 for a
// request that gets no answer.
int statusReply(std::string_view request, const PrinterStatus& status);

class RawStream {
 public:
  // Sorts `bytes`, the next of the connection's: what is for the printer is appended to `job`, the answers to its
  // status requests to `replies`. A command cut between two reads is held back until it is whole.
  void feed(std::string_view bytes, const PrinterStatus& status, std::string& job, std::string& replies);

  // The job ends: a command still held back goes to the printer as it is, and the next job starts afresh.
  void finish(std::string& job);

 private:
  std::string held_;     // the start of a command not yet whole: at most a header's bytes
  size_t passing_ = 0;   // bytes of a command's data still to pass to the printer unread
  size_t dropping_ = 0;  // bytes of a dropped command's data still to drop
};

}  // namespace tavroserve
