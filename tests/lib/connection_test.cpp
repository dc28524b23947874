// SPDX-License-Identifier: MIT
// Connection state and transports: line settings, where frames go in each state, exclusive serial use, the
// bounded TCP connect and what happens when the printer goes away.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>

#include <cstring>
#include <string>
#include <thread>

#include "TavroPos.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;

const Bytes kCut{0x1D, 0x56, 0x00};
const Bytes kDrawerPulse{0x1B, 0x70, 0x00, 0x3C, 0x78};

// Leaves the library in its idle state whatever a test did.
class Connection : public ::testing::Test {
 protected:
  void TearDown() override {
    _FechaSocket();
    _FechaPortaSerial();
  }
};

struct LineCase {
  int32_t familyCode;
  speed_t speed;
};

class LineSettings : public Connection, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSettings, RawEightNoneOneWithoutFlowControl) {
  tavrotest::Pty pty;
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), GetParam().familyCode), 1);
  const termios t = pty.settings();
  EXPECT_EQ(cfgetospeed(&t), GetParam().speed);
  EXPECT_EQ(cfgetispeed(&t), GetParam().speed);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << "parity, two stop bits or hardware flow control";
  EXPECT_NE(t.c_cflag & CREAD, 0u) << "receiver off";
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u) << "software flow control";
  EXPECT_EQ(t.c_oflag & OPOST, 0u) << "output post-processing would alter the frames";
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 20);
  // Raw means raw: bytes the line discipline would otherwise translate arrive untouched.
  const Bytes awkward{0x1B, 0x40, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x7F, 0x0A};
  char list[] = "10,13,17,19,3,127";
  ASSERT_EQ(_ComandoTx(list), 1);
  EXPECT_EQ(pty.read(awkward.size()), awkward);
}

INSTANTIATE_TEST_SUITE_P(FamilyCodes, LineSettings,
                         ::testing::Values(LineCase{0, B115200}, LineCase{1, B115200}, LineCase{2, B115200},
                                           LineCase{3, B9600}, LineCase{7, B115200}, LineCase{-1, B115200}));

TEST_F(Connection, SerialOpenAndCloseRules) {
  tavrotest::Pty pty;
  EXPECT_EQ(_AbrePortaSerial("/dev/tavropos-no-such-port", 1), 0);
  EXPECT_EQ(_AcionaGuilhotina(), 0) << "no port: nothing can be delivered";
  EXPECT_EQ(_FechaPortaSerial(), 0);

  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 1);
  // Opening again releases the first handle, so the same port opens again instead of failing as "in use".
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 3), 1);
  EXPECT_EQ(cfgetospeed(&static_cast<const termios&>(pty.settings())), B9600);
  ASSERT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_EQ(pty.read(3), kCut);

  EXPECT_EQ(_FechaPortaSerial(), 1);
  EXPECT_EQ(_FechaPortaSerial(), 0);
  EXPECT_EQ(_AcionaGuilhotina(), 0);
  EXPECT_TRUE(pty.drain().empty()) << "a closed port received bytes";
}

TEST_F(Connection, SerialPortIsHeldExclusively) {
  tavrotest::Pty pty;
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 1);
  // Another user of the port (root included) cannot take it while the library holds it.
  const int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_TRUE(other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0) << "a second user could take the port";
  if (other >= 0) ::close(other);
  ASSERT_EQ(_FechaPortaSerial(), 1);
  const int after = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(after, 0) << "the port stayed locked after close";
  EXPECT_EQ(::flock(after, LOCK_EX | LOCK_NB), 0);
  ::close(after);
}

TEST_F(Connection, SocketOpenAndCloseRules) {
  tavrotest::Listener printer("127.0.2.1");
  EXPECT_EQ(_FechaSocket(), 0);
  ASSERT_EQ(_AbreSocket("127.0.2.1", 0), 1);
  ASSERT_TRUE(printer.accept());
  // Already connected: refused, the link is kept, but the family code follows the latest call.
  EXPECT_EQ(_AbreSocket("127.0.2.1", 2), 0);
  EXPECT_FALSE(tavrotest::waitReadable(printer.listenFd(), 200)) << "a second connection was made";
  std::thread reply([&] {
    EXPECT_EQ(printer.read(3), (Bytes{0x1B, 0x76, 0x01})) << "family code 2 asks with ESC v 1";
    printer.write({0x00});
  });
  EXPECT_EQ(_Le_Status(), 24);
  reply.join();
  EXPECT_EQ(_FechaSocket(), 1);
  EXPECT_EQ(_FechaSocket(), 0);
  EXPECT_EQ(_AcionaGuilhotina(), 0);
}

TEST_F(Connection, FramesFollowTheActiveTransport) {
  tavrotest::Pty pty;
  tavrotest::Listener printer("127.0.2.2");
  ASSERT_EQ(_AbreSocket("127.0.2.2", 1), 1);
  ASSERT_TRUE(printer.accept());
  // Serial opened while TCP is active: the port is opened, but frames keep going to the socket.
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 1);
  ASSERT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_EQ(printer.read(3), kCut);
  EXPECT_TRUE(pty.drain().empty());
  // After the socket closes, frames go to the port again.
  ASSERT_EQ(_FechaSocket(), 1);
  ASSERT_EQ(_Abre_Gaveta(), 1);
  EXPECT_EQ(pty.read(5), kDrawerPulse);
  EXPECT_TRUE(printer.drain().empty());
}

