// SPDX-License-Identifier: MIT
// TavroPos_ReadState against the virtual printer in each of its states, over TCP and its pseudo-terminal, and
// against scripted peers: replies whose fixed bits are wrong, a late reply, devices that cannot answer.
// Addresses 127.0.95.x.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "TavroPos.h"
#include "capture_files.h"
#include "last_error.h"
#include "support/SimProcess.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;
constexpr int32_t U = TAVROPOS_STATE_UNKNOWN;

struct Expected {
  int32_t offline, coverOpen, paperOut, paperNearEnd, drawerOpen;
  int32_t replies[4];
};

struct StateCase {
  const char* state;  // PUT /api/state
  int32_t family;
  Expected expected;
};

// Each row sets every condition, so no row depends on the one before.
const StateCase kStateCases[] = {
    {R"({"paper":"ok","cover":"closed","drawer":"closed","offline":false})",
     0,
     {0, 0, 0, 0, 0, {0x16, 0x12, 0x12, 0x12}}},
    {R"({"paper":"near-end","cover":"closed","drawer":"closed","offline":false})",
     0,
     {0, 0, 0, 1, 0, {0x16, 0x12, 0x12, 0x1E}}},
    {R"({"paper":"out","cover":"closed","drawer":"closed","offline":false})",
     1,
     {1, 0, 1, 1, 0, {0x1E, 0x32, 0x12, 0x7E}}},
    {R"({"paper":"ok","cover":"open","drawer":"closed","offline":false})",
     3,
     {1, 1, 0, 0, 0, {0x1E, 0x16, 0x12, 0x12}}},
    {R"({"paper":"ok","cover":"closed","drawer":"open","offline":false})",
     0,
     {0, 0, 0, 0, 1, {0x12, 0x12, 0x12, 0x12}}},
    {R"({"paper":"ok","cover":"closed","drawer":"closed","offline":true})",
     0,
     {1, 0, 0, 0, 0, {0x1E, 0x52, 0x12, 0x12}}},
    {R"({"paper":"near-end","cover":"open","drawer":"open","offline":false})",
     0,
     {1, 1, 0, 1, 1, {0x1A, 0x16, 0x12, 0x1E}}},
    // Family 2 asks ESC v 1 and GS r 2: paper out and the drawer, the rest unknown.
    {R"({"paper":"ok","cover":"closed","drawer":"closed","offline":false})", 2, {U, U, 0, U, 0, {0x00, 0x01, -1, -1}}},
    {R"({"paper":"out","cover":"open","drawer":"open","offline":false})", 2, {U, U, 1, U, 1, {0x04, 0x00, -1, -1}}},
};

TavroPos_State blank() {
  TavroPos_State s{};
  s.size = sizeof s;
  return s;
}

void expectState(const TavroPos_State& s, const Expected& e) {
  EXPECT_EQ(s.size, static_cast<int32_t>(sizeof s));
  EXPECT_EQ(s.offline, e.offline);
  EXPECT_EQ(s.coverOpen, e.coverOpen);
  EXPECT_EQ(s.paperOut, e.paperOut);
  EXPECT_EQ(s.paperNearEnd, e.paperNearEnd);
  EXPECT_EQ(s.drawerOpen, e.drawerOpen);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.replies[i], e.replies[i]) << "replies[" << i << "]";
}

// The whole table over one link of one running virtual printer.
void readEveryState(tavrotest::SimProcess& sim, httplib::Client& api, const std::string& target) {
  for (const StateCase& c : kStateCases) {
    SCOPED_TRACE(std::string(c.state) + " family " + std::to_string(c.family));
    auto put = api.Put("/api/state", c.state, "application/json");
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;
    TavroPos_Printer* p = TavroPos_Open(target.c_str(), c.family);
    ASSERT_NE(p, nullptr) << sim.log();
    TavroPos_State s = blank();
    std::string words;
    EXPECT_EQ(TavroPos_ReadState(p, &s), 1);
    EXPECT_EQ(lastError(&words), TAVROPOS_OK) << words;
    expectState(s, c.expected);
    // A second reading on the same link reads the same: nothing of the first is left over.
    TavroPos_State again = blank();
    EXPECT_EQ(TavroPos_ReadState(p, &again), 1);
    expectState(again, c.expected);
    EXPECT_EQ(TavroPos_Close(p), 1);
  }
}

