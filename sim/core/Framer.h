/* SPDX-License-Identifier: MIT */
// Splits a byte stream into text, control bytes and commands by the command table's length rules,
// keeping its place across reads (any chunking gives the same pieces). The interpreter and the
// real-time scanner both read through it, so they always agree on which bytes are a command's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Commands.h"

namespace tavrosim {

class Framer {
 public:
  enum class DataEnd : uint8_t {
    Complete,   // all counted bytes, or the NUL
    Broken,     // data until NUL broke its rule (a byte outside 20-7E, too long); that byte is read afresh
    Truncated,  // the job ended inside the data
  };

  // Receives the pieces in stream order. `at` is the offset of the piece's first byte in the job.
  class Sink {
   public:
    virtual void text(const uint8_t* p, size_t n, uint64_t at) = 0;
    // A byte below 20 that does not begin a command.
    virtual void control(uint8_t b, uint64_t at) = 0;
    // A complete command head; `entry` is null for an unknown command (then `head` is its 2 bytes).
    // For a command with data, `span` says how much follows; data() and dataEnd() then deliver it.
    virtual void command(const CommandEntry* entry, const uint8_t* head, size_t n, const Span& span, uint64_t at) = 0;
    virtual void data(const uint8_t* p, size_t n) = 0;
    virtual void dataEnd(DataEnd how) = 0;

   protected:
    ~Sink() = default;
  };

  void feed(const uint8_t* p, size_t n, Sink& sink);
  // The job ended: data still open is ended as truncated; returns the bytes of a head left incomplete
  // (0 when none) so the caller can report it. The next job starts clean.
  size_t endOfJob(Sink& sink);

  bool inCommand() const { return phase_ != Phase::Text && phase_ != Phase::OptionalByte; }
  const uint8_t* head() const { return head_; }
  size_t headLength() const { return headLen_; }
  uint64_t offset() const { return offset_; }
  // Byte offsets count from the start of the job.
  void setOffset(uint64_t at) { offset_ = at; }

 private:
  enum class Phase : uint8_t { Text, Head, Data, UntilNul, OptionalByte };

  Phase phase_ = Phase::Text;
  uint8_t head_[kMaxHead] = {};
  size_t headLen_ = 0;
  uint64_t dataLeft_ = 0;
  size_t nulSeen_ = 0;
  size_t nulMax_ = 0;
  bool nulPrintable_ = false;
  uint64_t offset_ = 0;
};

}  // namespace tavrosim
