// SPDX-License-Identifier: MIT
// Serial port (termios, or a plain character device or capture file) and TCP link (BSD sockets) for POSIX
// systems.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "transport.h"

namespace tavropos {

int64_t nowMs() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

namespace {

enum class Wait { kReady, kTimedOut, kCancelled };

bool cancelled(const CancelFlag* cancel) { return cancel != nullptr && cancel->load(std::memory_order_acquire); }

// Waits for `events` on fd until the deadline, in slices while there is a cancel flag to look at. A deadline that
// has passed still gets one look without waiting, so a wait of 0 ms sees what is already there.
Wait waitFor(int fd, short events, int64_t deadlineMs, const CancelFlag* cancel = nullptr) {
  for (;;) {
    if (cancelled(cancel)) return Wait::kCancelled;
    const int64_t left = deadlineMs - nowMs();
    int slice = left > 0 ? static_cast<int>(left) : 0;
    if (cancel != nullptr && slice > kCancelSliceMs) slice = kCancelSliceMs;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, slice);
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0 ? Wait::kReady : Wait::kTimedOut;
    if (r < 0) {
      if (errno == EINTR) continue;
      return Wait::kTimedOut;
    }
    if (left <= slice) return cancelled(cancel) ? Wait::kCancelled : Wait::kTimedOut;
  }
}

int64_t writeDeadline(size_t n) {
  return nowMs() + kWriteTimeoutConstantMs + static_cast<int64_t>(n) * kWriteTimeoutPerByteMs;
}

// Writes all n bytes to a non-blocking descriptor, continuing partial writes until the deadline.
template <typename WriteOnce>
Transfer writeAll(int fd, const uint8_t* bytes, size_t n, const CancelFlag* cancel, WriteOnce writeOnce) {
  // The clock is read only when the write has to wait: a frame the system takes at once costs no more.
  int64_t deadline = -1;
  Transfer t;
  while (t.done < n) {
    const ssize_t w = writeOnce(fd, bytes + t.done, n - t.done);
    if (w > 0) {
      t.done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (deadline < 0) deadline = writeDeadline(n);
      const Wait w = waitFor(fd, POLLOUT, deadline, cancel);
      if (w != Wait::kReady) {
        t.outcome = w == Wait::kCancelled ? Transfer::Outcome::kCancelled : Transfer::Outcome::kTimedOut;
        return t;
      }
      continue;
    }
    t.outcome = Transfer::Outcome::kFailed;
    t.error = w < 0 ? errno : EIO;
    return t;
  }
  t.outcome = Transfer::Outcome::kSent;
  return t;
}

speed_t speedFor(int32_t baudRate) { return baudRate == 9600 ? B9600 : B115200; }

// The settings a printer line needs, applied to what the line had.
void makeRaw(termios& tio, int32_t baudRate) {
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
  (void)::cfsetispeed(&tio, speedFor(baudRate));
  (void)::cfsetospeed(&tio, speedFor(baudRate));
}

// tcsetattr succeeds when any part of the change took; a line that kept part of its old settings (a driver that
// cannot do them, settings locked by the administrator) is no printer line of ours.
bool sameLine(const termios& want, const termios& got) {
  constexpr tcflag_t kInput = IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | INPCK;
  constexpr tcflag_t kControl = CSIZE | PARENB | CSTOPB | CRTSCTS | CREAD;
  constexpr tcflag_t kLocal = ECHO | ICANON | ISIG | IEXTEN;
  return (want.c_iflag & kInput) == (got.c_iflag & kInput) && (want.c_oflag & OPOST) == (got.c_oflag & OPOST) &&
         (want.c_cflag & kControl) == (got.c_cflag & kControl) && (want.c_lflag & kLocal) == (got.c_lflag & kLocal) &&
         want.c_cc[VMIN] == got.c_cc[VMIN] && want.c_cc[VTIME] == got.c_cc[VTIME] &&
         ::cfgetospeed(&want) == ::cfgetospeed(&got) && ::cfgetispeed(&want) == ::cfgetispeed(&got);
}

}  // namespace

const char* systemErrorText(int error, char* buffer, size_t size) noexcept {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  // The untranslated text: no message catalogue is loaded, nothing is allocated.
  if (const char* text = ::strerrordesc_np(error)) return text;
  std::snprintf(buffer, size, "error %d", error);
  return buffer;
#else
  if (::strerror_r(error, buffer, size) != 0) std::snprintf(buffer, size, "error %d", error);
  return buffer;
#endif
}

bool isConnectionReset(int error) noexcept { return error == ECONNRESET || error == EPIPE; }

// ---- Serial port --------------------------------------------------------------------------------------------

