// SPDX-License-Identifier: MIT
#include "RawStream.h"

#include <algorithm>
#include <cstdint>

#include "TavroPos.h"

namespace tavroserve {

namespace {

enum class Action {
  Answer,   // a status request: answered here, not forwarded
  Drop,     // a real-time or status-back command that belongs to whoever owns the printer: neither sent nor answered
  Pass,     // a command with parameters, passed whole so that no parameter byte is read as a command's start
  Data,     // a command with a block of data, passed whole without looking inside it
  Discard,  // a command with a block of data that belongs to whoever owns the printer: dropped with its data
};

// How many data bytes follow a header, read from the header; kToNul for data that a NUL ends, kTabStops for
// ESC D's: up to 32 rising values, ended by a NUL or by a value not above the one before (that byte is not its).
using DataLength = size_t (*)(std::string_view header);
constexpr size_t kToNul = SIZE_MAX, kTabStops = SIZE_MAX - 1;
constexpr size_t kMostTabStops = 32;
// Commands made of blocks, each with a small header of its own: how many blocks the header announces, and the
// data bytes of one block given the command's header and the block's.
using BlockCount = size_t (*)(std::string_view header);
using BlockLength = size_t (*)(std::string_view header, std::string_view block);

struct Command {
  std::string_view prefix;
  size_t headerBytes;
  Action action;
  DataLength length = nullptr;
  BlockCount blocks = nullptr;
  size_t blockHeaderBytes = 0;
  BlockLength blockLength = nullptr;
};

size_t u8(std::string_view h, size_t at) { return static_cast<uint8_t>(h[at]); }

size_t le16(std::string_view h, size_t at) {
  return static_cast<uint8_t>(h[at]) + 256u * static_cast<uint8_t>(h[at + 1]);
}

constexpr char kDle = 0x10, kEsc = 0x1B, kFs = 0x1C, kGs = 0x1D;

bool commandStart(char b) { return b == kDle || b == kEsc || b == kFs || b == kGs; }

// The commands a raw port looks at; everything else passes as it is. The data commands are here so that a picture
// or a symbol whose bytes happen to spell a status request reaches the paper unchanged; the commands with
// parameters so that a parameter byte (ESC J 29 is ESC J GS) never starts one.
const Command kCommands[] = {
    {{"\x10\x04", 2}, 3, Action::Answer},  // DLE EOT n: real-time status
    {{"\x1D\x72", 2}, 3, Action::Answer},  // GS r n: paper sensor, drawer
    {{"\x1B\x76", 2}, 2, Action::Answer},  // ESC v [0/1]: paper sensor (the family without GS r)
    {{"\x10\x05", 2}, 3, Action::Drop},    // DLE ENQ n: recover or clear buffers
    {{"\x1D\x61", 2}, 3, Action::Drop},    // GS a n: automatic status back
    // DLE DC4 8 1 3 20 1 6 2 8: clear the buffers, which hold the other terminals' jobs too.
    {{"\x10\x14\x08", 3}, 10, Action::Drop},
    {{"\x10\x14\x01", 3}, 5, Action::Pass},  // DLE DC4 1 m t: drawer pulse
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
    {{"\x1B\x28", 2}, 5, Action::Data, [](std::string_view h) { return le16(h, 3); }},  // ESC ( fn pL pH
    {{"\x1C\x28", 2}, 5, Action::Data, [](std::string_view h) { return le16(h, 3); }},  // FS ( fn pL pH
    {{"\x1D\x38\x4C", 3},
     7,
     Action::Data,
     [](std::string_view h) { return le16(h, 3) + 65536u * le16(h, 5); }},              // GS 8 L p1..p4: graphics data
    {{"\x1B\x5A", 2}, 7, Action::Data, [](std::string_view h) { return le16(h, 5); }},  // ESC Z m n k dL dH
    {{"\x1D\x6B", 2},
     4,
     Action::Data,
     [](std::string_view h) {
       // m 65..: n, then n bytes; m 0..6: the data until NUL, its first byte in the header
       return u8(h, 2) >= 65 ? u8(h, 3) : u8(h, 2) <= 6 && u8(h, 3) != 0 ? kToNul : size_t{0};
     }},
    {{"\x1D\x2A", 2}, 4, Action::Data, [](std::string_view h) { return u8(h, 2) * u8(h, 3) * 8; }},  // GS * x y
    {{"\x1D\x51\x30", 3},
     8,
     Action::Data,
     [](std::string_view h) { return le16(h, 4) * ((le16(h, 6) + 7) / 8); }},        // GS Q 0 m xL xH yL yH: columns
    {{"\x1B\x44", 2}, 2, Action::Data, [](std::string_view) { return kTabStops; }},  // ESC D n1..nk NUL: tab stops
    {{"\x1D\x56", 2},
     3,
     Action::Data,
     [](std::string_view h) {
       const size_t m = u8(h, 2);  // GS V m [n]: the feeding cuts take n
       return m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104 ? size_t{1} : size_t{0};
     }},
    // FS q n [xL xH yL yH d1..dk]1..n: NV bit images, k = x · y · 8
    {{"\x1C\x71", 2},
     3,
     Action::Data,
     [](std::string_view) { return size_t{0}; },
     [](std::string_view h) { return u8(h, 2); },
     4,
     [](std::string_view, std::string_view b) { return le16(b, 0) * le16(b, 2) * 8; }},
    // ESC & y c1 c2 [x d1..d(y·x)]c1..c2: user-defined characters
    {{"\x1B\x26", 2},
     5,
     Action::Data,
     [](std::string_view) { return size_t{0}; },
     [](std::string_view h) { return u8(h, 4) >= u8(h, 3) ? u8(h, 4) - u8(h, 3) + 1 : size_t{0}; },
     1,
     [](std::string_view h, std::string_view b) { return u8(h, 2) * u8(b, 0); }},
    // Parameters only.
    {{"\x1B\x21", 2}, 3, Action::Pass},   // ESC ! n
    {{"\x1B\x20", 2}, 3, Action::Pass},   // ESC SP n
    {{"\x1B\x24", 2}, 4, Action::Pass},   // ESC $ nL nH
    {{"\x1B\x25", 2}, 3, Action::Pass},   // ESC % n
    {{"\x1B\x2D", 2}, 3, Action::Pass},   // ESC - n
    {{"\x1B\x33", 2}, 3, Action::Pass},   // ESC 3 n
    {{"\x1B\x3D", 2}, 3, Action::Pass},   // ESC = n
    {{"\x1B\x3F", 2}, 3, Action::Pass},   // ESC ? n
    {{"\x1B\x42", 2}, 4, Action::Pass},   // ESC B n t
    {{"\x1B\x45", 2}, 3, Action::Pass},   // ESC E n
    {{"\x1B\x47", 2}, 3, Action::Pass},   // ESC G n
    {{"\x1B\x4A", 2}, 3, Action::Pass},   // ESC J n
    {{"\x1B\x4D", 2}, 3, Action::Pass},   // ESC M n
    {{"\x1B\x52", 2}, 3, Action::Pass},   // ESC R n
    {{"\x1B\x54", 2}, 3, Action::Pass},   // ESC T n
    {{"\x1B\x55", 2}, 3, Action::Pass},   // ESC U n
    {{"\x1B\x56", 2}, 3, Action::Pass},   // ESC V n
    {{"\x1B\x57", 2}, 10, Action::Pass},  // ESC W xL xH yL yH dxL dxH dyL dyH
    {{"\x1B\x5C", 2}, 4, Action::Pass},   // ESC \ nL nH
    {{"\x1B\x61", 2}, 3, Action::Pass},   // ESC a n
    {{"\x1B\x63", 2}, 4, Action::Pass},   // ESC c x n
    {{"\x1B\x64", 2}, 3, Action::Pass},   // ESC d n
    {{"\x1B\x65", 2}, 3, Action::Pass},   // ESC e n
    {{"\x1B\x70", 2}, 5, Action::Pass},   // ESC p m t1 t2
    {{"\x1B\x72", 2}, 3, Action::Pass},   // ESC r n
    {{"\x1B\x74", 2}, 3, Action::Pass},   // ESC t n
    {{"\x1B\x7B", 2}, 3, Action::Pass},   // ESC { n
    {{"\x1C\x21", 2}, 3, Action::Pass},   // FS ! n
    {{"\x1C\x2D", 2}, 3, Action::Pass},   // FS - n
    {{"\x1C\x43", 2}, 3, Action::Pass},   // FS C n
    {{"\x1C\x53", 2}, 4, Action::Pass},   // FS S n1 n2
    {{"\x1C\x57", 2}, 3, Action::Pass},   // FS W n
    {{"\x1C\x70", 2}, 4, Action::Pass},   // FS p n m
    {{"\x1D\x21", 2}, 3, Action::Pass},   // GS ! n
    {{"\x1D\x24", 2}, 4, Action::Pass},   // GS $ nL nH
    {{"\x1D\x2F", 2}, 3, Action::Pass},   // GS / m
    {{"\x1D\x42", 2}, 3, Action::Pass},   // GS B n
    {{"\x1D\x45", 2}, 3, Action::Pass},   // GS E n
    {{"\x1D\x48", 2}, 3, Action::Pass},   // GS H n
    {{"\x1D\x49", 2}, 3, Action::Pass},   // GS I n
    {{"\x1D\x4C", 2}, 4, Action::Pass},   // GS L nL nH
    {{"\x1D\x50", 2}, 4, Action::Pass},   // GS P x y
    {{"\x1D\x57", 2}, 4, Action::Pass},   // GS W nL nH
    {{"\x1D\x5A", 2}, 3, Action::Pass},   // GS Z n
    {{"\x1D\x5C", 2}, 4, Action::Pass},   // GS \ nL nH
    {{"\x1D\x5E", 2}, 5, Action::Pass},   // GS ^ r t m
    {{"\x1D\x62", 2}, 3, Action::Pass},   // GS b n
    {{"\x1D\x66", 2}, 3, Action::Pass},   // GS f n
    {{"\x1D\x68", 2}, 3, Action::Pass},   // GS h n
    {{"\x1D\x77", 2}, 3, Action::Pass},   // GS w n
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
    if (toNul_) {
      const size_t nul = bytes.find('\0', i);
      const size_t end = nul == std::string_view::npos ? bytes.size() : nul + 1;
      job.append(bytes.substr(i, end - i));
      toNul_ = nul == std::string_view::npos;
      i = end;
      continue;
    }
    if (tabs_ > 0) {
      const auto value = static_cast<uint8_t>(bytes[i]);
      if (value != 0 && value <= tabLast_) {
        tabs_ = 0;  // the stops end, and this byte is the job's next
        continue;
      }
      job.push_back(bytes[i]);
      ++i;
      tabLast_ = value;
      tabs_ = value == 0 ? 0 : tabs_ - 1;
      continue;
    }
    if (passing_ > 0) {
      const size_t n = std::min(passing_, bytes.size() - i);
      job.append(bytes.substr(i, n));
      passing_ -= n;
      i += n;
      continue;
    }
    if (blocks_ > 0) {
      const Command& c = kCommands[blockCommand_];
      if (bytes.size() - i < c.blockHeaderBytes) {
        held_ = std::string(bytes.substr(i));
        return;
      }
      const std::string_view block = bytes.substr(i, c.blockHeaderBytes);
      job.append(block);
      passing_ = c.blockLength(header_, block);
      --blocks_;
      i += c.blockHeaderBytes;
      continue;
    }
    const char b = bytes[i];
    if (escV_) {
      escV_ = false;
      if (b == 0 || b == 1) {
        ++i;
        continue;
      }
    }
    if (!commandStart(b)) {
      // Plain bytes up to the next command's first byte go as one run.
      size_t end = i + 1;
      while (end < bytes.size() && !commandStart(bytes[end])) ++end;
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
      // ESC v is answered as it comes; a 0 or 1 after it is its parameter, any other byte the job's next.
      const bool escV = header[0] == kEsc;
      if (const int r = statusReply(escV ? std::string_view("\x1B\x76\x01", 3) : header, status); r >= 0)
        replies.push_back(static_cast<char>(r));
      escV_ = escV;
    } else if (found->action == Action::Pass) {
      job.append(header);
    } else if (found->action == Action::Data) {
      commandAt_ = job.size();
      job.append(header);
      const size_t length = found->length(header);
      toNul_ = length == kToNul;
      tabs_ = length == kTabStops ? kMostTabStops : 0;
      tabLast_ = 0;
      passing_ = toNul_ || tabs_ ? 0 : length;
      if (found->blocks) {
        blocks_ = found->blocks(header);
        header_ = std::string(header);
        blockCommand_ = static_cast<size_t>(found - kCommands);
      }
    } else if (found->action == Action::Discard) {
      dropping_ = found->length(header);
    }
    i += found->headerBytes;
  }
}

void RawStream::finish(std::string& job) {
  if (passing_ > 0 || toNul_ || tabs_ > 0 || blocks_ > 0) job.resize(std::min(commandAt_, job.size()));
  held_.clear();
  passing_ = 0;
  toNul_ = false;
  tabs_ = 0;
  dropping_ = 0;
  blocks_ = 0;
  escV_ = false;
}

}  // namespace tavroserve
