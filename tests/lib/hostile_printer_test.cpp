// SPDX-License-Identifier: MIT
// Printers that misbehave as real ones do: one that stops reading in the middle of a frame (paper out, cover
// open), one that hangs up or resets before or during a frame, a serial line that refuses its settings. And the
// other devices a shop connects through the serial open: a printer-class character device and a capture file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;
using tavrotest::textFrame;

const Bytes kCut{0x1D, 0x56, 0x00};
const Bytes kRealTime{0x10, 0x04, 0x01};

// A text of `size` bytes that differs from every other one of the test.
std::string numberedText(int number, size_t size) {
  std::string text = "frame " + std::to_string(number) + " ";
  text.resize(size, static_cast<char>('a' + number % 26));
  return text;
}

bool startsWith(const Bytes& whole, const Bytes& part) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// How long a call took, in milliseconds.
template <typename F>
int64_t timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return tavrotest::millisecondsSince(start);
}

// A call that fails "at once" is far below the shortest bound it could otherwise wait (a write of 1000 ms).
constexpr int64_t kAtOnceMs = 500;

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(::signal(SIGPIPE, SIG_DFL), SIG_ERR); }  // a SIGPIPE would end the test
  void TearDown() override {
    _FechaSocket();
    _FechaPortaSerial();
  }
};

// Prints numbered frames to a printer that reads nothing, until one fails; what went out whole is in `whole`.
struct Stall {
  Bytes whole;  // the frames that returned 1, in order
  Bytes torn;   // the frame that returned 0
  int32_t result = 1;
};

Stall printUntilStalled(size_t textSize, int maxFrames = 4000) {
  Stall s;
  for (int i = 0; i < maxFrames && s.result == 1; ++i) {
    const std::string text = numberedText(i, textSize);
    const Bytes frame = textFrame(text);
    s.result = _ImprimeTexto(text.c_str(), 0, 0, 0, 0);
    if (s.result == 1)
      s.whole.insert(s.whole.end(), frame.begin(), frame.end());
    else
      s.torn = frame;
  }
  return s;
}

// After a tear: every print and status call fails at once, and nothing reaches the printer.
void expectTornLink() {
  EXPECT_LT(timed([] { EXPECT_EQ(_AcionaGuilhotina(), 0) << "a frame after the torn one"; }), kAtOnceMs);
  EXPECT_LT(timed([] { EXPECT_EQ(_ImprimeTexto(std::string(3000, 'z').c_str(), 0, 0, 0, 0), 0); }), kAtOnceMs);
  EXPECT_LT(timed([] { EXPECT_EQ(_Le_Status(), 1); }), kAtOnceMs);
  EXPECT_LT(timed([] { EXPECT_EQ(_Le_Status_Gaveta(), 0); }), kAtOnceMs);
}

// The printer got every whole frame, then a strict part of the torn one, and nothing after it.
void expectWholeThenPart(const Bytes& arrived, const Stall& s) {
  ASSERT_TRUE(startsWith(arrived, s.whole)) << "frames reported as sent are missing";
  const Bytes rest(arrived.begin() + static_cast<long>(s.whole.size()), arrived.end());
  EXPECT_FALSE(rest.empty()) << "the failed frame did not go out in part (no tear)";
  EXPECT_LT(rest.size(), s.torn.size());
  EXPECT_TRUE(startsWith(s.torn, rest)) << "bytes after the torn frame's part: " << tavrotest::hex(rest, 40);
}

TEST_F(Hostile, TcpPrinterThatStopsReadingMidFrameGetsNothingMoreAndTheConnectionShut) {
  tavrotest::Listener printer("127.0.12.1", 9100, 4096);
  ASSERT_EQ(_AbreSocket("127.0.12.1", 1), 1);
  ASSERT_TRUE(printer.accept());

  const Stall s = printUntilStalled(1000);
  ASSERT_EQ(s.result, 0) << "the printer never stalled";
  expectTornLink();

  // The printer reads again: the frames that returned 1, part of the torn one, then the end of the connection.
  bool ended = false;
  const Bytes arrived = printer.readToEnd(ended);
  expectWholeThenPart(arrived, s);
  EXPECT_TRUE(ended) << "the connection was not shut at the tear";

  // Closing says the link was closed; reopening gives a working link.
  EXPECT_EQ(_FechaSocket(), 1);
  EXPECT_EQ(_FechaSocket(), 0);
  ASSERT_EQ(_AbreSocket("127.0.12.1", 1), 1);
  ASSERT_TRUE(printer.accept());
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_EQ(printer.read(3), kCut);
}

