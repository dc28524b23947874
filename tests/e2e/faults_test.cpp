// SPDX-License-Identifier: MIT
// The library's hard paths against the virtual printer with faults staged on cue (127.0.162.x): a printer
// that stops reading mid-frame, one that hangs up or resets before a frame, a late status reply, and paper
// that runs out after a receipt.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"
#include "support/ApiPrinter.h"
#include "support/SimProcess.h"
#include "support/peers.h"

using tavrotest::millisecondsSince;
using tavrotest::readFile;
using namespace std::chrono_literals;

namespace {

struct Printer : tavrotest::ApiPrinter {
  using ApiPrinter::ApiPrinter;
  ~Printer() { _FechaSocket(); }
  bool open() { return sim.waitReady() && _AbreSocket(ip.c_str(), 0) == 1; }
};

// A 2000-byte text that prints one short line: its number, then 1987 bytes stored as QR code data (GS ( k
// 49 80, printed by nobody), so that the megabytes the host's socket takes before it stalls make a short
// receipt that is quick to read.
std::string numbered(int i) {
  char head[16];
  std::snprintf(head, sizeof head, "F%04d", i);
  return head +
         std::string(
             "\x1d(k\xc6\x07"
             "1P0") +
         std::string(1987, static_cast<char>('A' + i % 26));
}

// The bytes the library sends for _ImprimeTexto(text, 0, 0, 0, 0), from a capture file of this call's own (runs
// of several builds at once must not share one).
std::string frameOf(const std::string& text) {
  char path[] = "/tmp/tavropos-faults-frame-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return "";
  ::close(fd);
  std::string bytes;
  if (_AbrePortaSerial(path, 0) == 1) {
    _ImprimeTexto(text.c_str(), 0, 0, 0, 0);
    _FechaPortaSerial();
    bytes = readFile(path);
  }
  std::remove(path);
  return bytes;
}

// Captures of numbered(own) that are not one frame of it alone, out of `rounds`.
int badCaptures(int own, int other, int rounds) {
  const std::string first = frameOf(numbered(own));
  int bad = 0;
  for (int i = 0; i < rounds; ++i) {
    const std::string bytes = i == 0 ? first : frameOf(numbered(own));
    const size_t at = bytes.find(numbered(own));
    bad += bytes != first || at == std::string::npos || bytes.find(numbered(own), at + 1) != std::string::npos ||
           bytes.find(numbered(other)) != std::string::npos;
  }
  return bad;
}

}  // namespace