SerialPort::OpenResult SerialPort::open(const char* name, int32_t baudRate, int& error) {
  error = 0;
  // Non-blocking so that opening a line without carrier cannot hang; reads and writes wait with poll instead.
  const int fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    if (error == EACCES || error == EPERM) return OpenResult::kDenied;
    if (error == EBUSY) return OpenResult::kInUse;  // a line another program holds in exclusive mode
    return OpenResult::kOpenFailed;
  }
  auto giveUp = [&](OpenResult result, int why) {
    (void)::ioctl(fd, TIOCNXCL);
    ::close(fd);
    error = why;
    return result;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return giveUp(OpenResult::kOpenFailed, errno);
  // A printer is a line, a device or a capture file; frames written to a disk or a pipe would go astray.
  if (!S_ISCHR(st.st_mode) && !S_ISREG(st.st_mode)) return giveUp(OpenResult::kWrongKind, 0);
  // Exclusive use: the advisory lock keeps out root and ourselves, TIOCEXCL (below) other programs on a line.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return giveUp(errno == EWOULDBLOCK ? OpenResult::kInUse : OpenResult::kOpenFailed, errno);

  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    if (errno != ENOTTY && errno != EINVAL) return giveUp(OpenResult::kConfigFailed, errno);
    // Not a terminal: a printer-class or parallel device takes the bytes as they are, a capture file keeps them
    // after what it holds already.
    if (S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, O_APPEND | O_NONBLOCK) != 0)
      return giveUp(OpenResult::kOpenFailed, errno);
    handle_ = fd;
    kind_ = S_ISREG(st.st_mode) ? Kind::kCapture : Kind::kDevice;
    torn_ = false;
    return OpenResult::kOpened;
  }
  (void)::ioctl(fd, TIOCEXCL);
  makeRaw(tio, baudRate);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return giveUp(OpenResult::kConfigFailed, errno);
  termios applied{};
  if (::tcgetattr(fd, &applied) != 0) return giveUp(OpenResult::kConfigFailed, errno);
  if (!sameLine(tio, applied)) return giveUp(OpenResult::kConfigFailed, EINVAL);

  // Drop DTR, then RTS; a line without modem signals (a pseudo-terminal) refuses, which is fine.
  int bits = TIOCM_DTR;
  (void)::ioctl(fd, TIOCMBIC, &bits);
  bits = TIOCM_RTS;
  (void)::ioctl(fd, TIOCMBIC, &bits);
  handle_ = fd;
  kind_ = Kind::kTerminal;
  torn_ = false;
  return OpenResult::kOpened;
}

bool SerialPort::close() {
  if (handle_ == kNoHandle) return false;
  const int fd = static_cast<int>(handle_);
  handle_ = kNoHandle;
  if (kind_ == Kind::kTerminal) {
    // The torn frame's rest would otherwise go on to the printer, and the close would wait for it (up to the
    // line's closing wait, 30 s on a serial port) while the printer takes nothing.
    if (torn_) (void)::tcflush(fd, TCOFLUSH);
    (void)::ioctl(fd, TIOCNXCL);  // the exclusive mode outlives the descriptor on some lines
  }
  torn_ = false;
  return ::close(fd) == 0;
}

Transfer SerialPort::write(const uint8_t* bytes, size_t n) {
  if (handle_ == kNoHandle) return {};
  if (torn_) return {Transfer::Outcome::kTorn, 0, 0};
  if (cancelled(cancel_)) return {Transfer::Outcome::kCancelled, 0, 0};
  Transfer t = writeAll(static_cast<int>(handle_), bytes, n, cancel_,
                        [](int fd, const uint8_t* p, size_t len) { return ::write(fd, p, len); });
  if (!t.sent() && t.done > 0) torn_ = true;
  return t;
}

ReplyRead SerialPort::readByte(uint8_t& byte, int timeoutMs) {
  if (handle_ == kNoHandle || torn_ || kind_ == Kind::kCapture) return ReplyRead::kCannotRead;
  const int fd = static_cast<int>(handle_);
  const int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    if (const Wait w = waitFor(fd, POLLIN, deadline, cancel_); w != Wait::kReady)
      return w == Wait::kCancelled ? ReplyRead::kCancelled : ReplyRead::kTimedOut;
    const ssize_t r = ::read(fd, &byte, 1);
    if (r == 1) return ReplyRead::kReceived;
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return r == 0 ? ReplyRead::kEnded : ReplyRead::kCannotRead;  // end of file, or a device that cannot read
  }
}

// ---- TCP link -----------------------------------------------------------------------------------------------