TEST_F(Connection, AddressesThatAreNotDottedIPv4AreRefusedWithoutConnecting) {
  tavrotest::Listener printer("127.0.2.3");
  for (const char* ip : {"", "127.0.2", "127.0.2.3.4", "127.0.2.256", "127.0.2.-3", " 127.0.2.3", "127.0.2.3 ",
                         "localhost", "127.0.2.0003", "127..2.3", "0x7f.0.2.3"}) {
    SCOPED_TRACE(ip);
    EXPECT_EQ(_AbreSocket(ip, 0), 0);
  }
  EXPECT_EQ(_AbreSocket(nullptr, 0), 0);
  EXPECT_EQ(_AbrePortaSerial(nullptr, 0), 0);
  EXPECT_FALSE(tavrotest::waitReadable(printer.listenFd(), 100)) << "a connection was attempted";
  EXPECT_EQ(_FechaSocket(), 0);
}

TEST_F(Connection, MissingTextsAreRefusedNotRead) {
  tavrotest::Listener printer("127.0.2.7");
  ASSERT_EQ(_AbreSocket("127.0.2.7", 0), 1);
  ASSERT_TRUE(printer.accept());
  const int32_t results[] = {
      _ComandoTx(nullptr),
      _ImprimeTexto(nullptr, 0, 0, 0, 0),
      _ImprimeTextoLF(nullptr, 0, 0, 0, 0, 1),
      _ImprimeTextoInvertido(nullptr, 0, 0, 0),
      _ImprimeTexto180(nullptr, 0, 0, 0, 0),
      _ImprimeTxFormatado(nullptr, 0, 0, 1),
      _ImprimeCodigoBarras(0, 2, 0, 0, 0, nullptr),
      _ImprimeCodigoBarras_C(0, 2, 0, 0, 0, nullptr),
      _ImprimeCode128C(nullptr, 0, 0),
      _ImprimeCode128_C(nullptr, 0, 0, 0),
      _ImprimeQRCODE_M1(0, 2, 4, 0, nullptr),
      _ImprimeQRCODE_M2(0, 2, 4, 0, nullptr),
      _ImprimePDF417_M2(0, 1, 1, 0, nullptr),
      _ImprimeDataMatrix_M2(0, 0, 0, 1, nullptr),
  };
  for (size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], 0) << "call " << i;
  EXPECT_TRUE(printer.drain().empty());
}

TEST_F(Connection, RefusedConnectionLeavesNoLink) {
  // Nobody listens on this address: the connect is refused at once.
  EXPECT_EQ(_AbreSocket("127.0.2.4", 0), 0);
  EXPECT_EQ(_AcionaGuilhotina(), 0);
  EXPECT_EQ(_FechaSocket(), 0) << "a failed connect must not leave the TCP transport active";
}

TEST_F(Connection, ConnectThatNeverCompletesGivesUp) {
  // A listener whose backlog is full drops further connection requests, so the connect hangs in SYN-SENT.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(9100);
  ::inet_pton(AF_INET, "127.0.2.5", &a.sin_addr);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(c);
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(_AbreSocket("127.0.2.5", 0), 0);
  EXPECT_LT(tavrotest::millisecondsSince(start), 10000) << "the connect was not bounded";
  EXPECT_EQ(_FechaSocket(), 0);
  for (int c : fillers) ::close(c);
  ::close(fd);
}

TEST_F(Connection, PrinterThatWentAwayFailsSendsWithoutSignallingTheHost) {
  ASSERT_NE(::signal(SIGPIPE, SIG_DFL), SIG_ERR);  // a SIGPIPE would end this test process
  tavrotest::Listener printer("127.0.2.6");
  ASSERT_EQ(_AbreSocket("127.0.2.6", 0), 1);
  ASSERT_TRUE(printer.accept());
  printer.closeClient();
  // The first sends may still be accepted by the local stack; once the reset arrives they fail.
  int32_t last = 1;
  for (int i = 0; i < 50 && last == 1; ++i) {
    last = _AcionaGuilhotina();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(last, 0);
  EXPECT_EQ(_Le_Status(), 1);
  // The transport stays active until it is closed.
  EXPECT_EQ(_FechaSocket(), 1);
}

TEST_F(Connection, SerialWriteThatCannotCompleteGivesUp) {
  tavrotest::Pty pty;
  ASSERT_EQ(_AbrePortaSerial(pty.path().c_str(), 1), 1);
  pty.fillOutput();
  // The line takes nothing more: the write must give up after its bound and say so, not hang or claim success.
  EXPECT_EQ(_AcionaGuilhotina(), 0);
  // Not a byte of it went out, so the link is not torn: once the printer reads again, frames go through.
  pty.drain();
  EXPECT_EQ(_AcionaGuilhotina(), 1);
  EXPECT_EQ(pty.read(3), kCut);
}

}  // namespace
