// SPDX-License-Identifier: MIT
#include "RawStream.h"

#include <cstdint>

#include "TavroPos.h"

namespace tavroserve {

namespace {

enum class Action {
  Answer,   // a status request: answered here, not forwarded
  Drop,     // a real-time or status-back command that belongs to whoever owns the printer: neither sent nor answered
  Data,     // a command with a block of data, passed whole without looking inside it
  Discard,  // a command with a block of data that belongs to whoever owns the printer: dropped with its data
};

// How many data bytes follow a header, read from the header.
using DataLength = size_t (*)(std::string_view header);

struct Command {
  std::string_view prefix;
  size_t headerBytes;
  Action action;
  DataLength length = nullptr;
};

size_t le16(std::string_view h, size_t at) {
  return static_cast<uint8_t>(h[at]) + 256u * static_cast<uint8_t>(h[at + 1]);
}

constexpr char kDle = 0x10, kEsc = 0x1B, kGs = 0x1D;

// The commands a raw port looks at; everything else passes as it is. The data commands are here so that a picture
// or a symbol whose bytes happen to spell a status request reaches the paper unchanged.
const Command kCommands[] = {
    {{"\x10\x04", 2}, 3, Action::Answer},  // DLE EOT n: real-time status
    {{"\x1D\x72", 2}, 3, Action::Answer},  // GS r n: paper sensor, drawer
    {{"\x1B\x76", 2}, 3, Action::Answer},  // ESC v 1: paper sensor (the family without GS r)
    {{"\x10\x05", 2}, 3, Action::Drop},    // DLE ENQ n: recover or clear buffers
    {{"\x1D\x61", 2}, 3, Action::Drop},    // GS a n: automatic status back
    // DLE DC4 8 1 3 20 1 6 2 8: clear the buffers, which hold the other terminals' jobs too.
    {{"\x10\x14\x08", 3}, 10, Action::Drop},
    // GS ( H fn 48: a process ID request. The printer's reply would reach the service, whose own job IDs prove
    // what printed; a terminal's ID must never pass for one of them.
    {{"\x1D\x28\x48", 3}, 5, Action::Discard, [](std::string_view h) { return le16(h, 3); }},
    {{"\x1D\x76\x30", 3},
     8,
     Action::Data,
     [](std::string_view h) { return le16(h, 4) * le16(h, 6); }},  // GS v 0 m xL xH yL yH: raster
    {{"\x1B\x2A", 2},
     5,
     Action::Data,
     [](std::string_view h) {
       const auto m = static_cast<uint8_t>(h[2]);
       return le16(h, 3) * (m == 32 || m == 33 ? 3u : 1u);
     }},                                                                                // ESC * m nL nH: bit image
    {{"\x1D\x28", 2}, 5, Action::Data, [](std::string_view h) { return le16(h, 3); }},  // GS ( fn pL pH
    {{"\x1D\x38\x4C", 3},
     7,
     Action::Data,
     [](std::string_view h) { return le16(h, 3) + 65536u * le16(h, 5); }},              // GS 8 L p1..p4: graphics data
    {{"\x1B\x5A", 2}, 7, Action::Data, [](std::string_view h) { return le16(h, 5); }},  // ESC Z m n k dL dH
    {{"\x1D\x6B", 2},
     4,
     Action::Data,
     [](std::string_view h) {
       return static_cast<uint8_t>(h[2]) >= 65 ? size_t{static_cast<uint8_t>(h[3])} : size_t{0};
     }},  // GS k m n: a barcode of n bytes (m 65..)
};

// DLE EOT n and GS r n reply bits (fixed bits included).
constexpr uint8_t kEotFixed = 0x12;
constexpr uint8_t kEotOffline = 0x08, kEotDrawerHigh = 0x04;                     // n 1
constexpr uint8_t kEotCoverOpen = 0x04, kEotPaperStop = 0x20, kEotError = 0x40;  // n 2
constexpr uint8_t kEotPaperEnd = 0x60;                                           // n 4
constexpr uint8_t kGsrPaperEnd = 0x0C, kGsrDrawerHigh = 0x01;
constexpr uint8_t kEscvPaperSensor = 0x04;

}  // namespace

int statusReply(std::string_view request, const PrinterStatus& status) {
  if (request.size() < 3) return -1;
  const bool ready = status.link == PrinterStatus::Link::Ready;
  const bool paperOut = !ready && status.reason == TAVROPOS_E_PAPER_OUT;
  const bool coverOpen = !ready && status.reason == TAVROPOS_E_COVER_OPEN;
  const auto n = static_cast<uint8_t>(request[2]);
  switch (request[0] == kDle ? 0x100 | n : request[1] == 0x72 ? 0x200 | n : 0x300 | n) {
    case 0x101:
      return kEotFixed | kEotDrawerHigh | (ready ? 0 : kEotOffline);
    case 0x102:
      return kEotFixed | (coverOpen ? kEotCoverOpen : 0) | (paperOut ? kEotPaperStop : 0) |
             (!ready && !paperOut && !coverOpen ? kEotError : 0);
    case 0x103:
      return kEotFixed;
    case 0x104:
      return kEotFixed | (paperOut ? kEotPaperEnd : 0);
    case 0x201:
    case 0x231:
      return paperOut ? kGsrPaperEnd : 0;
    case 0x202:
    case 0x232:
      return kGsrDrawerHigh;
    case 0x300:
    case 0x301:
      return paperOut ? kEscvPaperSensor : 0;
    default:
      return -1;
  }
}

void RawStream::feed(std::string_view bytes, const PrinterStatus& status, std::string& job, std::string& replies) {
  std::string joined;
  if (!held_.empty()) {
    joined = held_ + std::string(bytes);
    held_.clear();
    bytes = joined;
  }
  size_t i = 0;
  while (i < bytes.size()) {
    if (dropping_ > 0) {
      const size_t n = std::min(dropping_, bytes.size() - i);
      dropping_ -= n;
      i += n;
      continue;
    }
    if (passing_ > 0) {
      const size_t n = std::min(passing_, bytes.size() - i);
      job.append(bytes.substr(i, n));
      passing_ -= n;
      i += n;
      continue;
    }
    const char b = bytes[i];
    if (b != kDle && b != kEsc && b != kGs) {
      // Plain bytes up to the next command's first byte go as one run.
      size_t end = i + 1;
      while (end < bytes.size() && bytes[end] != kDle && bytes[end] != kEsc && bytes[end] != kGs) ++end;
      job.append(bytes.substr(i, end - i));
      i = end;
      continue;
    }
    const std::string_view rest = bytes.substr(i);
    const Command* found = nullptr;
    bool partial = false;
    for (const Command& c : kCommands) {
      if (rest.size() < c.prefix.size()) {
        partial = partial || c.prefix.substr(0, rest.size()) == rest;
        continue;
      }
      if (rest.substr(0, c.prefix.size()) != c.prefix) continue;
      if (rest.size() < c.headerBytes) {
        partial = true;
        continue;
      }
      found = &c;
      break;
    }
    if (!found && partial) {
      held_ = std::string(rest);  // shorter than the longest header
      return;
    }
    if (!found) {
      job.push_back(b);
      ++i;
      continue;
    }
    const std::string_view header = rest.substr(0, found->headerBytes);
    if (found->action == Action::Answer) {
      // ESC v takes its parameter only as 0 or 1; any other byte after it is the next byte of the job.
      const bool escV = header[0] == kEsc;
      if (escV && static_cast<uint8_t>(header[2]) > 1) {
        if (const int r = statusReply("\x1B\x76\x01", status); r >= 0) replies.push_back(static_cast<char>(r));
        i += 2;
        continue;
      }
      if (const int r = statusReply(header, status); r >= 0) replies.push_back(static_cast<char>(r));
    } else if (found->action == Action::Data) {
      job.append(header);
      passing_ = found->length(header);
    } else if (found->action == Action::Discard) {
      dropping_ = found->length(header);
    }
    i += found->headerBytes;
  }
}

void RawStream::finish(std::string& job) {
  job += held_;
  held_.clear();
  passing_ = 0;
  dropping_ = 0;
}

}  // namespace tavroserve
