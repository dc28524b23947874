/* SPDX-License-Identifier: MIT */
// The far ends of the library's two transports, as a printer would present them: a pseudo-terminal standing in
// for the serial cable and a TCP listener on a loopback address, port 9100.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "vectors.h"

namespace peers {

using Bytes = std::vector<uint8_t>;

inline bool waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

// Reads from fd until `count` bytes arrived or `timeoutMs` passed without any byte.
inline Bytes readBytes(int fd, size_t count, int timeoutMs = 2000) {
  Bytes out;
  uint8_t buffer[16384];
  while (out.size() < count && waitReadable(fd, timeoutMs)) {
    const ssize_t r = ::read(fd, buffer, std::min(sizeof buffer, count - out.size()));
    if (r <= 0) break;
    out.insert(out.end(), buffer, buffer + r);
  }
  return out;
}

// Everything that arrives until the line stays quiet for quietMs.
inline Bytes drain(int fd, int quietMs = 100) {
  Bytes out;
  uint8_t buffer[16384];
  while (waitReadable(fd, quietMs)) {
    const ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r <= 0) break;
    out.insert(out.end(), buffer, buffer + r);
  }
  return out;
}

inline void writeAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) throw std::runtime_error("write to peer failed");
    done += static_cast<size_t>(w);
  }
}

// A pseudo-terminal: the library opens the slave path, the test holds the master.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    path_ = ::ptsname(master_);
    // Keep a slave descriptor of our own so the master never sees a hang-up between the library's opens.
    holder_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    if (holder_ >= 0) ::close(holder_);
    ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& path() const { return path_; }
  int master() const { return master_; }
  int slave() const { return holder_; }
  // The line settings the library applied (the master reports the slave's).
  termios settings() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }
  Bytes read(size_t count, int timeoutMs = 2000) const { return readBytes(master_, count, timeoutMs); }
  Bytes drain(int quietMs = 100) const { return peers::drain(master_, quietMs); }
  void write(const Bytes& bytes) const { writeAll(master_, bytes); }
  // Fills the line's outgoing buffers (as a printer that stopped reading would), so further writes must wait.
  void fillOutput() const {
    const int flags = ::fcntl(holder_, F_GETFL);
    ::fcntl(holder_, F_SETFL, flags | O_NONBLOCK);
    const std::vector<uint8_t> block(4096, 'x');
    // The terminal moves bytes on to the master side in the background: fill until it stays full.
    for (int quietRounds = 0; quietRounds < 3;) {
      bool accepted = false;
      while (::write(holder_, block.data(), block.size()) > 0) accepted = true;
      if (!accepted) ::write(holder_, block.data(), 1) > 0 ? accepted = true : false;
      quietRounds = accepted ? 0 : quietRounds + 1;
      ::usleep(20000);
    }
    ::fcntl(holder_, F_SETFL, flags);
  }

 private:
  int master_ = -1;
  int holder_ = -1;
  std::string path_;
};

// A printer's raw port: listens on address:9100 and serves one client at a time.
class Listener {
 public:
  // receiveBuffer: a small receive window (0 keeps the system's), so that a printer that stops reading stalls the
  // sender soon.
  explicit Listener(const std::string& address, uint16_t port = 9100, int receiveBuffer = 0) : address_(address) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (receiveBuffer > 0) ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0)
      throw std::runtime_error("cannot listen on " + address);
  }
  ~Listener() {
    closeClient();
    ::close(listen_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  const std::string& address() const { return address_; }
  int listenFd() const { return listen_; }

  // Takes the pending connection; false when none came within the time-out.
  bool accept(int timeoutMs = 2000) {
    closeClient();
    if (!waitReadable(listen_, timeoutMs)) return false;
    client_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
  }
  int client() const { return client_; }
  void closeClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }
  // Hangs up with a reset instead of an orderly close.
  void resetClient() {
    if (client_ < 0) return;
    const linger abort{1, 0};
    ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    closeClient();
  }
  // Everything until the library's end of the connection; `ended` tells whether that end came within the time.
  Bytes readToEnd(bool& ended, int quietMs = 3000) const {
    Bytes out;
    uint8_t buffer[16384];
    ended = false;
    while (waitReadable(client_, quietMs)) {
      const ssize_t r = ::recv(client_, buffer, sizeof buffer, 0);
      if (r == 0) {
        ended = true;
        break;
      }
      if (r < 0) break;
      out.insert(out.end(), buffer, buffer + r);
    }
    return out;
  }
  Bytes read(size_t count, int timeoutMs = 2000) const { return readBytes(client_, count, timeoutMs); }
  Bytes drain(int quietMs = 100) const { return peers::drain(client_, quietMs); }
  void write(const Bytes& bytes) const { writeAll(client_, bytes); }

  // One receive call: what a single arrival holds.
  Bytes receiveOnce(int timeoutMs = 2000) const {
    Bytes out(65536);
    if (!waitReadable(client_, timeoutMs)) return {};
    const ssize_t r = ::recv(client_, out.data(), out.size(), 0);
    out.resize(r > 0 ? static_cast<size_t>(r) : 0);
    return out;
  }

 private:
  std::string address_;
  int listen_ = -1;
  int client_ = -1;
};

// ESC @, ESC a 0, ESC 3 32, ESC t 16, ESC E 0, ESC M 0: what _ImprimeTexto(text, 0, 0, 0, 0) puts before the text.
inline const std::string kTextHeader("\x1B\x40\x1B\x61\x00\x1B\x33\x20\x1B\x74\x10\x1B\x45\x00\x1B\x4D\x00", 17);

// What _ImprimeTexto(text, 0, 0, 0, 0) sends.
inline Bytes textFrame(const std::string& text) {
  const std::string frame = kTextHeader + text + "\n";
  return Bytes(frame.begin(), frame.end());
}

using wirevectors::hex;

inline int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace peers
