// tavropos-sim as a program: its endpoints, its output folder and its options, over raw sockets and
// the pseudo-terminal (no library involved).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "render/Image.h"
#include "support/SimProcess.h"

using simtest::SimProcess;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

int connectTo(const std::string& ip) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9100);
  ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void send(int fd, const std::string& s) { ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

// The reply bytes that arrive within `ms`.
std::string replies(int fd, size_t want, int ms = 2000) {
  std::string out;
  while (out.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) break;
    char buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

const std::string kStatus = "\x10\x04\x01";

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

TEST(App, RefusesBadOptions) {
  for (std::vector<std::string> bad : {std::vector<std::string>{"--width", "500"},
                                       {"--listen", "nowhere"},
                                       {"--logo", "0=x.png"},
                                       {"--frobnicate"},
                                       {"--no-tcp", "--no-serial"},
                                       {"--logo", "3=/nonexistent.png"}}) {
    SimProcess sim(bad);
    EXPECT_FALSE(sim.waitReady());
    EXPECT_EQ(sim.stop(), 2) << bad[0] << "\n" << sim.log();
  }
}

TEST(App, NotReadyWritesNothingButAnswers) {
  SimProcess sim({"--listen", "127.0.20.3:9100", "--no-serial", "--paper-out"});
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
  send(fd, simtest::readFile(TAVROPOS_SIM_FIXTURES "/sample-receipt.bin") + "still open\n");
  ASSERT_TRUE(sim.waitReceipt(1)) << sim.log();
  std::this_thread::sleep_for(300ms);  // the window's live view redraws the open receipt meanwhile
  send(fd, kStatus);
  EXPECT_EQ(replies(fd, 1), "\x16");
  EXPECT_EQ(sim.stop(), 0) << sim.log();  // SIGTERM closes the window; the open receipt is written
  ::close(fd);
  EXPECT_EQ(sim.receiptCount(), 2);
  EXPECT_EQ(sim.transcript(2), "still open\n[end of job without cut]\n");
}
