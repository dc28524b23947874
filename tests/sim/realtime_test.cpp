// SPDX-License-Identifier: MIT
// The endpoint readers' real-time scanner: requests found where the interpreter would find them,
// never inside a command's data, in any chunking; the replies and the automatic status block.
#include "core/Realtime.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/Bytes.h"

using namespace tavrosim;
using tavrotest::B;

namespace {

// "kind:n@offset" for each request, as found with the stream cut into pieces of `chunk` bytes (0: one piece).
std::string scan(const std::string& bytes, size_t chunk = 0) {
  RealtimeScanner scanner;
  std::string out;
  auto report = [&](const RealtimeRequest& r) {
    static constexpr const char* kKinds[] = {"EOT", "ENQ", "ASB", "PULSE", "BLOCK", "CLEAR"};
    out += std::string(kKinds[static_cast<int>(r.kind)]) + ":" + std::to_string(r.n) + "@" + std::to_string(r.offset) +
           " ";
  };
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (chunk == 0) chunk = bytes.size() ? bytes.size() : 1;
  for (size_t i = 0; i < bytes.size(); i += chunk) scanner.feed(p + i, std::min(chunk, bytes.size() - i), report);
  return out;
}

struct ScanCase {
  const char* name;
  std::string bytes;
  const char* requests;
};

}  // namespace

TEST(Realtime, FindsRequestsOnlyOutsideCommandData) {
  const std::string eot1 = B({0x10, 4, 1});
  const ScanCase cases[] = {
      {"bare requests", eot1 + B({0x10, 4, 4, 0x10, 5, 2, 0x1D, 'a', 0xFF}), "EOT:1@0 EOT:4@3 ENQ:2@6 ASB:255@9 "},
      {"between text lines", "abc\n" + eot1 + "def\n", "EOT:1@4 "},
      {"inside GS ( k data", B({0x1D, '(', 'k', 6, 0, 0x31, 0x50, 0x30, 0x10, 4, 1}) + eot1, "EOT:1@11 "},
      {"inside raster data", B({0x1D, 'v', '0', 0, 1, 0, 3, 0, 0x10, 4, 1}) + eot1, "EOT:1@11 "},
      {"inside a column band", B({0x1B, '*', 33, 1, 0, 0x10, 4, 1}) + eot1, "EOT:1@8 "},
      {"inside GS ( L data", B({0x1D, '(', 'L', 5, 0, 0x30, 0x70, 0x10, 4, 1}) + eot1, "EOT:1@10 "},
      {"inside GS 8 L data", B({0x1D, '8', 'L', 3, 0, 0, 0, 0x10, 4, 1}) + eot1, "EOT:1@10 "},
      {"inside ESC Z data", B({0x1B, 'Z', 0, 'L', 3, 3, 0, 0x10, 4, 1}) + eot1, "EOT:1@10 "},
      {"inside GS k function B data", B({0x1D, 'k', 73, 3, 0x10, 4, 1}) + eot1, "EOT:1@7 "},
      {"as a parameter byte", B({0x1B, '3', 0x10, 4, 1}), ""},
      // Function-A data holds only 20-7E: a DLE ends it, and is then a command of its own.
      {"ending function A data", B({0x1D, 'k', 2, '1', '2', 0x10, 4, 1}), "EOT:1@5 "},
      {"after an unknown command", B({0x1B, 0x99, 0x10, 4, 2}), "EOT:2@2 "},
      {"after ESC v and its parameter", B({0x1B, 'v', 1, 0x10, 4, 3}), "EOT:3@3 "},
      // DLE DC4 1 m t, the drawer pulse, fn 7 1, the status block, and fn 8 1 3 20 1 6 2 8, the clearing of the
      // buffers, act on arrival; every function is read by its length (fn 7: 4 bytes, fn 3: 8, fn 8: 10), so no
      // request is found inside one.
      {"drawer pulse", B({0x10, 0x14, 1, 1, 3}) + "x" + eot1, "PULSE:1@0 EOT:1@6 "},
      {"pulse inside GS ( k data", B({0x1D, '(', 'k', 8, 0, 0x31, 0x50, 0x30, 0x10, 0x14, 1, 0, 1}) + eot1,
       "EOT:1@13 "},
      {"other DLE DC4 functions",
       B({0x10, 0x14, 7, 1, 0x10, 0x14, 3, 0x10, 4, 1, 1, 1, 0x10, 0x14, 8, 1, 3, 0x14, 1, 6, 2, 8}) + eot1,
       "BLOCK:1@0 CLEAR:8@12 EOT:1@22 "},
      {"DLE DC4 8 with other bytes", B({0x10, 0x14, 8, 1, 3, 0x14, 1, 6, 2, 7}) + eot1, "EOT:1@10 "},
  };
  for (const auto& c : cases) {
    const std::string whole = scan(c.bytes);
    EXPECT_EQ(whole, c.requests) << c.name;
    for (size_t chunk : {1, 2, 3, 5})  // split anywhere, even inside the request itself
      EXPECT_EQ(scan(c.bytes, chunk), whole) << c.name << " in pieces of " << chunk;
  }
}

