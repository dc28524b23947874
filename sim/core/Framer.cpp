// SPDX-License-Identifier: MIT
#include "Framer.h"

#include <algorithm>

namespace tavrosim {
namespace {
// Cuts a byte stream into text runs, control bytes, command heads and command data, one state at a
// time, and hands each piece to a sink in stream order. A command head grows a byte at a time
// until the command table can tell its length, then the phase chosen decides how the bytes after
// it are read. Phase, counters and offset are members, so a read may end anywhere, even inside a
// head. Ending the job closes open data and sets the offset back to zero.
constexpr bool isIntroducer(uint8_t b) { return b == ESC || b == GS || b == FS || b == DLE || b == DC2; }
}  // namespace

void Framer::feed(const uint8_t* p, size_t n, Sink& sink) {
  size_t i = 0;
  while (i < n) {
    switch (phase_) {
      case Phase::OptionalByte:
        // The phase changes whether or not the byte is taken: one above 1 stays unread and the
        // next round treats it as text, control or introducer.
        phase_ = Phase::Text;
        if (p[i] <= 1) {  // ESC v's parameter byte, taken silently
          ++i;
          ++offset_;
        }
        break;
      case Phase::Text: {
        const uint8_t b = p[i];
        if (b >= 0x20) {
          size_t j = i + 1;
          while (j < n && p[j] >= 0x20) ++j;
          sink.text(p + i, j - i, offset_);
          offset_ += j - i;
          i = j;
        } else if (isIntroducer(b)) {
          head_[0] = b;
          headLen_ = 1;
          phase_ = Phase::Head;
          ++i;
          ++offset_;
        } else {
          sink.control(b, offset_++);
          ++i;
        }
        break;
      }
      case Phase::Head: {
        head_[headLen_++] = p[i++];
        ++offset_;
        // The head may have begun in an earlier read, so its start is counted back: an introducer
        // at 10 and one more byte give 12 - 2 = 10.
        const uint64_t at = offset_ - headLen_;
        const CommandEntry* entry = findCommand(head_, headLen_);
        if (!entry) {
          // Unknown: the introducer and the code are skipped, what follows is read as usual.
          phase_ = Phase::Text;
          sink.command(nullptr, head_, 2, Span{Span::Kind::Done}, at);
          break;
        }
        const Span span = measure(entry->length, head_, headLen_);
        if (span.kind == Span::Kind::More) {
          if (headLen_ == kMaxHead) {  // cannot happen with the table's rules; never overrun
            phase_ = Phase::Text;
            sink.command(nullptr, head_, 2, Span{Span::Kind::Done}, at);
          }
          break;
        }
        entry = findCommand(head_, headLen_);  // the function named by the third byte, if any
        phase_ = Phase::Text;
        if (span.kind == Span::Kind::Counted) {
          dataLeft_ = span.data;
          phase_ = Phase::Data;
        } else if (span.kind == Span::Kind::UntilNul) {
          nulSeen_ = 0;
          nulMax_ = span.nulMax;
          nulPrintable_ = span.printable;
          phase_ = Phase::UntilNul;
        } else if (span.optionalByte) {
          phase_ = Phase::OptionalByte;
        }
        const Phase next = phase_;
        sink.command(entry, head_, headLen_, span, at);
        // A count of zero ends here, since the Data phase would wait for another byte before it
        // could report completion.
        if (next == Phase::Data && dataLeft_ == 0) {
          phase_ = Phase::Text;
          sink.dataEnd(DataEnd::Complete);
        }
        break;
      }
      case Phase::Data: {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n - i, dataLeft_));
        dataLeft_ -= take;
        offset_ += take;
        sink.data(p + i, take);
        i += take;
        if (dataLeft_ == 0) {
          phase_ = Phase::Text;
          sink.dataEnd(DataEnd::Complete);
        }
        break;
      }
      case Phase::UntilNul: {
        const uint8_t b = p[i];
        if (b == 0) {
          ++i;
          ++offset_;
          phase_ = Phase::Text;
          sink.dataEnd(DataEnd::Complete);
          break;
        }
        // NUL is tested first, so with a limit of 3, three bytes and a NUL complete, while a
        // fourth data byte breaks the command.
        if ((nulPrintable_ && (b < 0x20 || b > 0x7E)) || nulSeen_ >= nulMax_) {
          // The data did not end where it must: the command is dropped and this byte read afresh.
          phase_ = Phase::Text;
          sink.dataEnd(DataEnd::Broken);
          break;
        }
        size_t j = i + 1;
        while (j < n && j - i < nulMax_ - nulSeen_ && p[j] != 0 && (!nulPrintable_ || (p[j] >= 0x20 && p[j] <= 0x7E)))
          ++j;
        nulSeen_ += j - i;
        offset_ += j - i;
        sink.data(p + i, j - i);
        i = j;
        break;
      }
    }
  }
}

// Open data is reported through the sink, an incomplete head only through the returned count.
size_t Framer::endOfJob(Sink& sink) {
  size_t open = 0;
  if (phase_ == Phase::Head) {
    open = headLen_;
  } else if (phase_ == Phase::Data || phase_ == Phase::UntilNul) {
    phase_ = Phase::Text;
    sink.dataEnd(DataEnd::Truncated);
  }
  phase_ = Phase::Text;
  headLen_ = 0;
  offset_ = 0;
  return open;
}

}  // namespace tavrosim
