// SPDX-License-Identifier: MIT
#include "Endpoints.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavrosim {

namespace {
// Room in line for many clients: those waiting behind a busy one wait to connect instead of timing out.
constexpr int kBacklog = 64;
}  // namespace

TcpListener::~TcpListener() {
  if (fd_ >= 0) ::close(fd_);
}

// Checks the address before it makes the socket, so a bad address leaves nothing to undo. A
// failure from bind or listen closes the socket and puts fd_ back to -1, which the other methods
// take as not open.
bool TcpListener::open(const std::string& address, uint16_t port, std::string& error) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    error = "not an IPv4 address: " + address;
    return false;
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Read before smallWindow() can change it, so that the usual size can be put back later.
  socklen_t bufLen = sizeof usualBuffer_;
  ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &usualBuffer_, &bufLen);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, kBacklog) != 0) {
    // The message is built before close(), which may overwrite errno.
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // With port 0 the kernel picks a free port; reading the address back lets where() show the real
  // one.
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  address_ = address;
  port_ = ntohs(a.sin_port);
  return true;
}

int TcpListener::accept(std::string& peer) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  int c = ::accept4(fd_, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
  if (c < 0) return -1;
  // Small replies go out at once instead of being held back to be joined with later ones.
  int one = 1;
  ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
  peer = std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
  return c;
}

void TcpListener::smallWindow(bool on) {
  // Before open() the call is dropped and small_ stays as it was, so the same request made after
  // open() still takes effect.
  if (on == small_ || fd_ < 0) return;
  // Set on the listening socket, from which accepted ones inherit it. If 131072 was read back at
  // open(), 65536 is given here and the kernel makes it 131072 again.
  small_ = on;
  // The kernel doubles what it is given; the usual size read back is the doubled one.
  const int bytes = on ? 4096 : usualBuffer_ / 2;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void TcpListener::pause() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RD);  // a listening socket stops listening
}

void TcpListener::resume() {
  if (fd_ >= 0) ::listen(fd_, kBacklog);
}

PseudoTerminal::~PseudoTerminal() {
  if (!link_.empty()) {
    // lstat looks at the link itself, so a regular file that has since taken its place is left
    // alone.
    struct stat st {};
    if (::lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link_.c_str());
  }
  if (fd_ >= 0) ::close(fd_);
}

bool PseudoTerminal::open(const std::string& link, std::string& error) {
  fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The client's side cannot be opened until grantpt and unlockpt have both succeeded. On failure
  // the descriptor stays in fd_ for the destructor to close.
  if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) {
    error = std::string("pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128] = {};
  if (::ptsname_r(fd_, name, sizeof name) != 0) {
    error = "ptsname failed";
    return false;
  }
  path_ = name;
  // Raw until the client says otherwise, so nothing is echoed back or translated.
  termios t{};
  if (::tcgetattr(fd_, &t) == 0) {
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B9600);
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  if (!link.empty()) {
    struct stat st {};
    // lstat also finds a link whose target is gone, such as one left by an earlier run; stat would
    // miss it and symlink() would then fail because the name exists.
    if (::lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        error = link + " exists and is not a symlink";
        return false;
      }
      ::unlink(link.c_str());
    }
    if (::symlink(path_.c_str(), link.c_str()) != 0) {
      error = "cannot make symlink " + link + ": " + std::strerror(errno);
      return false;
    }
    // Set only once the link is made, so the destructor does not remove one that this object did
    // not create.
    link_ = link;
  }
  return true;
}

// Both sides of a pseudo-terminal share one set of line settings, so the master can read what the
// client set. A speed outside the table gives 0.
long PseudoTerminal::lineSpeed() const {
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return 0;
  static constexpr std::pair<speed_t, long> kSpeeds[] = {
      {B1200, 1200},   {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
  };
  const speed_t s = ::cfgetospeed(&t);
  for (auto [code, bps] : kSpeeds)
    if (code == s) return bps;
  return 0;
}

std::string PseudoTerminal::framing() const {
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return "?";
  char bits = '8';
  switch (t.c_cflag & CSIZE) {
    case CS5:
      bits = '5';
      break;
    case CS6:
      bits = '6';
      break;
    case CS7:
      bits = '7';
      break;
    default:
      break;
  }
  // PARODD counts only while PARENB is on. Seven bits with PARENB alone and one stop bit read as
  // "7E1".
  const char parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
  const char stop = (t.c_cflag & CSTOPB) ? '2' : '1';
  return std::string{bits, parity, stop};
}

}  // namespace tavrosim
