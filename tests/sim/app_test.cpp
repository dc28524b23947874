// SPDX-License-Identifier: MIT
// tavropos-sim as a program: its endpoints, its output folder and its options, over raw sockets and
// the pseudo-terminal (no library involved).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "render/Image.h"
#include "sample_receipt.h"
#include "support/SimProcess.h"
#include "support/Sockets.h"

using tavrotest::refusalAtStart;
using tavrotest::SimProcess;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

using tavrotest::connectTo;
using tavrotest::replies;

void send(int fd, const std::string& s) { ASSERT_TRUE(tavrotest::sendAll(fd, s)); }

const std::string kStatus = "\x10\x04\x01";

// A receipt of 500 version-40 QR codes: seconds for a writer to render, far past the stop's 1.7 s.
std::string slowReceipt() {
  const std::string data(7089, '7');
  const size_t n = data.size() + 3;
  std::string s = "\x1d(k\x03\x00"s + "1E0";  // error correction L
  s += "\x1d(k"s + char(n & 0xff) + char(n >> 8) + "1P0" + data;
  for (int i = 0; i < 500; ++i) s += "\x1d(k\x03\x00"s + "1Q0";
  return s + "\x1dV\x00"s;
}

}  // namespace

TEST(App, ServesOneTcpClientAtATimeAndWritesAReceiptPerCut) {
  SimProcess sim({"--listen", "127.0.20.1:9100", "--no-serial"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  int first = connectTo("127.0.20.1");
  ASSERT_GE(first, 0);
  send(first, "one\n\x1d\x56\x00two\n\x1d\x56\x01open at the end\n"s);
  EXPECT_EQ(replies(first, 1, 100), "");  // nothing asked, nothing said
  // A second client waits in line, like at a real printer: its status request is not answered yet.
  int second = connectTo("127.0.20.1");
  ASSERT_GE(second, 0);
  send(second, kStatus);
  EXPECT_EQ(replies(second, 1, 300), "");
  send(first, kStatus);
  EXPECT_EQ(replies(first, 1), "\x16");
  ::close(first);
  EXPECT_EQ(replies(second, 1), "\x16");
  ::close(second);
  ASSERT_TRUE(sim.waitReceipt(3)) << sim.log();
  EXPECT_EQ(sim.transcript(1), "one\n[cut full]\n");
  EXPECT_EQ(sim.transcript(2), "two\n[cut partial]\n");
  EXPECT_EQ(sim.transcript(3), "open at the end\n[end of job without cut]\n");
  EXPECT_TRUE(std::filesystem::exists(sim.receiptPath(3, "png")));
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_EQ(sim.receiptCount(), 3);
}

TEST(App, PseudoTerminalWithAStableLinkAndTheClientsLineSpeed) {
  SimProcess sim({"--no-tcp"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  ASSERT_TRUE(std::filesystem::is_symlink(sim.serialLink()));
  const std::string target = std::filesystem::read_symlink(sim.serialLink()).string();
  EXPECT_TRUE(sim.waitForLine("tavropos-sim: serial port " + target + " (link " + sim.serialLink() + ")", 1s));
  int fd = ::open(sim.serialLink().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetspeed(&t, B19200);
  ::tcsetattr(fd, TCSANOW, &t);
  send(fd,
       "\x1d\x72\x02"
       "serial\n");
  EXPECT_EQ(replies(fd, 1), "\x01");
  ::close(fd);
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  EXPECT_EQ(sim.transcript(1), "serial\n[end of job without cut]\n");
  EXPECT_TRUE(sim.waitForLine("serial: line set to 19200 bit/s", 1s)) << sim.log();
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_FALSE(std::filesystem::exists(sim.serialLink()));  // the link goes with the program
}

TEST(App, NarrowPaperAndLoadedLogos) {
  char dir[] = "/tmp/tavrosim-logo-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  tavrosim::Image logo(100, 40, 255);
  logo.fill(0, 0, 100, 10, 0);
  std::string err;
  const std::string path = std::string(dir) + "/shop.png";
  ASSERT_TRUE(tavrosim::writePng(path, logo, err));
  SimProcess sim({"--listen", "127.0.20.2:9100", "--no-serial", "--width", "384", "--logo", "9=" + path});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  int fd = connectTo("127.0.20.2");
  send(fd, std::string("\x1c\x70\x09\x00", 4) + std::string(40, 'x') + "\n\x1d\x56\x00"s);
  ::close(fd);
  ASSERT_TRUE(sim.waitReceipt(1));
  EXPECT_EQ(sim.transcript(1), "[logo 9 1x1]\n" + std::string(32, 'x') + "\n" + std::string(8, 'x') + "\n[cut full]\n");
  tavrosim::Image png;
  ASSERT_TRUE(tavrosim::readPng(sim.receiptPath(1, "png"), png, err));
  EXPECT_EQ(png.width, 384 + 64);
  std::filesystem::remove_all(dir);
}

// The head prints a dot or none: the picture is 1-bit grey, and reads back dot for dot.
TEST(App, ReceiptPicturesAreOneBitPerDot) {
  tavrosim::Image img(77, 5, 255);  // a width that does not fill its last byte
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if ((x * 7 + y * 3) % 5 == 0 || x == 76) img.row(y)[x] = 0;
  std::string png, err;
  ASSERT_TRUE(tavrosim::encodePng(img, png, err)) << err;
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(png[24], 1);  // bit depth
  EXPECT_EQ(png[25], 0);  // grey
  char path[] = "/tmp/tavrosim-png-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(tavrosim::writePng(path, img, err)) << err;
  tavrosim::Image back;
  ASSERT_TRUE(tavrosim::readPng(path, back, err)) << err;
  ::unlink(path);
  EXPECT_EQ(back.width, img.width);
  EXPECT_EQ(back.height, img.height);
  EXPECT_EQ(back.pixels, img.pixels);
}

TEST(App, RefusesBadOptions) {
  for (std::vector<std::string> bad : {std::vector<std::string>{"--width", "500"},
                                       {"--listen", "nowhere"},
                                       {"--logo", "0=x.png"},
                                       {"--frobnicate"},
                                       {"--no-tcp", "--no-serial"},
                                       {"--logo", "3=/nonexistent.png"}}) {
    EXPECT_EQ(refusalAtStart(bad), "");  // the log is not looked at
  }
}

// --when-not-ready discard: what comes while not ready is dropped for good, status requests still answered.
TEST(App, NotReadyWritesNothingButAnswers) {
  SimProcess sim({"--listen", "127.0.20.3:9100", "--no-serial", "--paper-out", "--when-not-ready", "discard"});
  ASSERT_TRUE(sim.waitReady());
  int fd = connectTo("127.0.20.3");
  send(fd, "lost\n\x1d\x56\x00\x1b\x76\x01\x10\x04\x04"s);
  // DLE EOT is answered as it arrives, ESC v when the printer reaches it: the real-time reply first.
  EXPECT_EQ(replies(fd, 2), std::string("\x7e\x04", 2));
  ::close(fd);
  EXPECT_TRUE(sim.waitForLine("nothing printed", 2s)) << sim.log();
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_EQ(sim.receiptCount(), 0);
}

TEST(App, TheWindowShowsThePaperAndClosesOnSigterm) {
  SimProcess sim({"--listen", "127.0.20.4:9100"}, /*windowed=*/true);
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  int fd = connectTo("127.0.20.4");
  ASSERT_GE(fd, 0);
  send(fd, samplereceipt::wire() + "still open\n");
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  std::this_thread::sleep_for(300ms);  // the window's live view redraws the open receipt meanwhile
  send(fd, kStatus);
  EXPECT_EQ(replies(fd, 1), "\x16");
  EXPECT_EQ(sim.stop(), 0) << sim.log();  // SIGTERM closes the window; the open receipt is written
  ::close(fd);
  EXPECT_EQ(sim.receiptCount(), 2);
  EXPECT_EQ(sim.transcript(2), "still open\n[end of job without cut]\n");
}

// For a client's CI: --strict fails the run (exit status 3, a [strict] line) when anything printed or
// sent had a diagnostic, a printer detection that printed nothing included; without a diagnostic it
// passes. It does so too when the stop ends the program while a receipt is still being written.
TEST(App, StrictFailsTheRunOnADiagnostic) {
  struct Case {
    const char* name;
    std::vector<std::string> jobs;
    int receipts;
    int exit;
    std::string summary;
    std::string stopAfter;  // not empty: the log line awaited before the stop, which comes while the
                            // last receipt is still being written
  };
  // The unknown command after the slow receipt's cut is read once that receipt is with a writer.
  const std::string slow = "ab\x1b\x99"s + "cd\n\x1dV\x00"s + slowReceipt() + "\x1b\x99"s;
  const Case cases[] = {
      {"clean", {"clean\n\x1dV\x00"s}, 1, 0, "[strict] 0 of 1 receipts had a diagnostic", {}},
      {"unknown command on the second receipt",
       {"ok\n\x1dV\x00"s, "ab\x1b\x99"s + "cd\n\x1dV\x00"s},
       2,
       3,
       "[strict] 1 of 2 receipts had a diagnostic: 0002",
       {}},
      {"unknown command in a job that printed nothing",
       {"\x1b\x99\x10\x04\x01"s},
       0,
       3,
       "[strict] 0 of 0 receipts had a diagnostic; 1 job(s) that printed nothing had a diagnostic",
       {}},
      {"a receipt still being written at the stop",
       {slow},
       1,
       3,
       "[strict] 1 of 1 receipts had a diagnostic: 0001; 1 job(s) that printed nothing had a diagnostic",
       "tcp: diagnostic at byte " + std::to_string(slow.size() - 2) + ":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProcess sim({"--listen", "127.0.20.5:9100", "--no-serial", "--strict"});
    ASSERT_TRUE(sim.waitReady()) << sim.log();
    for (const auto& job : c.jobs) {
      const int fd = connectTo("127.0.20.5");
      ASSERT_GE(fd, 0);
      send(fd, job);
      ::close(fd);
    }
    if (c.receipts) {
      ASSERT_TRUE(sim.waitReceipt(c.receipts)) << sim.log();
    }
    if (!c.stopAfter.empty()) {
      ASSERT_TRUE(sim.waitForLine(c.stopAfter, 10s)) << sim.log();
    } else {
      std::this_thread::sleep_for(100ms);  // the last job has ended on the printer's side
    }
    EXPECT_EQ(sim.stop(), c.exit) << sim.log();
    EXPECT_TRUE(sim.waitForLine("tavropos-sim: " + c.summary, 1s)) << sim.log();
    EXPECT_EQ(sim.log().find("stopping took too long: 1 receipt not written") != std::string::npos,
              !c.stopAfter.empty())
        << sim.log();
    EXPECT_EQ(sim.receiptCount(), c.receipts);
    EXPECT_FALSE(std::filesystem::exists(sim.receiptPath(1, "bin")));  // only with --raw
    // The receipt that had one says so on its last line.
    for (int n = 1; n <= c.receipts; ++n) {
      const std::string text = sim.transcript(n);
      const bool diagnosed = text.find("[diagnostic]") != std::string::npos;
      EXPECT_EQ(text.ends_with("[strict] 1 diagnostic\n"), diagnosed) << text;
    }
  }
}

// --raw keeps the bytes that made each receipt beside it, and diagnostic offsets count from the start
// of each job, so they point into the job's own bytes.
TEST(App, RawKeepsTheBytesOfEachReceiptAndOffsetsCountPerJob) {
  SimProcess sim({"--listen", "127.0.20.6:9100", "--no-serial", "--raw"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const std::vector<std::string> jobs = {"one\n\x1dV\x00two\n\x1dV\x01tail\n"s, "ab\x1b\x99"s + "cd\n\x1dV\x00\n\r"s};
  for (const auto& job : jobs) {
    const int fd = connectTo("127.0.20.6");
    ASSERT_GE(fd, 0);
    // In small pieces, so receipts end inside the pieces and across them.
    for (size_t i = 0; i < job.size(); i += 3) {
      send(fd, job.substr(i, 3));
      std::this_thread::sleep_for(2ms);
    }
    ::close(fd);
  }
  ASSERT_TRUE(sim.waitReceipt(4)) << sim.log();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sim.stop(), 0);
  const std::string expected[] = {"one\n\x1dV\x00"s, "two\n\x1dV\x01"s, "tail\n"s, "ab\x1b\x99"s + "cd\n\x1dV\x00"s};
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(tavrotest::readFile(sim.receiptPath(n, "bin")), expected[n - 1]) << n;
  EXPECT_NE(sim.transcript(4).find("at byte 2: "), std::string::npos) << sim.transcript(4);
  // The LF CR after the last cut printed nothing: no fifth receipt, and no bytes left behind.
  EXPECT_EQ(sim.receiptCount(), 4);
  for (const auto& e : std::filesystem::directory_iterator(sim.outDir()))
    EXPECT_EQ(e.path().filename().string().rfind("receipt-", 0), 0u) << e.path();
}

TEST(App, PrintsItsVersion) {
  SimProcess sim({"--version"});
  EXPECT_TRUE(sim.waitForLine("tavropos-sim " TAVROPOS_SIM_VERSION, 5s)) << sim.log();
  EXPECT_EQ(sim.lines().size(), 1u) << sim.log();
}