TEST(ReadState, EveryStateOfTheVirtualPrinterOverTcpAndSerial) {
  tavrotest::SimProcess sim({"--listen", "127.0.95.1:9100"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  httplib::Client api("127.0.95.1", 9180);
  {
    SCOPED_TRACE("tcp");
    readEveryState(sim, api, "127.0.95.1");
  }
  {
    SCOPED_TRACE("serial");
    readEveryState(sim, api, sim.serialLink());
  }
}

// A peer that answers DLE EOT 1 as told; the rest of the reading as a ready printer.
struct ScriptedPeer {
  tavrotest::Listener printer{"127.0.95.2"};
  TavroPos_Printer* p = nullptr;
  explicit ScriptedPeer(int32_t family) {
    p = TavroPos_Open("127.0.95.2", family);
    if (!printer.accept()) p = nullptr;
  }
  ~ScriptedPeer() {
    if (p) TavroPos_Close(p);
  }
};

// Replies whose fixed bits say they answer no DLE EOT request (bit 1 or 4 clear, bit 0 or 7 set), and in-order
// replies outside the bytes the family sends, are refused: nothing is taken from them, the struct stays unknown.
TEST(ReadState, ReplyWithWrongFixedBitsIsRefused) {
  struct Case {
    int32_t family;
    uint8_t reply;
    const char* words;
  };
  const Case cases[] = {
      {0, 0x06, "reply byte 06 answers no request that was asked; nothing is taken from it"},  // bit 4 clear
      {0, 0x14, "reply byte 14 decodes to nothing"},                                           // bit 1 clear
      {0, 0x17, "reply byte 17 decodes to nothing"},                                           // bit 0 set
      {0, 0x96, "reply byte 96 decodes to nothing"},                                           // bit 7 set
      {2, 0x12, "reply byte 12 answers no request that was asked; nothing is taken from it"},  // real-time bits
      {2, 0x01, "reply byte 01 decodes to nothing"},  // in order, but no ESC v 1 reply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tavrotest::hex({c.reply}));
    ScriptedPeer peer(c.family);
    ASSERT_NE(peer.p, nullptr);
    std::thread answer([&] {
      if (peer.printer.read(3).size() == 3) peer.printer.write({c.reply});
    });
    TavroPos_State s = blank();
    EXPECT_EQ(TavroPos_ReadState(peer.p, &s), 0);
    answer.join();
    std::string words;
    EXPECT_EQ(lastError(&words), TAVROPOS_E_BAD_REPLY);
    EXPECT_EQ(words, c.words);
    expectState(s, {U, U, U, U, U, {-1, -1, -1, -1}});
    EXPECT_TRUE(peer.printer.drain().empty()) << "a request after the refused reply";
  }
}

// A reply that comes after its request gave up is that request's, never the next reading's: the late "offline"
// is counted off and the next reading reads its own "online".
TEST(ReadState, LateReplyIsNeverTakenForTheNextReading) {
  ScriptedPeer peer(0);
  ASSERT_NE(peer.p, nullptr);
  TavroPos_State s = blank();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TavroPos_ReadState(peer.p, &s), 0);
  const int64_t took = tavrotest::millisecondsSince(start);
  EXPECT_GE(took, 2000);
  EXPECT_LT(took, 2300) << "the reading stops at the first request without a reply";
  EXPECT_EQ(lastError(), TAVROPOS_E_NO_REPLY);
  EXPECT_EQ(peer.printer.read(3), (Bytes{0x10, 0x04, 0x01}));
  EXPECT_TRUE(peer.printer.drain().empty());
  peer.printer.write({0x1E});  // the late reply: offline
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::thread answer([&] {
    for (const uint8_t reply : {0x16, 0x12, 0x12, 0x12}) {
      const Bytes request = peer.printer.read(3);
      if (request.size() != 3 || request[0] != 0x10 || request[1] != 0x04) return;
      peer.printer.write({reply});
    }
  });
  EXPECT_EQ(TavroPos_ReadState(peer.p, &s), 1);
  answer.join();
  expectState(s, {0, 0, 0, 0, 0, {0x16, 0x12, 0x12, 0x12}});
}

// Refusals before anything is sent, and devices that cannot answer, each with its reason.
TEST(ReadState, RefusalsAndDevicesThatCannotAnswer) {
  {
    ScriptedPeer peer(0);
    ASSERT_NE(peer.p, nullptr);
    TavroPos_State small = blank();
    small.size = 36;
    std::string words;
    EXPECT_EQ(TavroPos_ReadState(peer.p, &small), 0);
    EXPECT_EQ(lastError(&words), TAVROPOS_E_ARGUMENT);
    EXPECT_EQ(words, "refused: state->size 36 is outside 40..2147483647");
    EXPECT_EQ(TavroPos_ReadState(peer.p, nullptr), 0);
    EXPECT_EQ(lastError(&words), TAVROPOS_E_ARGUMENT);
    EXPECT_EQ(words, "refused: state is missing");
    EXPECT_TRUE(peer.printer.drain().empty()) << "a refused call sent bytes";
  }
  {
    ScriptedPeer peer(7);
    ASSERT_NE(peer.p, nullptr);
    TavroPos_State s = blank();
    EXPECT_EQ(TavroPos_ReadState(peer.p, &s), 0);
    EXPECT_EQ(lastError(), TAVROPOS_E_NO_STATUS_REQUEST);
    EXPECT_TRUE(peer.printer.drain().empty());
  }
  const CaptureFiles file(1, "tavropos-state");
  TavroPos_Printer* p = TavroPos_Open(file.targets[0].c_str(), 0);
  ASSERT_NE(p, nullptr);
  TavroPos_State s = blank();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TavroPos_ReadState(p, &s), 0);
  EXPECT_LT(tavrotest::millisecondsSince(start), 500) << "waited for a reply that cannot come";
  std::string words;
  EXPECT_EQ(lastError(&words), TAVROPOS_E_NO_REPLY);
  EXPECT_EQ(words, "no status reply: a capture file does not answer");
  EXPECT_EQ(TavroPos_Close(p), 1);
  EXPECT_EQ(TavroPos_ReadState(p, &s), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_UNKNOWN_PRINTER);
}

}  // namespace
