// SPDX-License-Identifier: MIT
#include "Realtime.h"

#include <algorithm>
#include <iterator>

namespace tavrosim {

// Picks real-time commands out of a byte stream and works out what the printer answers. The framer
// splits the bytes and calls this sink, which drops text, controls and data and reports recognised
// commands whose table entry is marked realtime. The caller passes each request to realtimeReply,
// or a GS a to AutomaticStatus::enable. Both build their block with automaticStatusBlock, and poll
// compares later blocks with the last one returned.
struct RealtimeScanner::Sink final : Framer::Sink {
  const Report& report;
  explicit Sink(const Report& r) : report(r) {}
  void text(const uint8_t*, size_t, uint64_t) override {}
  void control(uint8_t, uint64_t) override {}
  void command(const CommandEntry* entry, const uint8_t* head, size_t n, const Span&, uint64_t at) override {
    // The length test makes head[2] readable for every case below.
    if (!entry || !entry->realtime || n < 3) return;
    RealtimeRequest::Kind kind;
    switch (entry->id) {
      case CommandId::RealtimeStatus:
        kind = RealtimeRequest::Kind::Status;
        break;
      case CommandId::RealtimeRequest:
        kind = RealtimeRequest::Kind::Request;
        break;
      case CommandId::AutomaticStatus:
        kind = RealtimeRequest::Kind::AutomaticStatus;
        break;
      case CommandId::RealtimeFunction:
        // The drawer pulse and the status block request act on arrival.
        if (head[2] == 1 && n >= 5 && head[3] <= 1 && report)
          report(RealtimeRequest{RealtimeRequest::Kind::DrawerPulse, head[3], at, head[4]});
        if (head[2] == 7 && n >= 4 && report) report(RealtimeRequest{RealtimeRequest::Kind::StatusBlock, head[3], at});
        if (head[2] == 8 && n >= 10 && report) {
          static constexpr uint8_t kClear[] = {1, 3, 20, 1, 6, 2, 8};
          // Three head bytes plus these seven make the ten that n must cover; one differing byte
          // and nothing is reported.
          if (std::equal(std::begin(kClear), std::end(kClear), head + 3))
            report(RealtimeRequest{RealtimeRequest::Kind::ClearBuffers, 8, at, 0, 10});
        }
        // Leaves here because kind is unset on this path.
        return;
      default:
        return;
    }
    if (report) report(RealtimeRequest{kind, head[2], at});
  }
  void data(const uint8_t*, size_t) override {}
  void dataEnd(Framer::DataEnd) override {}
};

void RealtimeScanner::feed(const uint8_t* p, size_t n, const Report& report) {
  Sink sink(report);
  framer_.feed(p, n, sink);
}

void RealtimeScanner::endOfJob() {
  Sink sink(nullptr);
  framer_.endOfJob(sink);
}

std::vector<uint8_t> realtimeReply(const RealtimeRequest& r, PrinterState& state) {
  // A pulse that arrives while the printer is not ready is dropped, and either way the reply is
  // empty.
  if (r.kind == RealtimeRequest::Kind::DrawerPulse && state.ready()) state.drawerOpen = true;
  if (r.kind == RealtimeRequest::Kind::Status && r.n >= 1 && r.n <= 4) return {state.realTimeStatus(r.n)};
  if (r.kind == RealtimeRequest::Kind::StatusBlock && r.n == 1) {
    const auto block = automaticStatusBlock(state);
    return {block.begin(), block.end()};
  }
  return {};
}

std::array<uint8_t, 4> automaticStatusBlock(const PrinterState& state) {
  // Printer, error, paper sensor, reserved.
  const uint8_t printer =
      statusbit::kAutoFixed | state.printerBits() | (state.coverOpen ? statusbit::kAutoCoverOpen : 0);
  return {printer, state.errorBits(), state.paperSensorBits(), 0x00};
}

std::optional<std::array<uint8_t, 4>> AutomaticStatus::enable(uint8_t n, const PrinterState& state) {
  mask_ = n;
  if (!mask_) return std::nullopt;
  // Becomes the baseline for poll, which stays silent until the block differs from this one.
  last_ = automaticStatusBlock(state);
  return last_;
}

std::optional<std::array<uint8_t, 4>> AutomaticStatus::poll(const PrinterState& state) {
  if (!mask_) return std::nullopt;
  auto now = automaticStatusBlock(state);
  if (now == last_) return std::nullopt;
  // Recorded as sent before the caller writes it, so a block the caller discards is not offered
  // again.
  last_ = now;
  return now;
}

}  // namespace tavrosim