TEST_F(Hostile, ThreadsQueuedBehindAStalledPrinterDoNotEachWaitTheirBound) {
  tavrotest::Listener printer("127.0.12.2", 9100, 4096);
  ASSERT_EQ(_AbreSocket("127.0.12.2", 1), 1);
  ASSERT_TRUE(printer.accept());
  // Fill the printer until a frame stalls; while it waits out its bound, three more threads queue behind it.
  std::atomic<bool> stalled{false};
  std::atomic<int64_t> callStartedMs{0};
  const auto origin = std::chrono::steady_clock::now();
  std::thread filler([&] {
    for (int i = 0; i < 4000; ++i) {
      callStartedMs = tavrotest::millisecondsSince(origin);
      if (_ImprimeTexto(numberedText(i, 1000).c_str(), 0, 0, 0, 0) == 0) break;
    }
    stalled = true;
  });
  // A call that has run for 300 ms is waiting on the stalled printer.
  while (!stalled && tavrotest::millisecondsSince(origin) - callStartedMs < 300)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto queued = std::chrono::steady_clock::now();
  std::vector<int32_t> results(4, -1);
  std::vector<std::thread> waiting;
  waiting.emplace_back([&] { results[0] = _ImprimeTexto(std::string(1000, 'q').c_str(), 0, 0, 0, 0); });
  waiting.emplace_back([&] { results[1] = _AcionaGuilhotina(); });
  waiting.emplace_back([&] { results[2] = _Le_Status(); });
  waiting.emplace_back([&] { results[3] = _ImprimeQRCODE_M1(0, 2, 4, 0, std::string(4000, '7').c_str()); });
  for (auto& t : waiting) t.join();
  const int64_t took = tavrotest::millisecondsSince(queued);
  filler.join();
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 1, 0}));
  // The stalled call's bound is 2018 ms; each of the four waiting out its own would add at least 1000 ms more.
  EXPECT_LT(took, 3000) << "the queued calls each waited out a bound";
}

struct HangUp {
  const char* name;
  bool reset;  // a reset instead of an orderly close
};

class HangUpBeforeAFrame : public Hostile, public ::testing::WithParamInterface<HangUp> {};

TEST_P(HangUpBeforeAFrame, IsSeenAndNothingIsSent) {
  tavrotest::Listener printer("127.0.12.3");
  ASSERT_EQ(_AbreSocket("127.0.12.3", 1), 1);
  ASSERT_TRUE(printer.accept());
  if (GetParam().reset)
    printer.resetClient();
  else
    printer.closeClient();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the close reaches the library's side
  // Not one frame is taken for sent once the printer has hung up.
  EXPECT_EQ(_ImprimeTexto("lost if it returned 1", 0, 0, 0, 0), 0);
  expectTornLink();
  EXPECT_EQ(_FechaSocket(), 1);
  ASSERT_EQ(_AbreSocket("127.0.12.3", 1), 1);
  ASSERT_TRUE(printer.accept());
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_EQ(printer.read(3), kCut);
}

