/* SPDX-License-Identifier: MIT */
// Real-time commands found as the bytes arrive, before the interpreter reaches them.
//
// A printer answers DLE EOT n (and takes DLE ENQ n, GS a n and the DLE DC4 1 drawer pulse) the moment they arrive,
// however much print data is queued before them, but never inside the data of a command whose length says those bytes
// are data (a 10 04 01 inside GS ( k or raster data is data). The endpoint reader therefore runs a RealtimeScanner over
// the raw stream, in the order and chunks it reads them:
//
//   RealtimeScanner scanner;                     // one per connection (per job)
//   AutomaticStatus asb;                         // GS a state of that connection
//   on each read(buf, n):
//     scanner.feed(buf, n, [&](const RealtimeRequest& r) {
//       if (r.kind == RealtimeRequest::Kind::AutomaticStatus) {
//         if (auto block = asb.enable(r.n, state)) write(*block);       // 4 bytes, at once
//       } else {
//         write(realtimeReply(r, state));                              // DLE EOT: 1 byte; DLE ENQ: none
//       }
//     });
//     queue buf to the interpreter (built with PrinterSettings::realtimeAnsweredByReader = true,
//     so it does not answer these a second time; everything else, GS r, ESC v, GS I, stays in order).
//   whenever the printer state may have changed (window controls, a drawer pulse, paper out), and
//   after each read: if (auto block = asb.poll(state)) write(*block);
//   when the connection ends: scanner.endOfJob(); asb = {};
//
// The scanner follows the same command table and framing as the interpreter (Framer), so both agree
// byte for byte on what is data; any chunking gives the same requests. Its memory is constant.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Framer.h"
#include "PrinterState.h"

namespace tavrosim {

struct RealtimeRequest {
  // ClearBuffers: DLE DC4 8 1 3 20 1 6 2 8.
  enum class Kind : uint8_t { Status, Request, AutomaticStatus, DrawerPulse, StatusBlock, ClearBuffers };
  Kind kind;
  // DLE EOT n, DLE ENQ n, GS a n; DLE DC4 1 m t: m, the drawer pin (0 pin 2, 1 pin 5); DLE DC4 7 m: m
  uint8_t n;
  uint64_t offset;     // of the command's first byte, counted from the start of the job
  uint8_t time = 0;    // DLE DC4 1 m t: t, the pulse in 100 ms
  uint8_t length = 3;  // the command's bytes
  uint64_t end() const { return offset + length; }
};

class RealtimeScanner {
 public:
  using Report = std::function<void(const RealtimeRequest&)>;
  void feed(const uint8_t* p, size_t n, const Report& report);
  void endOfJob();

 private:
  struct Sink;
  Framer framer_;
};

// The printer's answer to a real-time request, and what it does at once: DLE EOT n 1..4 one status byte;
// an unknown n, DLE ENQ and GS a nothing (GS a is answered by AutomaticStatus); DLE DC4 1 opens the
// drawer (when the printer is ready) and answers nothing; DLE DC4 7 1 the 4-byte automatic status block.
std::vector<uint8_t> realtimeReply(const RealtimeRequest& r, PrinterState& state);

// The 4-byte automatic status block (printer, error, paper sensor, reserved), as sent after GS a.
std::array<uint8_t, 4> automaticStatusBlock(const PrinterState& state);

// Automatic status back for one connection: which changes the host asked for (GS a n bits) and the
// block last sent, so a block is sent only when the state has changed.
class AutomaticStatus {
 public:
  // GS a n: n ≠ 0 enables (the block goes out at once), 0 disables.
  std::optional<std::array<uint8_t, 4>> enable(uint8_t n, const PrinterState& state);
  // The block to send when enabled and the state has changed since the last one sent.
  std::optional<std::array<uint8_t, 4>> poll(const PrinterState& state);
  bool enabled() const { return mask_ != 0; }

 private:
  uint8_t mask_ = 0;
  std::array<uint8_t, 4> last_{};
};

}  // namespace tavrosim
