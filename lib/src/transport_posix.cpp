// Serial port (termios) and TCP link (BSD sockets) for POSIX systems.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "transport.h"

namespace tavropos {
namespace {

int64_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Waits for `events` on fd until the deadline; false on time-out or error.
bool waitFor(int fd, short events, int64_t deadlineMs) {
  for (;;) {
    const int64_t left = deadlineMs - nowMs();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

int64_t writeDeadline(size_t n) {
  return nowMs() + kWriteTimeoutConstantMs + static_cast<int64_t>(n) * kWriteTimeoutPerByteMs;
}

// Writes all n bytes to a non-blocking descriptor, continuing partial writes until the deadline.
template <typename WriteOnce>
bool writeAll(int fd, const uint8_t* bytes, size_t n, WriteOnce writeOnce) {
  const int64_t deadline = writeDeadline(n);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = writeOnce(fd, bytes + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd, POLLOUT, deadline)) return false;
      continue;
    }
    return false;
  }
  return true;
}

speed_t speedFor(int32_t baudRate) { return baudRate == 9600 ? B9600 : B115200; }

}  // namespace

// ---- Serial port --------------------------------------------------------------------------------------------

SerialPort::OpenResult SerialPort::open(const char* name, int32_t baudRate) {
  // Non-blocking so that opening a line without carrier cannot hang; reads and writes wait with poll instead.
  const int fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenResult::kOpenFailed;
  // Exclusive use: TIOCEXCL keeps other programs out, the advisory lock also keeps out root and ourselves.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return OpenResult::kOpenFailed;
  }
  (void)::ioctl(fd, TIOCEXCL);
  handle_ = fd;

  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return OpenResult::kConfigFailed;
  // Raw 8N1, no parity, one stop bit, no hardware or software flow control, receiver on.
  tio.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  // One status byte is awaited for at most 2000 ms.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = kStatusReadTimeoutMs / 100;
  if (::cfsetispeed(&tio, speedFor(baudRate)) != 0 || ::cfsetospeed(&tio, speedFor(baudRate)) != 0)
    return OpenResult::kConfigFailed;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return OpenResult::kConfigFailed;

  // Drop DTR, then RTS; a line without modem signals (a pseudo-terminal) refuses, which is fine.
  int bits = TIOCM_DTR;
  (void)::ioctl(fd, TIOCMBIC, &bits);
  bits = TIOCM_RTS;
  (void)::ioctl(fd, TIOCMBIC, &bits);
  return OpenResult::kOpened;
}

bool SerialPort::close() {
  if (handle_ == kNoHandle) return false;
  const int fd = static_cast<int>(handle_);
  handle_ = kNoHandle;
  (void)::ioctl(fd, TIOCNXCL);  // the exclusive mode outlives the descriptor on some lines
  return ::close(fd) == 0;
}

bool SerialPort::write(const uint8_t* bytes, size_t n) {
  if (handle_ == kNoHandle) return false;
  return writeAll(static_cast<int>(handle_), bytes, n,
                  [](int fd, const uint8_t* p, size_t len) { return ::write(fd, p, len); });
}

void SerialPort::discardInput() {
  if (handle_ != kNoHandle) (void)::tcflush(static_cast<int>(handle_), TCIFLUSH);
}

bool SerialPort::readByte(uint8_t& byte) {
  if (handle_ == kNoHandle) return false;
  const int fd = static_cast<int>(handle_);
  const int64_t deadline = nowMs() + kStatusReadTimeoutMs;
  for (;;) {
    if (!waitFor(fd, POLLIN, deadline)) return false;
    const ssize_t r = ::read(fd, &byte, 1);
    if (r == 1) return true;
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return false;  // end of file or a line error
  }
}

// ---- TCP link -----------------------------------------------------------------------------------------------

bool TcpLink::connect(const uint8_t (&address)[4]) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return false;

  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(kPrinterPort);
  std::memcpy(&peer.sin_addr.s_addr, address, 4);

  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
  if (!connected && errno == EINPROGRESS && waitFor(fd, POLLOUT, nowMs() + kConnectTimeoutMs)) {
    int error = 0;
    socklen_t len = sizeof error;
    connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
  }
  if (!connected) {
    ::close(fd);
    return false;
  }
  // Frames and status requests are small and must leave at once.
  int on = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  handle_ = fd;
  return true;
}

void TcpLink::close() {
  if (handle_ == kNoHandle) return;
  (void)::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

bool TcpLink::send(const uint8_t* bytes, size_t n) {
  if (handle_ == kNoHandle) return false;
  // MSG_NOSIGNAL: a printer that went away makes the send fail instead of raising SIGPIPE in the host.
  return writeAll(static_cast<int>(handle_), bytes, n,
                  [](int fd, const uint8_t* p, size_t len) { return ::send(fd, p, len, MSG_NOSIGNAL); });
}

void TcpLink::discardInput() {
  if (handle_ == kNoHandle) return;
  uint8_t scrap[512];
  // Bounded, so a peer that never stops talking cannot hold the call.
  for (int i = 0; i < 256; ++i) {
    const ssize_t r = ::recv(static_cast<int>(handle_), scrap, sizeof scrap, MSG_DONTWAIT);
    if (r <= 0) return;
  }
}

size_t TcpLink::receive(uint8_t* buffer, size_t capacity) {
  if (handle_ == kNoHandle) return 0;
  const int fd = static_cast<int>(handle_);
  const int64_t deadline = nowMs() + kStatusReadTimeoutMs;
  for (;;) {
    if (!waitFor(fd, POLLIN, deadline)) return 0;
    const ssize_t r = ::recv(fd, buffer, capacity, 0);
    if (r > 0) return static_cast<size_t>(r);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return 0;  // the peer closed, or the receive failed
  }
}

}  // namespace tavropos