INSTANTIATE_TEST_SUITE_P(Ways, HangUpBeforeAFrame, ::testing::Values(HangUp{"close", false}, HangUp{"reset", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hostile, TcpPrinterThatResetsMidSend) {
  tavrotest::Listener printer("127.0.12.4", 9100, 4096);
  ASSERT_EQ(_AbreSocket("127.0.12.4", 1), 1);
  ASSERT_TRUE(printer.accept());
  std::atomic<int32_t> result{1};
  std::atomic<int64_t> took{0};
  std::thread sending([&] {
    // Large frames, so that the one waiting on the full window has a bound (9 s) far above the reset's time.
    for (int i = 0; i < 4000 && result == 1; ++i) {
      const std::string text = numberedText(i, 8000);
      took = timed([&] { result = _ImprimeTexto(text.c_str(), 0, 0, 0, 0); });
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the window is full and a send is waiting
  printer.resetClient();
  sending.join();
  EXPECT_EQ(result, 0);
  EXPECT_LT(took, 5000) << "the send did not notice the reset";
  expectTornLink();
  EXPECT_EQ(_FechaSocket(), 1);
}

TEST_F(Hostile, SerialPrinterThatStopsReadingMidFrameGetsNothingMore) {
  tavrotest::Pty pty;
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 1);
  // The line is full; the printer takes a little, then stops again: the frames fill what it took, and one of them
  // fits only in part (on a pseudo-terminal the first, some 3.5 KB of its 5018 bytes).
  pty.fillOutput();
  const Bytes filler = pty.read(1000);
  ASSERT_EQ(filler.size(), 1000u);
  const Stall s = printUntilStalled(5000, 64);
  ASSERT_EQ(s.result, 0);
  expectTornLink();

  // The printer reads again: what the line held, part of the torn frame, and nothing after it.
  Bytes arrived = pty.drain(300);
  const Bytes& first = s.whole.empty() ? s.torn : s.whole;
  const auto frameStart = std::search(arrived.begin(), arrived.end(), first.begin(), first.begin() + 17);
  ASSERT_NE(frameStart, arrived.end()) << "no frame arrived";
  EXPECT_TRUE(std::all_of(arrived.begin(), frameStart, [](uint8_t b) { return b == 'x'; }));
  expectWholeThenPart(Bytes(frameStart, arrived.end()), s);

  EXPECT_EQ(_FechaPortaSerial(), 1);
  EXPECT_EQ(_FechaPortaSerial(), 0);
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 1);
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_EQ(pty.read(3), kCut);
}

TEST_F(Hostile, SerialLineThatRefusesItsSettingsIsNotKept) {
  tavrotest::Pty pty;
  // The line's hardware flow control is locked on (as an administrator can do): the settings cannot be applied.
  termios flow{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &flow), 0);
  flow.c_cflag |= CRTSCTS;
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &flow), 0) << std::strerror(errno);
  termios lock{};
  lock.c_cflag = CRTSCTS;
  if (::ioctl(pty.slave(), TIOCSLCKTRMIOS, &lock) != 0) GTEST_SKIP() << "locking line settings needs root";
  EXPECT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 0);
  EXPECT_EQ(_AcionaGuilhotina(), 0) << "a frame went to a port reported as not open";
  EXPECT_EQ(_Le_Status(), 1);
  EXPECT_EQ(_FechaPortaSerial(), 0) << "the port was kept";
  EXPECT_TRUE(pty.drain().empty());
  // Nothing holds the port: another program can take it.
  const int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the port stayed locked";
  ::close(other);
  const termios unlock{};
  ::ioctl(pty.slave(), TIOCSLCKTRMIOS, &unlock);
}

// ---- Devices that are not terminals ------------------------------------------------------------------------

