// SPDX-License-Identifier: MIT
// tavropos-sim's bounds as a program: the receipts a run keeps on disk, and stopping in the middle
// of a flood on both endpoints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/SimProcess.h"
#include "support/Sockets.h"

using tavrotest::connectTo;
using tavrotest::refusalAtStart;
using tavrotest::sendAll;
using tavrotest::SimProcess;
using namespace std::chrono_literals;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

const std::string kSelfTest = "\x12\x54";  // DC2 T: a self-test page of about 5 KB on disk

using tavrotest::openSerial;

struct Folder {
  int receipts = 0;  // receipt-NNNN.txt files
  uint64_t bytes = 0;
  std::vector<std::string> names;  // every file, sorted
};

Folder look(const std::string& dir) {
  Folder f;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    f.names.push_back(e.path().filename().string());
    f.bytes += e.file_size(ec);
    if (e.path().extension() == ".txt") ++f.receipts;
  }
  std::sort(f.names.begin(), f.names.end());
  return f;
}

}  // namespace

// A run keeps at most --max-receipts of its receipts and --max-disk bytes of them (their .bin files
// counted), removing its oldest; the newest stay, and receipts from before the run are not touched.
TEST(Bounds, ASmallDiskBudgetIsHeld) {
  struct Case {
    std::vector<std::string> args;
    int receipts;    // kept at the end
    uint64_t bytes;  // at most, this run's files
  } cases[] = {
      {{"--max-receipts", "4"}, 4, UINT64_MAX},
      {{"--max-disk", "12K", "--raw"}, -1, 12 << 10},
  };
  int address = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    char tmpl[] = "/tmp/tavropos-sim-bounds-XXXXXX";
    const std::string out = ::mkdtemp(tmpl);
    // A receipt from an earlier run.
    std::ofstream(out + "/receipt-0001.txt") << "earlier\n[cut full]\n";
    const std::string ip = "127.0.77." + std::to_string(address++);
    std::vector<std::string> args = {"--out", out, "--listen", ip + ":9100", "--no-serial", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SimProcess sim(args);
    ASSERT_TRUE(sim.waitReady()) << sim.log();
    const int fd = connectTo(ip);
    ASSERT_GE(fd, 0);
    std::string job;
    for (int i = 0; i < 20; ++i) job += kSelfTest;
    ASSERT_TRUE(sendAll(fd, job));
    ::close(fd);
    ASSERT_TRUE(sim.waitForLine("receipt 0021 written", 30s)) << sim.log();
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(tavrotest::readFile(out + "/receipt-0001.txt"), "earlier\n[cut full]\n");
    fs::remove(out + "/receipt-0001.txt");
    const Folder f = look(out);
    if (c.receipts > 0) {
      EXPECT_EQ(f.receipts, c.receipts) << ::testing::PrintToString(f.names);
    }
    EXPECT_GE(f.receipts, 1);
    EXPECT_LE(f.bytes, c.bytes) << ::testing::PrintToString(f.names);
    // The newest whole, the oldest of the run gone, and the log says so.
    EXPECT_TRUE(fs::exists(out + "/receipt-0021.png"));
    EXPECT_TRUE(fs::exists(out + "/receipt-0021.txt"));
    if (c.args.back() == "--raw") {
      EXPECT_TRUE(fs::exists(out + "/receipt-0021.bin"));
    }
    EXPECT_FALSE(fs::exists(out + "/receipt-0002.png"));
    for (const auto& name : f.names) EXPECT_EQ(name.rfind("receipt-", 0), 0u) << name;
    EXPECT_NE(sim.log().find("receipt 0002 removed: this run keeps at most"), std::string::npos) << sim.log();
    fs::remove_all(out);
  }
}

// SIGTERM while both endpoints flood the printer without end with self-test pages (each 2 bytes for a 5 KB
// receipt, far more than can be printed in the time): the program ends, exit status 0, what it
// wrote is whole, and the log says what it dropped. The time bound itself is a benchmark figure;
// this only catches a hang.
TEST(Bounds, SigtermDuringAFloodOnBothEndpointsEnds) {
  SimProcess sim({"--listen", "127.0.77.10:9100", "--quiet"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const std::string link = sim.serialLink();
  std::string flood;
  for (int i = 0; i < (1 << 20); ++i) flood += kSelfTest;
  const int tcp = connectTo("127.0.77.10");
  const int serial = openSerial(link);
  ASSERT_GE(tcp, 0);
  ASSERT_GE(serial, 0);
  // The senders never stop on their own, so the printer is stopped in the middle of streams that keep coming;
  // they stop when it goes away (a failed write).
  std::thread tcpSender([&] {
    while (sendAll(tcp, flood)) {
    }
  });
  std::thread serialSender([&] {
    while (sendAll(serial, flood)) {
    }
  });
  const bool printing = sim.waitForLine("receipt 0050 written", 30s);
  const int status = sim.stop(10s);
  tcpSender.join();
  serialSender.join();
  ::close(tcp);
  ::close(serial);
  ASSERT_TRUE(printing) << sim.log();
  EXPECT_EQ(status, 0) << sim.log();
  const std::string log = sim.log();
  EXPECT_NE(log.find("stopping took too long: "), std::string::npos) << log;
  EXPECT_NE(log.find(" not printed"), std::string::npos) << log;
  // Each receipt in the folder is whole: its transcript beside its picture, no file half written.
  const Folder f = look(sim.outDir());
  EXPECT_GE(f.receipts, 50);
  for (const auto& name : f.names) {
    ASSERT_EQ(name.rfind("receipt-", 0), 0u) << name;
    const std::string stem = sim.outDir() + "/" + name.substr(0, name.size() - 4);
    EXPECT_TRUE(fs::exists(stem + ".txt") && fs::exists(stem + ".png")) << name;
  }
  EXPECT_FALSE(fs::exists(link));  // the serial link went with the program
}

// Also a size past 2^40 bytes once its unit is applied (17179869184G is 2^64, which would wrap to 0).
TEST(Bounds, BudgetsThatAreNoNumberOrNothingAreRefused) {
  const std::vector<std::string> cases[] = {
      {"--max-receipts", "0"}, {"--max-receipts", "10K"},      {"--max-disk", "5X"},   {"--max-disk", "-1G"},
      {"--max-disk"},          {"--max-disk", "17179869184G"}, {"--max-disk", "1025G"}};
  for (const auto& args : cases) {
    std::vector<std::string> all = {"--no-serial", "--listen", "127.0.77.20:9100"};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(refusalAtStart(all, args[0]), "");
  }
}