TcpLink::ConnectResult TcpLink::connect(const uint8_t (&address)[4], uint16_t port, int& error) {
  error = 0;
  resetOnArrival_ = false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    error = errno;
    return ConnectResult::kFailed;
  }

  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  std::memcpy(&peer.sin_addr.s_addr, address, 4);

  // Non-blocking while connecting, so that the connect waits with poll under its bound.
  ConnectResult result = ConnectResult::kConnected;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    result = ConnectResult::kFailed;
    error = errno;
    if (errno == EINPROGRESS) {
      if (waitFor(fd, POLLOUT, nowMs() + kConnectTimeoutMs) == Wait::kReady) {
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        // A refused connect is ECONNREFUSED; ECONNRESET means it was made and reset before this look (a
        // printer that hangs up as it accepts, on a busy host): whether the connect succeeds must not
        // depend on when this thread got to look.
        resetOnArrival_ = error == ECONNRESET;
        if (resetOnArrival_) error = 0;
        result = error == 0 ? ConnectResult::kConnected : ConnectResult::kFailed;
      } else {
        result = ConnectResult::kTimedOut;
        error = ETIMEDOUT;
      }
    }
    if (error == ECONNREFUSED) result = ConnectResult::kRefused;
  }
  // Connected, the socket blocks again: sends ask for no waiting each (MSG_DONTWAIT) and wait with poll under
  // their bound, and a status reply is awaited in the receive itself, bounded by the receive time-out, which
  // saves a poll per status round trip.
  const timeval replyBound{kStatusReadTimeoutMs / 1000, (kStatusReadTimeoutMs % 1000) * 1000};
  if (result == ConnectResult::kConnected &&
      (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
       ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &replyBound, sizeof replyBound) != 0)) {
    result = ConnectResult::kFailed;
    error = errno;
  }
  if (result != ConnectResult::kConnected) {
    ::close(fd);
    return result;
  }
  // Frames and status requests are small and must leave at once.
  int on = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  handle_ = fd;
  torn_ = false;
  return result;
}

void TcpLink::close() {
  if (handle_ == kNoHandle) return;
  (void)::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
  torn_ = false;
  resetOnArrival_ = false;
}

void TcpLink::tear() {
  // Shut both ways at once: the printer sees the end of the job after the part it got, and drops that part
  // instead of waiting for the rest. Frames that went out whole before it are still delivered.
  torn_ = true;
  (void)::shutdown(static_cast<int>(handle_), SHUT_RDWR);
}

bool TcpLink::peerGone(int& error) {
  // A printer that hung up still lets the first sends through (its reset comes only as their answer). One poll
  // without waiting sees the end of its stream or a reset; it takes no socket lock, unlike a peeking receive.
  pollfd p{static_cast<int>(handle_), POLLRDHUP, 0};
  error = 0;
  if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0) return false;
  if (p.revents & POLLERR) {
    socklen_t len = sizeof error;
    if (::getsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error == 0)
      error = ECONNRESET;
  } else if (resetOnArrival_) {
    error = ECONNRESET;  // taken from the socket at the connect
  }
  return true;
}

Transfer TcpLink::send(const uint8_t* bytes, size_t n, bool checkPeer) {
  if (handle_ == kNoHandle) return {};
  if (torn_) return {Transfer::Outcome::kTorn, 0, 0};
  const int fd = static_cast<int>(handle_);
  int error = 0;
  if (checkPeer && peerGone(error)) {
    tear();
    return {error == 0 ? Transfer::Outcome::kPeerClosed : Transfer::Outcome::kFailed, 0, error};
  }
  // MSG_NOSIGNAL: a printer that went away makes the send fail instead of raising SIGPIPE in the host.
  if (cancelled(cancel_)) return {Transfer::Outcome::kCancelled, 0, 0};
  Transfer t = writeAll(fd, bytes, n, cancel_, [](int s, const uint8_t* p, size_t len) {
    return ::send(s, p, len, MSG_NOSIGNAL | MSG_DONTWAIT);
  });
  if (t.outcome == Transfer::Outcome::kFailed || (!t.sent() && t.done > 0)) tear();
  return t;
}

ReplyRead TcpLink::receive(uint8_t* buffer, size_t capacity, size_t& got, int timeoutMs) {
  got = 0;
  if (handle_ == kNoHandle || torn_) return ReplyRead::kCannotRead;
  const int fd = static_cast<int>(handle_);
  const int64_t deadline = nowMs() + timeoutMs;
  // The full bound is the socket's own receive time-out (when nothing can cancel the wait); a shorter wait, what
  // is left after a signal, or a wait a close may cancel, is waited for with poll.
  bool waitInReceive = timeoutMs == kStatusReadTimeoutMs && cancel_ == nullptr;
  for (;;) {
    if (!waitInReceive) {
      const Wait w = waitFor(fd, POLLIN, deadline, cancel_);
      if (w != Wait::kReady) return w == Wait::kCancelled ? ReplyRead::kCancelled : ReplyRead::kTimedOut;
    }
    const ssize_t r = ::recv(fd, buffer, capacity, waitInReceive ? 0 : MSG_DONTWAIT);
    if (r > 0) {
      got = static_cast<size_t>(r);
      return ReplyRead::kReceived;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitInReceive) return ReplyRead::kTimedOut;
      continue;
    }
    if (r < 0 && errno == EINTR) {
      waitInReceive = false;
      continue;
    }
    tear();  // the peer closed, or the receive failed: nothing more can come on this connection
    return r == 0 ? ReplyRead::kEnded : ReplyRead::kCannotRead;
  }
}

}  // namespace tavropos
