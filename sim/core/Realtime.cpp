// SPDX-License-Identifier: MIT
#include "Realtime.h"

namespace tavrosim {

struct RealtimeScanner::Sink final : Framer::Sink {
  const Report& report;
  explicit Sink(const Report& r) : report(r) {}
  void text(const uint8_t*, size_t, uint64_t) override {}
  void control(uint8_t, uint64_t) override {}
  void command(const CommandEntry* entry, const uint8_t* head, size_t n, const Span&, uint64_t at) override {
    if (!entry || !entry->realtime || n < 3) return;
    RealtimeRequest::Kind kind = RealtimeRequest::Kind::Status;
    if (head[0] == DLE && head[1] == ENQ) kind = RealtimeRequest::Kind::Request;
    if (head[0] == GS) kind = RealtimeRequest::Kind::AutomaticStatus;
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

std::vector<uint8_t> realtimeReply(const RealtimeRequest& r, const PrinterState& state) {
  if (r.kind == RealtimeRequest::Kind::Status && r.n >= 1 && r.n <= 4) return {state.realTimeStatus(r.n)};
  return {};
}

std::array<uint8_t, 4> automaticStatusBlock(const PrinterState& state) {
  // First byte: bit 4 fixed; bit 2 drawer connector pin 3 high, bit 3 offline, bit 5 cover open.
  uint8_t printer = 0x10;
  if (!state.drawerOpen) printer |= 0x04;
  if (!state.ready()) printer |= 0x08;
  if (state.coverOpen) printer |= 0x20;
  // Second byte: errors; the plain offline state reports bit 6, as DLE EOT 2 does. Third: paper near
  // end 03, paper end 0C. Fourth: reserved.
  const uint8_t error = state.offline && !state.coverOpen && !state.paperOut ? 0x40 : 0x00;
  uint8_t paper = 0;
  if (state.paperNearEnd || state.paperOut) paper |= 0x03;
  if (state.paperOut) paper |= 0x0C;
  return {printer, error, paper, 0x00};
}

std::optional<std::array<uint8_t, 4>> AutomaticStatus::enable(uint8_t n, const PrinterState& state) {
  mask_ = n;
  if (!mask_) return std::nullopt;
  last_ = automaticStatusBlock(state);
  return last_;
}

std::optional<std::array<uint8_t, 4>> AutomaticStatus::poll(const PrinterState& state) {
  if (!mask_) return std::nullopt;
  auto now = automaticStatusBlock(state);
  if (now == last_) return std::nullopt;
  last_ = now;
  return now;
}

}  // namespace tavrosim
