// SPDX-License-Identifier: MIT
// tavropos-sim's endpoints under load, as a program over loopback TCP and its pseudo-terminal:
// real-time requests answered on arrival from every endpoint however much print data is queued,
// automatic status back, and memory held within bounds for a hostile stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ClientJob.h"
#include "support/SimProcess.h"
#include "support/Sockets.h"

using tavrotest::connectTo;
using tavrotest::replies;
using tavrotest::sendAll;
using tavrotest::SimProcess;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

const std::string kStatus = "\x10\x04\x01";

using tavrotest::openSerial;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitized = true;
#else
constexpr bool kThreadSanitized = false;
#endif

}  // namespace

TEST(Io, RealTimeRequestsAreAnsweredOnArrivalWhileJobsAreQueued) {
  SimProcess sim({"--listen", "127.0.24.1:9100", "--quiet"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const int serial = openSerial(sim.serialLink());
  const int tcp = connectTo("127.0.24.1");
  ASSERT_GE(serial, 0);
  ASSERT_GE(tcp, 0);
  // An idle TCP client holds the port: the serial endpoint answers all the same.
  ASSERT_TRUE(sendAll(serial, kStatus));
  EXPECT_EQ(replies(serial, 1, 1000), "\x16");

  // A long job on TCP, then GS r 1 (answered in order, once printed) and DLE EOT 1 (answered at once).
  // 1.6 MB, a quarter of that in the sanitizer builds, which print it twenty times slower. The reply's place
  // on the wire, ahead of GS r's, is what shows it was not kept in order; the wait only has to outlast
  // reading the job, which a sanitizer build on a busy machine takes seconds for.
  constexpr int kReceipts = kSanitized || kThreadSanitized ? 100 : 400;
  ASSERT_TRUE(sendAll(tcp, tavrotest::clientJob(kReceipts) + "\x1d\x72\x31" + kStatus));
  EXPECT_EQ(replies(tcp, 1, 30000), "\x16");
  const int writtenAtReply = sim.receiptCount();
  ASSERT_TRUE(sendAll(serial, "\x10\x04\x04"s));
  EXPECT_EQ(replies(serial, 1, 1000), "\x12");
  EXPECT_LT(writtenAtReply, kReceipts) << "the status waited for the job";
  // The serial endpoint prints meanwhile too: its receipt comes out among the TCP job's.
  ASSERT_TRUE(sendAll(serial, "serial meanwhile\n\x1dV\x00"s));
  EXPECT_EQ(replies(tcp, 1, 60000), std::string(1, '\0'));  // GS r 1, after the last receipt
  EXPECT_GE(sim.receiptCount(), kReceipts);
  ::close(tcp);
  ::close(serial);
  EXPECT_EQ(sim.stop(), 0);
  ASSERT_EQ(sim.receiptCount(), kReceipts + 1);
  int serialReceipt = 0;
  for (int n = 1; n <= kReceipts + 1 && !serialReceipt; ++n)
    if (sim.transcript(n) == "serial meanwhile\n[cut full]\n") serialReceipt = n;
  EXPECT_GT(serialReceipt, 0);
  EXPECT_LE(serialReceipt, kReceipts) << "the serial job waited for the whole TCP job";
}

TEST(Io, RequestBytesInsideCommandDataAreData) {
  SimProcess sim({"--listen", "127.0.24.2:9100", "--no-serial", "--quiet"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const int fd = connectTo("127.0.24.2");
  ASSERT_GE(fd, 0);
  // 10 04 01 as QR data, as raster dots, and split over two writes inside a CODE128's data.
  ASSERT_TRUE(sendAll(fd, tavrotest::gsParenK('1', 'P', "0\x10\x04\x01") +
                              "\x1d\x76\x30\x00\x03\x00\x01\x00\x10\x04\x01"s + "\x1d\x6b\x49\x06{B\x10"s));
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(sendAll(fd, "\x04\x01Z"s + kStatus));
  EXPECT_EQ(replies(fd, 2, 500), "\x16");  // one reply: for the request outside any data
  ::close(fd);
  EXPECT_EQ(sim.stop(), 0);
}

TEST(Io, AutomaticStatusGoesOutWhenAskedAndOnEveryStateChange) {
  SimProcess sim({"--listen", "127.0.24.3:9100", "--quiet"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const int serial = openSerial(sim.serialLink());
  const int tcp = connectTo("127.0.24.3");
  ASSERT_GE(serial, 0);
  ASSERT_GE(tcp, 0);
  const std::string online = "\x14\x00\x00\x00"s, drawerOpen = "\x10\x00\x00\x00"s;
  ASSERT_TRUE(sendAll(serial, "\x1b@\x1d\x61\xff"s));
  EXPECT_EQ(replies(serial, 4, 1000), online);
  ASSERT_TRUE(sendAll(tcp, "\x1d\x61\x02"s));
  EXPECT_EQ(replies(tcp, 4, 1000), online);
  // A drawer pulse printed on TCP opens the drawer: both hosts that asked are told.
  ASSERT_TRUE(sendAll(tcp, "\x1b\x70\x00\x19\x78"s));
  EXPECT_EQ(replies(tcp, 4, 2000), drawerOpen);
  EXPECT_EQ(replies(serial, 4, 2000), drawerOpen);
  // Nothing more while nothing changes.
  EXPECT_EQ(replies(serial, 1, 200), "");
  ::close(tcp);
  ::close(serial);
  EXPECT_EQ(sim.stop(), 0);
}

// CPU time the process has used, in clock ticks.
long cpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Once the last holder of the serial line has closed it, the reader waits for the next without
// spinning, and serves the next holder.
TEST(Io, AClosedSerialLineIsWatchedWithoutSpinning) {
  SimProcess sim({"--no-tcp", "--quiet"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  int fd = openSerial(sim.serialLink());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "first\n"s));
  ::close(fd);
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  const long before = cpuTicks(sim.pid());
  std::this_thread::sleep_for(1s);
  const long used = cpuTicks(sim.pid()) - before;
  EXPECT_LT(used, ::sysconf(_SC_CLK_TCK) / 2) << "ticks of CPU in a second with nobody on the line";
  fd = openSerial(sim.serialLink());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, "second\n"s + kStatus));
  EXPECT_EQ(replies(fd, 1, 1000), "\x16");
  ::close(fd);
  ASSERT_TRUE(sim.waitReceipt(2)) << sim.log();
  EXPECT_EQ(sim.transcript(2), "second\n[end of job without cut]\n");
  EXPECT_EQ(sim.stop(), 0);
}

// A client that writes its whole job and hangs up before the printer reads a byte: the hang-up arrives with the
// job still waiting in the line, and all of it is the one job (a short read must not end it early).
TEST(Io, AJobWrittenBeforeTheHangUpIsReadWhole) {
  SimProcess sim({"--no-tcp", "--quiet"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  std::string job;
  for (int i = 0; i < 300; ++i) job += "line " + std::to_string(i) + " of one job\n";
  job += "\x1D\x56\x00"s;        // GS V 0: the cut ends the job's one receipt
  ASSERT_LT(job.size(), 8000u);  // fits the line's buffer, so the writes never wait for the printer
  ::kill(sim.pid(), SIGSTOP);
  const int fd = openSerial(sim.serialLink());
  const bool sent = fd >= 0 && sendAll(fd, job);
  if (fd >= 0) ::close(fd);
  ::kill(sim.pid(), SIGCONT);
  ASSERT_TRUE(sent);
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sim.receiptCount(), 1) << sim.log();
  const std::string t = sim.transcript(1);
  EXPECT_NE(t.find("line 299 of one job\n"), std::string::npos) << t;
  EXPECT_NE(t.find("[cut full]"), std::string::npos) << t;
  EXPECT_EQ(sim.stop(), 0);
}

// 1B 2A 00 FF FF: a column image band of 65535 columns, 9 m wide, for a line 72 mm wide.
TEST(Io, HostileBandStreamStaysWithinMemoryAndTheNextClientIsServed) {
  SimProcess sim({"--listen", "127.0.24.4:9100"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const int flood = connectTo("127.0.24.4");
  ASSERT_GE(flood, 0);
  const std::string band = "\x1b\x2a\x00\xff\xff"s + std::string(65535, '\xff') + "\n";
  constexpr size_t kStream = 64u << 20;
  std::atomic<size_t> sent{0};
  std::thread sender([&] {
    while (sent < kStream && sendAll(flood, band)) sent += band.size();
  });
  // While the TCP client floods the printer, the serial endpoint answers at once.
  const int serial = openSerial(sim.serialLink());
  ASSERT_GE(serial, 0);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(sendAll(serial, kStatus));
    EXPECT_EQ(replies(serial, 1, 1000), "\x16");
    std::this_thread::sleep_for(20ms);
  }
  sender.join();
  EXPECT_GE(sent, kStream);
  ::close(flood);
  ::close(serial);
  const int next = connectTo("127.0.24.4");
  ASSERT_GE(next, 0);
  ASSERT_TRUE(sendAll(next, "after the flood\n\x1d\x56\x00"s));
  ::close(next);
  ASSERT_TRUE(sim.waitForLine("receipt 0002 written", 60s)) << sim.log();
  EXPECT_EQ(sim.transcript(2), "after the flood\n[cut full]\n");
  // The sanitizer's own shadow memory and quarantine come on top under AddressSanitizer.
  const long peakKb = sim.procStatusKb("VmHWM");
  EXPECT_GT(peakKb, 0);
  EXPECT_LT(peakKb, (kSanitized ? 1024 : 300) * 1024) << "peak resident memory " << peakKb / 1024 << " MiB";
  EXPECT_EQ(sim.stop(), 0);
}

// The bound is the whole printer's: GS 8 L function 112 storing a 576 x 1 picture and GS ( L function
// 50 printing it, repeated, on TCP and on the pseudo-terminal at once (receipts of 100000 one-dot
// pictures each, the heaviest a few bytes make), then one more receipt from the next client.
TEST(Io, PictureStreamOnBothEndpointsStaysWithinMemory) {
  SimProcess sim({"--listen", "127.0.24.16:9100", "--quiet"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const std::string store =
      "\x1d\x38\x4c\x52\x00\x00\x00\x30\x70\x30\x01\x01\x31\x40\x02\x01\x00"s + std::string(72, '\xaa');
  const std::string unit = store + "\x1d\x28\x4c\x02\x00\x30\x32"s;
  std::string mib;
  while (mib.size() + unit.size() <= (1u << 20)) mib += unit;
  // Shorter under the sanitizers, whose shadow memory also counts (so their ceiling is higher).
  constexpr bool kSlow = kSanitized || kThreadSanitized;
  constexpr int kMiB = kSlow ? 12 : 30;
  const int tcp = connectTo("127.0.24.16");
  const int serial = openSerial(sim.serialLink());
  ASSERT_GE(tcp, 0);
  ASSERT_GE(serial, 0);
  auto flood = [&](int fd) {
    for (int i = 0; i < kMiB; ++i)
      if (!sendAll(fd, mib)) return false;
    return true;
  };
  bool serialSent = false;
  std::thread serialSender([&] { serialSent = flood(serial); });
  EXPECT_TRUE(flood(tcp));
  serialSender.join();
  EXPECT_TRUE(serialSent);
  ::close(tcp);
  ::close(serial);
  const int next = connectTo("127.0.24.16");
  ASSERT_GE(next, 0);
  ASSERT_TRUE(sendAll(next, "after the flood\n\x1d\x56\x00"s));
  ::close(next);
  // The last receipt is the next client's: the streams' receipts (and their open ends) come first.
  bool served = false;
  for (int i = 0; i < 1200 && !served; ++i) {
    const int n = sim.receiptCount();
    served = n > 0 && sim.transcript(n) == "after the flood\n[cut full]\n";
    if (!served) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(served) << sim.log();
  const long peakKb = sim.procStatusKb("VmHWM");
  EXPECT_GT(peakKb, 0);
  EXPECT_LT(peakKb, (kThreadSanitized ? 2048
                     : kSanitized     ? 1024
                                      : 300) *
                        1024)
      << "peak resident memory " << peakKb / 1024 << " MiB";
  // Ending is not timed here (the leak check at exit of a sanitized build can take a while).
  EXPECT_EQ(sim.stop(30s), 0);
}

// The NV graphics memory is the printer's, not a connection's: a picture defined over the serial
// line prints from TCP while the serial host keeps using it, each endpoint's print thread in turn.
TEST(Io, NvGraphicsAreSharedByEveryEndpoint) {
  SimProcess sim({"--listen", "127.0.24.5:9100", "--quiet"});
  ASSERT_TRUE(sim.waitReady()) << sim.log();
  const int serial = openSerial(sim.serialLink());
  ASSERT_GE(serial, 0);
  // GS ( L fn 67: a 12 × 2 picture under key code "A1"; GS r 1 answers once it is stored.
  const std::string define =
      "\x1d(L\x0f\x00\x30\x43\x30"
      "A1\x01\x0c\x00\x02\x00\x31\xff\xf0\x00\x10"s;
  const std::string print =
      "\x1d(L\x06\x00\x30\x45"
      "A1\x01\x01"s;
  ASSERT_TRUE(sendAll(serial, define + "\x1d\x72\x31"s));
  ASSERT_EQ(replies(serial, 1, 5000), std::string(1, '\0'));
  const int tcp = connectTo("127.0.24.5");
  ASSERT_GE(tcp, 0);
  std::string job;
  for (int i = 0; i < 20; ++i) job += print + "\x1dV\x00"s;
  std::thread serialJob([&] { EXPECT_TRUE(sendAll(serial, job)); });
  ASSERT_TRUE(sendAll(tcp, job));
  serialJob.join();
  ::close(tcp);
  ::close(serial);
  ASSERT_TRUE(sim.waitReceipt(40, 30s)) << sim.log();
  EXPECT_EQ(sim.stop(), 0);
  for (int n = 1; n <= 40; ++n) EXPECT_EQ(sim.transcript(n), "[image 12x2]\n[cut full]\n") << n;
}