TEST(Realtime, KeepsItsPlaceThroughLongDataInRandomChunks) {
  // A 60000-byte raster full of 10 04 01 patterns, then a request: only the last one counts.
  std::string raster(60000, '\0');
  for (size_t i = 0; i + 3 <= raster.size(); i += 3) raster.replace(i, 3, B({0x10, 4, 1}));
  const std::string bytes = B({0x1D, 'v', '0', 0, 0x60, 0xEA, 1, 0}) + raster + B({0x10, 4, 2});
  RealtimeScanner scanner;
  std::vector<RealtimeRequest> got;
  std::mt19937 rng(3);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - i, rng() % 5000 + 1);
    scanner.feed(p + i, n, [&](const RealtimeRequest& r) { got.push_back(r); });
    i += n;
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].n, 2);
  EXPECT_EQ(got[0].offset, bytes.size() - 3);
  // A new job starts outside any command, whatever the last one left open.
  scanner.feed(p, 8, nullptr);
  scanner.endOfJob();
  int found = 0;
  scanner.feed(reinterpret_cast<const uint8_t*>("\x10\x04\x01"), 3, [&](const RealtimeRequest&) { ++found; });
  EXPECT_EQ(found, 1);
}

struct ReplyCase {
  const char* name;
  void (*set)(PrinterState&);
  uint8_t eot1, eot2, eot3, eot4;
  std::array<uint8_t, 4> block;
};

TEST(Realtime, RepliesAndTheAutomaticStatusBlockFollowTheState) {
  const ReplyCase cases[] = {
      {"online", [](PrinterState&) {}, 0x16, 0x12, 0x12, 0x12, {0x14, 0, 0, 0}},
      {"offline", [](PrinterState& s) { s.offline = true; }, 0x1E, 0x52, 0x12, 0x12, {0x1C, 0x40, 0, 0}},
      {"cover open", [](PrinterState& s) { s.coverOpen = true; }, 0x1E, 0x16, 0x12, 0x12, {0x3C, 0, 0, 0}},
      {"offline, cover open",
       [](PrinterState& s) { s.offline = s.coverOpen = true; },
       0x1E,
       0x16,
       0x12,
       0x12,
       {0x3C, 0, 0, 0}},
      {"paper near end", [](PrinterState& s) { s.paperNearEnd = true; }, 0x16, 0x12, 0x12, 0x1E, {0x14, 0, 3, 0}},
      {"paper out", [](PrinterState& s) { s.paperOut = true; }, 0x1E, 0x32, 0x12, 0x7E, {0x1C, 0, 0x0F, 0}},
      {"drawer open", [](PrinterState& s) { s.drawerOpen = true; }, 0x12, 0x12, 0x12, 0x12, {0x10, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    PrinterState state;
    c.set(state);
    auto eot = [&](uint8_t n) { return realtimeReply({RealtimeRequest::Kind::Status, n, 0}, state); };
    EXPECT_EQ(eot(1), std::vector<uint8_t>{c.eot1}) << c.name;
    EXPECT_EQ(eot(2), std::vector<uint8_t>{c.eot2}) << c.name;
    EXPECT_EQ(eot(3), std::vector<uint8_t>{c.eot3}) << c.name;
    EXPECT_EQ(eot(4), std::vector<uint8_t>{c.eot4}) << c.name;
    EXPECT_TRUE(eot(5).empty()) << c.name;
    EXPECT_EQ(automaticStatusBlock(state), c.block) << c.name;
    // Every block is recognisable as one: bits 0, 1, 7 of the first byte clear, bit 4 set; bits 4, 7 of the rest clear.
    EXPECT_EQ(c.block[0] & 0x93, 0x10) << c.name;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(c.block[i] & 0x90, 0) << c.name;
  }
  PrinterState state;
  EXPECT_TRUE(realtimeReply({RealtimeRequest::Kind::Request, 1, 0}, state).empty());
  // The real-time drawer pulse answers nothing and opens the drawer, unless the printer is not ready.
  EXPECT_TRUE(realtimeReply({RealtimeRequest::Kind::DrawerPulse, 0, 0, 1}, state).empty());
  EXPECT_TRUE(state.drawerOpen);
  // DLE DC4 7 1 answers the automatic status block (drawer open now: pin 3 low), other m nothing.
  EXPECT_EQ(realtimeReply({RealtimeRequest::Kind::StatusBlock, 1, 0}, state), (std::vector<uint8_t>{0x10, 0, 0, 0}));
  EXPECT_TRUE(realtimeReply({RealtimeRequest::Kind::StatusBlock, 2, 0}, state).empty());
  PrinterState off;
  off.offline = true;
  realtimeReply({RealtimeRequest::Kind::DrawerPulse, 0, 0, 1}, off);
  EXPECT_FALSE(off.drawerOpen);
}

TEST(Realtime, AutomaticStatusIsSentOnEnableAndOnEachChange) {
  PrinterState state;
  AutomaticStatus asb;
  EXPECT_FALSE(asb.poll(state));  // not enabled: nothing
  EXPECT_FALSE(asb.enable(0, state));
  auto first = asb.enable(0xFF, state);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, automaticStatusBlock(state));
  EXPECT_FALSE(asb.poll(state));  // unchanged
  state.paperOut = true;
  auto changed = asb.poll(state);
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)[2], 0x0F);
  EXPECT_FALSE(asb.poll(state));
  asb.enable(0, state);
  state.paperOut = false;
  EXPECT_FALSE(asb.poll(state));
}