// Two runs that take frames at the same time (a second process here, as builds tested side by side are) each read
// back their own frame alone.
TEST(Faults, FrameCapturesOfRunsAtOnceStayApart) {
  constexpr int kRounds = 300;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(std::min(badCaptures(1, 0, kRounds), 255));
  const int bad = badCaptures(0, 1, kRounds);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(bad, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The printer stops reading after 3000 bytes: the frame that cannot go out whole returns 0 and tears the link;
// once it reads again it gets the frames that returned 1, part of the torn one, and nothing after it.
TEST(Faults, StalledMidFrameTearsTheLinkAndNothingFollows) {
  // Every text frame is the same bytes around its text.
  const std::string sample = frameOf(numbered(0));
  const size_t at = sample.find(numbered(0));
  ASSERT_NE(at, std::string::npos) << "no capture of a text frame";
  auto frame = [&](int i) { return sample.substr(0, at) + numbered(i) + sample.substr(at + numbered(0).size()); };

  Printer p("127.0.162.1", {"--raw", "--fault", "stall:afterBytes=3000"});
  ASSERT_TRUE(p.open()) << p.sim.log();
  std::string whole, torn;
  int32_t result = 1;
  for (int i = 0; i < 5000 && result == 1; ++i) {
    result = _ImprimeTexto(numbered(i).c_str(), 0, 0, 0, 0);
    if (result == 1)
      whole += frame(i);
    else
      torn = frame(i);
  }
  ASSERT_EQ(result, 0) << "the printer never stalled";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(_AcionaGuilhotina(), 0) << "a frame after the torn one";
  EXPECT_EQ(_Le_Status(), 1);
  EXPECT_LT(millisecondsSince(start), 100) << "a torn link fails at once";

  // The printer reads again.
  auto cleared = p.api.Delete("/api/faults");
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->status, 200);
  ASSERT_TRUE(p.sim.waitForLine("tcp: client disconnected", 20s)) << p.sim.log();
  ASSERT_TRUE(p.sim.waitReceipt(1, 20s)) << p.sim.log();
  EXPECT_EQ(p.sim.stop(), 0);
  // A receipt longer than the roll goes on in the next: the bytes are those of every receipt in turn.
  std::string arrived;
  for (int n = 1; n <= p.sim.receiptCount(); ++n) arrived += readFile(p.sim.receiptPath(n, "bin"));
  ASSERT_EQ(arrived.compare(0, whole.size(), whole), 0) << "frames reported as sent are missing";
  const std::string rest = arrived.substr(std::min(whole.size(), arrived.size()));
  EXPECT_FALSE(rest.empty()) << "the torn frame did not go out in part";
  EXPECT_LT(rest.size(), torn.size());
  EXPECT_EQ(torn.compare(0, rest.size(), rest), 0) << "bytes after the torn frame's part";
  EXPECT_EQ(_FechaSocket(), 1);
}

// A printer that hung up (orderly or with a reset) before the frame: the call returns 0 and sends nothing, and
// the fault, set once, is gone for the next connection.
TEST(Faults, HungUpBeforeAFrame) {
  struct Case {
    const char* fault;
    const char* address;
    const char* logged;
  };
  for (const Case c : {Case{"hang-up", "127.0.162.2", "fault: hung up after 0 bytes"},
                       Case{"reset", "127.0.162.3", "fault: reset after 0 bytes"}}) {
    SCOPED_TRACE(c.fault);
    Printer p(c.address, {"--fault", c.fault});
    ASSERT_TRUE(p.open()) << p.sim.log();
    ASSERT_TRUE(p.sim.waitForLine(c.logged, 5s)) << p.sim.log();
    std::this_thread::sleep_for(50ms);  // the close travels
    EXPECT_EQ(_ImprimeTexto("Never sent", 0, 0, 0, 0), 0);
    EXPECT_EQ(_Le_Status(), 1);
    EXPECT_EQ(_FechaSocket(), 1);
    ASSERT_EQ(_AbreSocket(p.ip.c_str(), 0), 1);
    EXPECT_EQ(_ImprimeTexto("Printed", 0, 0, 0, 0), 1);
    EXPECT_EQ(_AcionaGuilhotina(), 1);
    EXPECT_EQ(_Le_Status(), 24);
    EXPECT_EQ(_FechaSocket(), 1);
    ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
    EXPECT_EQ(p.sim.transcript(1), "Printed\n[cut full]\n");
    EXPECT_EQ(p.sim.stop(), 0);
    EXPECT_EQ(p.sim.receiptCount(), 1);
  }
}

// A status reply held back past the library's bound gives "no status", and the late byte is not taken for the
// next answer; one held back within the bound is the answer.
TEST(Faults, LateStatusReply) {
  Printer p("127.0.162.4", {"--fault", "late-status:ms=2600", "--fault", "late-status:ms=400"});
  ASSERT_TRUE(p.open()) << p.sim.log();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(_Le_Status(), 1) << "a reply 2600 ms late is no status";
  EXPECT_GE(millisecondsSince(start), 1900);
  // The next request waits behind the first (the reader holds replies in order); then 400 ms more.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(_Le_Status(), 24) << "the late reply was taken for this one, or this one was lost";
  EXPECT_LT(millisecondsSince(start), 2000 + 250);
  EXPECT_EQ(_Le_Status(), 24);
  EXPECT_EQ(p.sim.stop(), 0);
}

// The paper runs out after the first receipt: status says so as soon as that receipt is out, and with
// --when-not-ready discard the next job prints nothing, not even once the paper is back (through the API)
// while the printer may still be working through it, and then printing goes on.
TEST(Faults, PaperOutAfterAReceiptDuringAJob) {
  Printer p("127.0.162.5", {"--fault", "paper-out:afterReceipts=1", "--when-not-ready", "discard"});
  ASSERT_TRUE(p.open()) << p.sim.log();
  EXPECT_EQ(_Le_Status(), 24);
  EXPECT_EQ(_ImprimeTexto("First", 0, 0, 0, 0), 1);
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
  EXPECT_EQ(_Le_Status(), 9);
  EXPECT_EQ(_ImprimeTexto("Second", 0, 0, 0, 0), 1);  // the printer takes it, and prints nothing
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_EQ(_Le_Status(), 9);
  auto ok = p.api.Put("/api/state", R"({"paper":"ok"})", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(_Le_Status(), 24);
  EXPECT_EQ(_ImprimeTexto("Third", 0, 0, 0, 0), 1);
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  ASSERT_TRUE(p.sim.waitReceipt(2)) << p.sim.log();
  EXPECT_EQ(p.sim.transcript(1), "First\n[cut full]\n");
  EXPECT_EQ(p.sim.transcript(2), "Third\n[cut full]\n") << p.sim.log();
  EXPECT_EQ(_FechaSocket(), 1);
  EXPECT_EQ(p.sim.stop(), 0);
  EXPECT_EQ(p.sim.receiptCount(), 2);
}

// Timed, the paper comes back by itself.
TEST(Faults, PaperOutForAWhile) {
  Printer p("127.0.162.6", {"--fault", "paper-out:afterReceipts=1,ms=500"});
  ASSERT_TRUE(p.open()) << p.sim.log();
  EXPECT_EQ(_ImprimeTexto("First", 0, 0, 0, 0), 1);
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  ASSERT_TRUE(p.sim.waitReceipt(1)) << p.sim.log();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(_Le_Status(), 9);
  int32_t status = 9;
  while (status == 9 && millisecondsSince(start) < 3000) {
    std::this_thread::sleep_for(20ms);
    status = _Le_Status();
  }
  EXPECT_EQ(status, 24);
  EXPECT_GE(millisecondsSince(start), 350);
  EXPECT_EQ(_FechaSocket(), 1);
  EXPECT_EQ(p.sim.stop(), 0);
}
