/* SPDX-License-Identifier: MIT */
// The far ends of the library's transports, as a printer would present them: a TCP listener on a loopback address,
// port 9100, in one form for POSIX and Winsock; on POSIX a pseudo-terminal standing in for the serial cable
// (pty.h), under wine the native harness that holds the pseudo-terminal behind the COM port (harness_win32.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/socket_api.h"
#include "vectors.h"

namespace tavrotest {

using Bytes = std::vector<uint8_t>;
using wirevectors::hex;

// How long a line stays quiet before drain() takes it as done (wine's sockets answer more slowly).
#ifdef _WIN32
inline constexpr int kQuietMs = 150;
#else
inline constexpr int kQuietMs = 100;
#endif

// Reads until `count` bytes arrived or `timeoutMs` passed without any byte.
inline Bytes readBytes(Socket s, size_t count, int timeoutMs = 2000) {
  Bytes out;
  uint8_t buffer[16384];
  while (out.size() < count && waitReadable(s, timeoutMs)) {
    const size_t want = count - out.size() < sizeof buffer ? count - out.size() : sizeof buffer;
    const long r = receiveSome(s, buffer, want);
    if (r <= 0) break;
    out.insert(out.end(), buffer, buffer + r);
  }
  return out;
}

// Everything that arrives until the line stays quiet for quietMs.
inline Bytes drain(Socket s, int quietMs = kQuietMs) { return readBytes(s, static_cast<size_t>(-1), quietMs); }

// False when the far end went away before all of it was taken.
inline bool sendAll(Socket s, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const long w = sendSome(s, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

inline void writeAll(Socket s, const Bytes& bytes) {
  if (!sendAll(s, bytes.data(), bytes.size())) throw std::runtime_error("write to peer failed");
}

// A printer's raw port: listens on address:port and serves one client at a time.
class Listener {
 public:
  // receiveBuffer: a small receive window (0 keeps the system's), so that a printer that stops reading stalls the
  // sender soon. backlog 0: a listener whose queue is full at once.
  explicit Listener(const std::string& address, uint16_t port = 9100, int receiveBuffer = 0, int backlog = 4)
      : address_(address) {
    listen_ = tcpSocket();
    setOption(listen_, SOL_SOCKET, SO_REUSEADDR, 1);
    if (receiveBuffer > 0) setOption(listen_, SOL_SOCKET, SO_RCVBUF, receiveBuffer);
    const sockaddr_in a = addressOf(address, port);
    if (::bind(listen_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, backlog) != 0) {
      closeSocket(listen_);
      throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    }
  }
  ~Listener() {
    closeClient();
    closeSocket(listen_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  const std::string& address() const { return address_; }
  Socket listenFd() const { return listen_; }

  // Takes the pending connection; false when none came within the time-out.
  bool accept(int timeoutMs = 2000) {
    closeClient();
    if (!waitReadable(listen_, timeoutMs)) return false;
    client_ = acceptOn(listen_);
    return client_ != kNoSocket;
  }
  bool hasPendingConnection(int timeoutMs) const { return waitReadable(listen_, timeoutMs); }
  Socket client() const { return client_; }
  void closeClient() {
    if (client_ != kNoSocket) closeSocket(client_);
    client_ = kNoSocket;
  }
  // Hangs up with a reset instead of an orderly close.
  void resetClient() {
    if (client_ == kNoSocket) return;
    setOption(client_, SOL_SOCKET, SO_LINGER, linger{1, 0});
    closeClient();
  }
  // Everything until the library's end of the connection; `ended` tells whether that end came within the time.
  Bytes readToEnd(bool& ended, int quietMs = 3000) const {
    Bytes out;
    uint8_t buffer[16384];
    ended = false;
    while (waitReadable(client_, quietMs)) {
      const long r = receiveSome(client_, buffer, sizeof buffer);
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
  Bytes drain(int quietMs = kQuietMs) const { return tavrotest::drain(client_, quietMs); }
  // False when the library's end went away first.
  bool write(const Bytes& bytes) const { return sendAll(client_, bytes.data(), bytes.size()); }

  // One receive call: what a single arrival holds.
  Bytes receiveOnce(int timeoutMs = 2000) const {
    Bytes out(65536);
    if (!waitReadable(client_, timeoutMs)) return {};
    const long r = receiveSome(client_, out.data(), out.size());
    out.resize(r > 0 ? static_cast<size_t>(r) : 0);
    return out;
  }

 private:
  std::string address_;
  Socket listen_ = kNoSocket;
  Socket client_ = kNoSocket;
};

// ESC @, ESC a 0, ESC 3 32, ESC t 16, ESC E 0, ESC M 0: what _ImprimeTexto(text, 0, 0, 0, 0) puts before the text.
inline const std::string kTextHeader("\x1B\x40\x1B\x61\x00\x1B\x33\x20\x1B\x74\x10\x1B\x45\x00\x1B\x4D\x00", 17);

// What _ImprimeTexto(text, 0, 0, 0, 0) sends.
inline Bytes textFrame(const std::string& text) {
  const std::string frame = kTextHeader + text + "\n";
  return Bytes(frame.begin(), frame.end());
}

inline int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tavrotest

#ifdef _WIN32
#include "support/harness_win32.h"
#else
#include "support/pty.h"
#endif
