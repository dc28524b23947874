// SPDX-License-Identifier: MIT
// Status queries over both transports: the request each printer family gets, every reply byte's result,
// no reply, a peer that closes, and stale input from an earlier query.
#include "status.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "TavroPos.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;

const Bytes kRealTime{0x10, 0x04, 0x01};
const Bytes kPaperSensor{0x1B, 0x76, 0x01};
const Bytes kDrawer{0x1D, 0x72, 0x02};

// One transport with a printer at its far end, opened for a family code.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual Bytes read(size_t n) = 0;
  virtual void write(const Bytes& b) = 0;
  virtual Bytes drain() = 0;
};

class SerialPrinter : public Printer {
 public:
  explicit SerialPrinter(int32_t familyCode) {
    if (_AbrePortaSerial(pty_.path().c_str(), familyCode) != 1) throw std::runtime_error("serial open failed");
  }
  ~SerialPrinter() override { _FechaPortaSerial(); }
  Bytes read(size_t n) override { return pty_.read(n); }
  void write(const Bytes& b) override { pty_.write(b); }
  Bytes drain() override { return pty_.drain(); }

 private:
  tavrotest::Pty pty_;
};

class TcpPrinter : public Printer {
 public:
  TcpPrinter(const char* address, int32_t familyCode) : listener_(address) {
    if (_AbreSocket(address, familyCode) != 1 || !listener_.accept()) throw std::runtime_error("connect failed");
  }
  ~TcpPrinter() override { _FechaSocket(); }
  Bytes read(size_t n) override { return listener_.read(n); }
  void write(const Bytes& b) override { listener_.write(b); }
  Bytes drain() override { return listener_.drain(); }
  void hangUp() { listener_.closeClient(); }

 private:
  tavrotest::Listener listener_;
};

enum class Transport { kSerial, kTcp };
const char* name(Transport t) { return t == Transport::kSerial ? "serial" : "tcp"; }

std::unique_ptr<Printer> connect(Transport t, int32_t familyCode) {
  if (t == Transport::kSerial) return std::make_unique<SerialPrinter>(familyCode);
  return std::make_unique<TcpPrinter>("127.0.3.1", familyCode);
}

// Runs `query` while the printer side checks the request and answers with `reply` (nothing when empty).
int32_t answer(Printer& printer, const Bytes& expectedRequest, const Bytes& reply,
               const std::function<int32_t()>& query) {
  std::thread side([&] {
    EXPECT_EQ(tavrotest::hex(printer.read(expectedRequest.size())), tavrotest::hex(expectedRequest));
    if (!reply.empty()) printer.write(reply);
  });
  const int32_t result = query();
  side.join();
  return result;
}

class Status : public ::testing::TestWithParam<Transport> {};

TEST_P(Status, EveryReplyOfTheTable) {
  // The request of each family and the result of each reply, as status.txt lists them for every build.
  const auto cases = statusvectors::load(TAVROPOS_STATUS_FILE);
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.describe());
    auto printer = connect(GetParam(), c.familyCode);
    EXPECT_EQ(answer(*printer, c.request, c.reply, c.drawer ? _Le_Status_Gaveta : _Le_Status), c.result);
  }
}

TEST_P(Status, NoReplyWithinTheTimeOut) {
  auto printer = connect(GetParam(), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(answer(*printer, kRealTime, {}, _Le_Status), 1);
  EXPECT_GE(tavrotest::millisecondsSince(start), 1900) << "gave up before the printer's time to answer";
  EXPECT_EQ(answer(*printer, kDrawer, {}, _Le_Status_Gaveta), 0);
}

TEST_P(Status, FamilyOutsideTheTableIsNotAsked) {
  auto printer = connect(GetParam(), 7);
  EXPECT_EQ(_Le_Status(), 1);
  EXPECT_TRUE(printer->drain().empty());
}

TEST_P(Status, LateReplyOfAnEarlierQueryIsNotTakenForThisOne) {
  auto printer = connect(GetParam(), 1);
  // A reply that arrives after its query gave up ...
  printer->write({0x1A});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // ... is dropped, and the next query reads its own answer.
  EXPECT_EQ(answer(*printer, kRealTime, {0x16}, _Le_Status), 24);
}

// An in-order reply (GS r waits for everything before it) can come after its query gave up; it is counted as
// that query's, never taken for the next one's.
TEST_P(Status, ReplyLaterThanItsBoundIsNotTakenForTheNextQuery) {
  auto printer = connect(GetParam(), 1);
  std::thread side([&] {
    EXPECT_EQ(printer->read(3), kDrawer);
    // The next request comes once the first query has given up; only then does the late reply (open) go out,
    // followed by the answer to the second request (closed).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(printer->read(3), kDrawer);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    printer->write({0x00});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    printer->write({0x01});
  });
  EXPECT_EQ(_Le_Status_Gaveta(), 0);
  EXPECT_EQ(_Le_Status_Gaveta(), 2) << "the late reply was taken for the answer";
  side.join();
}

TEST_P(Status, PrinterThatNeverSentItsLateReplyIsReadNormally) {
  auto printer = connect(GetParam(), 1);
  EXPECT_EQ(answer(*printer, kRealTime, {}, _Le_Status), 1);
  EXPECT_EQ(answer(*printer, kRealTime, {0x12}, _Le_Status), 32);
  EXPECT_EQ(answer(*printer, kDrawer, {0x01}, _Le_Status_Gaveta), 2);
}

INSTANTIATE_TEST_SUITE_P(Transports, Status, ::testing::Values(Transport::kSerial, Transport::kTcp),
                         [](const auto& info) { return std::string(name(info.param)); });

TEST(StatusTcp, PeerClosingIsNoReply) {
  for (int32_t family : {1, 2}) {
    SCOPED_TRACE(family);
    TcpPrinter printer("127.0.3.2", family);
    printer.hangUp();
    // A closed connection reads as zero bytes: never taken for a 00 reply ("online" for family 2).
    EXPECT_EQ(_Le_Status(), 1);
    EXPECT_EQ(_Le_Status_Gaveta(), 0);
  }
}

TEST(StatusTcp, AfterTheSocketClosesQueriesUseTheSerialLine) {
  tavrotest::Pty pty;
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 1);
  {
    TcpPrinter printer("127.0.3.3", 2);
    EXPECT_EQ(answer(printer, kPaperSensor, {0x04}, _Le_Status), 9);
  }
  std::thread side([&] {
    EXPECT_EQ(pty.read(3), kPaperSensor);
    pty.write({0x00});
  });
  EXPECT_EQ(_Le_Status(), 24);
  side.join();
  _FechaPortaSerial();
}

TEST(StatusIdle, NoConnectionIsNoStatus) {
  EXPECT_EQ(_Le_Status(), 1);
  EXPECT_EQ(_Le_Status_Gaveta(), 0);
}

}  // namespace
