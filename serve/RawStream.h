/* SPDX-License-Identifier: MIT */
// What an unmodified program sends to a raw port, sorted as it arrives: the bytes meant for the paper, which make
// its job, and its status requests, answered at once from the printer's latest known state and never forwarded.
#pragma once

#include <cstddef>
#include <cstdint>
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

  // The job ends, and the next starts afresh. A command the job left unfinished is taken out of it: the printer
  // would complete it with the next job's bytes.
  void finish(std::string& job);

 private:
  std::string held_;         // the start of a command (or of one of its blocks) not yet whole: at most a header's bytes
  size_t passing_ = 0;       // bytes of a command's data still to pass to the printer unread
  bool toNul_ = false;       // the command's data passes up to and with a NUL
  size_t tabs_ = 0;          // ESC D: tab stops it may still take
  uint8_t tabLast_ = 0;      // ESC D: the last stop it took
  size_t dropping_ = 0;      // bytes of a dropped command's data still to drop
  size_t blocks_ = 0;        // blocks of the command still to come, each with a header of its own
  std::string header_;       // the header of the command whose blocks are coming
  size_t blockCommand_ = 0;  // that command's row in the table of commands
  size_t commandAt_ = 0;     // where in the job the command whose data is passing starts
  bool escV_ = false;        // an ESC v was answered: a 0/1 parameter byte right after it is its own
};

}  // namespace tavroserve