class Directory {
 public:
  Directory() {
    // In the working directory (the build tree), not /tmp: a /tmp mounted nodev would not open device nodes.
    char name[] = "tavropos-devices-XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~Directory() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A printer-class stand-in: a character device node of its own (the kernel's null or zero device), not a terminal.
// /dev/null itself would do, but its lock would be shared with every other test run on the machine.
TEST_F(Hostile, CharacterDeviceThatIsNotATerminalOpensWithoutLineSettings) {
  Directory dir;
  const std::string lp = dir / "lp0";
  const std::string zero = dir / "lp1";
  if (::mknod(lp.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 || ::mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)))
    GTEST_SKIP() << "making device nodes needs root";
  if (const int probe = ::open(lp.c_str(), O_RDWR); probe >= 0)
    ::close(probe);
  else
    GTEST_SKIP() << "device nodes do not open on this file system (mounted nodev)";

  ASSERT_EQ(_AbrePortaSerial(lp.c_str(), 1), 1);
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_EQ(_ImprimeTexto(std::string(5000, 'p').c_str(), 0, 0, 0, 0), 1);
  // Held exclusively like a serial line.
  const int other = ::open(lp.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "a second user could take the device";
  ::close(other);
  // The device reads as its end: no status, at once.
  EXPECT_LT(timed([] { EXPECT_EQ(_Le_Status(), 1); }), kAtOnceMs);
  EXPECT_LT(timed([] { EXPECT_EQ(_Le_Status_Gaveta(), 0); }), kAtOnceMs);
  EXPECT_EQ(_FechaPortaSerial(), 1);

  // A device that streams bytes nobody asked for is no printer that answers: the zero device's 00 would read as
  // "paper present" (family 2) or "drawer signal low", but another 00 waits right behind it.
  for (const int32_t family : {0, 2}) {
    SCOPED_TRACE(family);
    ASSERT_EQ(_AbrePortaSerial(zero.c_str(), family), 1);
    EXPECT_EQ(_Le_Status(), 1);
    EXPECT_EQ(TavroPos_LastError(nullptr, 0), TAVROPOS_E_BAD_REPLY);
    EXPECT_EQ(_Le_Status_Gaveta(), 0);
    EXPECT_EQ(TavroPos_LastError(nullptr, 0), TAVROPOS_E_BAD_REPLY);
    EXPECT_EQ(_FechaPortaSerial(), 1);
    TavroPos_Printer* p = TavroPos_Open(zero.c_str(), family);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TavroPos_Confirm(p, 1000), 0);
    EXPECT_EQ(TavroPos_LastError(nullptr, 0), TAVROPOS_E_BAD_REPLY);
    EXPECT_EQ(TavroPos_Close(p), 1);
  }
}

TEST_F(Hostile, CaptureFileKeepsEveryFrameAfterWhatItHeld) {
  Directory dir;
  const std::string capture = dir / "capture.bin";
  EXPECT_EQ(_AbrePortaSerial(capture.c_str(), 1), 0) << "a capture file must exist already";
  EXPECT_FALSE(std::filesystem::exists(capture));

  { std::ofstream(capture, std::ios::binary) << "kept"; }
  ASSERT_EQ(_AbrePortaSerial(capture.c_str(), 1), 1);
  ASSERT_EQ(_ImprimeTexto("primeira linha", 0, 0, 0, 0), 1);
  ASSERT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_LT(timed([] { EXPECT_EQ(_Le_Status(), 1); }), kAtOnceMs) << "a file gives no status";
  EXPECT_EQ(_FechaPortaSerial(), 1);
  ASSERT_EQ(_AbrePortaSerial(capture.c_str(), 1), 1);
  ASSERT_EQ(_Abre_Gaveta(), 1);
  EXPECT_EQ(_FechaPortaSerial(), 1);

  Bytes want{'k', 'e', 'p', 't'};
  const Bytes text = textFrame("primeira linha");
  want.insert(want.end(), text.begin(), text.end());
  want.insert(want.end(), kCut.begin(), kCut.end());
  want.insert(want.end(), kRealTime.begin(), kRealTime.end());  // the status request is a frame like any other
  for (uint8_t b : {0x1B, 0x70, 0x00, 0x3C, 0x78}) want.push_back(b);
  EXPECT_EQ(tavrotest::hex(fileBytes(capture)), tavrotest::hex(want));
}

TEST_F(Hostile, OtherKindsOfFileAreRefused) {
  Directory dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(_AbrePortaSerial(fifo.c_str(), 1), 0) << "a pipe";
  EXPECT_EQ(_AbrePortaSerial((dir / "").c_str(), 1), 0) << "a directory";
  EXPECT_EQ(_AcionaGuilhotina(), 0);
  EXPECT_EQ(_FechaPortaSerial(), 0);
}

// ---- Addresses with a port ---------------------------------------------------------------------------------

TEST_F(Hostile, AddressMayNameItsPort) {
  tavrotest::Listener standard("127.0.12.5");
  tavrotest::Listener other("127.0.12.5", 9101);
  tavrotest::Listener highest("127.0.12.5", 65535);
  for (auto [address, listener] : {std::pair{"127.0.12.5:9101", &other},
                                   {"127.0.12.5:65535", &highest},
                                   {"127.0.12.5:9100", &standard},
                                   {"127.0.12.5", &standard}}) {
    SCOPED_TRACE(address);
    ASSERT_EQ(_AbreSocket(address, 1), 1);
    ASSERT_TRUE(listener->accept());
    EXPECT_EQ(_AcionaGuilhotina(), 1);
    EXPECT_EQ(listener->read(3), kCut);
    EXPECT_EQ(_FechaSocket(), 1);
  }

  for (const char* address :
       {"127.0.12.5:0", "127.0.12.5:65536", "127.0.12.5:99999", "127.0.12.5:123456", "127.0.12.5:", "127.0.12.5:9101x",
        "127.0.12.5:9101 ", "127.0.12.5: 9101", "127.0.12.5:+9101", "127.0.12.5:-1", "127.0.12.5:9101:1",
        "127.0.12.5:0x23", "127.0.12.5::9101", "localhost:9101", "printer:9100", ":9101", "127.0.12.5/9101"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(_AbreSocket(address, 1), 0);
    EXPECT_EQ(_FechaSocket(), 0);
  }
  for (auto* listener : {&standard, &other, &highest})
    EXPECT_FALSE(tavrotest::waitReadable(listener->listenFd(), 100)) << "a refused address was connected";
}

}  // namespace
