/* SPDX-License-Identifier: MIT */
// The far ends of TavroPos.dll's transports, seen from a Windows test program running under wine: a TCP listener
// on a loopback address, port 9100 (wine uses the host's sockets), and the control line to the native harness that
// holds the pseudo-terminal behind the COM port. Also the small checking kit the test program reports with.
#pragma once

// Winsock 2 comes before windows.h, which would otherwise bring in the old winsock.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "vectors.h"

namespace peers {

using Bytes = std::vector<uint8_t>;

// ---- Checks -------------------------------------------------------------------------------------------------

inline int& failures() {
  static int count = 0;
  return count;
}

inline bool expect(bool ok, const std::string& what) {
  if (!ok) {
    ++failures();
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
  }
  return ok;
}

template <typename T>
std::string show(const T& value) {
  if constexpr (std::is_convertible_v<T, std::string>)
    return std::string(value);
  else
    return std::to_string(value);
}

template <typename A, typename B>
bool expectEq(const A& got, const B& want, const std::string& what) {
  if (got == want) return true;
  return expect(false, what + "\n    got:  " + show(got) + "\n    want: " + show(want));
}

using wirevectors::hex;

inline std::string packedHex(const Bytes& bytes) {
  std::string spaced = hex(bytes);
  std::string out;
  for (char c : spaced)
    if (c != ' ') out += c;
  return out;
}

inline Bytes unhex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::strtol(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

inline int64_t nowMs() { return static_cast<int64_t>(GetTickCount64()); }

// A Win32 thread running `body`; joined at the latest when it goes out of scope.
class Thread {
 public:
  explicit Thread(std::function<void()> body) : body_(std::move(body)) {
    handle_ = CreateThread(nullptr, 0, &Thread::run, this, 0, nullptr);
  }
  ~Thread() { join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  void join() {
    if (!handle_) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  static DWORD WINAPI run(void* self) {
    static_cast<Thread*>(self)->body_();
    return 0;
  }
  std::function<void()> body_;
  HANDLE handle_ = nullptr;
};

// ---- Winsock ------------------------------------------------------------------------------------------------

// The test program's own start-up of the socket library, for its listeners and its harness line.
struct SocketLibrary {
  SocketLibrary() {
    WSADATA data;
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  bool ok = false;
};

inline sockaddr_in addressOf(const std::string& dotted, uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr(dotted.c_str());
  return a;
}

inline bool waitReadable(SOCKET s, int timeoutMs) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(s, &ready);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return ::select(0, &ready, nullptr, nullptr, &tv) > 0;
}

inline Bytes readBytes(SOCKET s, size_t count, int timeoutMs) {
  Bytes out;
  char buffer[16384];
  while (out.size() < count && waitReadable(s, timeoutMs)) {
    const size_t want = count - out.size() < sizeof buffer ? count - out.size() : sizeof buffer;
    const int r = ::recv(s, buffer, static_cast<int>(want), 0);
    if (r <= 0) break;
    out.insert(out.end(), buffer, buffer + r);
  }
  return out;
}

inline bool sendAll(SOCKET s, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const int w = ::send(s, p, static_cast<int>(n), 0);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A printer's raw port: listens on address:9100 and serves one client at a time.
class Listener {
 public:
  // receiveBuffer: a small receive window (0 keeps the system's), so that senders have to wait for the reader.
  explicit Listener(const std::string& address, int backlog = 4, int receiveBuffer = 0, uint16_t port = 9100)
      : address_(address) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL on = TRUE;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    if (receiveBuffer > 0)
      ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
    const sockaddr_in a = addressOf(address, port);
    listening_ =
        ::bind(listen_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && ::listen(listen_, backlog) == 0;
  }
  ~Listener() {
    closeClient();
    ::closesocket(listen_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool listening() const { return listening_; }
  SOCKET listenSocket() const { return listen_; }

  // Takes the pending connection; false when none came within the time-out.
  bool accept(int timeoutMs = 2000) {
    closeClient();
    if (!waitReadable(listen_, timeoutMs)) return false;
    client_ = ::accept(listen_, nullptr, nullptr);
    return client_ != INVALID_SOCKET;
  }
  bool hasPendingConnection(int timeoutMs) const { return waitReadable(listen_, timeoutMs); }
  void closeClient() {
    if (client_ != INVALID_SOCKET) ::closesocket(client_);
    client_ = INVALID_SOCKET;
  }
  // Hangs up with a reset instead of an orderly close.
  void resetClient() {
    if (client_ == INVALID_SOCKET) return;
    const linger abort{1, 0};
    ::setsockopt(client_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    closeClient();
  }
  // Everything until the library's end of the connection; `ended` tells whether that end came within the time.
  Bytes readToEnd(bool& ended, int quietMs = 3000) const {
    Bytes out;
    char buffer[16384];
    ended = false;
    while (waitReadable(client_, quietMs)) {
      const int r = ::recv(client_, buffer, sizeof buffer, 0);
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
  Bytes drain(int quietMs = 150) const { return readBytes(client_, static_cast<size_t>(-1), quietMs); }
  bool write(const Bytes& bytes) const { return sendAll(client_, bytes.data(), bytes.size()); }
  // One receive call: what a single arrival holds.
  Bytes receiveOnce(int timeoutMs = 2000) const {
    Bytes out(65536);
    if (!waitReadable(client_, timeoutMs)) return {};
    const int r = ::recv(client_, reinterpret_cast<char*>(out.data()), static_cast<int>(out.size()), 0);
    out.resize(r > 0 ? static_cast<size_t>(r) : 0);
    return out;
  }

 private:
  std::string address_;
  SOCKET listen_ = INVALID_SOCKET;
  SOCKET client_ = INVALID_SOCKET;
  bool listening_ = false;
};

// ---- The native harness behind the COM port ----------------------------------------------------------------

// One command line out, one line back (see wine_harness.cpp for the commands).
class Harness {
 public:
  Harness() {
    const char* where = std::getenv("TAVROPOS_HARNESS");
    if (!where) return;
    const std::string text = where;
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return;
    const sockaddr_in a =
        addressOf(text.substr(0, colon), static_cast<uint16_t>(std::strtol(text.c_str() + colon + 1, nullptr, 10)));
    line_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (::connect(line_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      ::closesocket(line_);
      line_ = INVALID_SOCKET;
    }
  }
  ~Harness() {
    if (line_ != INVALID_SOCKET) ::closesocket(line_);
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  bool connected() const { return line_ != INVALID_SOCKET; }

  void send(const std::string& command) { sendAll(line_, (command + "\n").data(), command.size() + 1); }
  std::string receive() {
    for (;;) {
      const size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      char buffer[16384];
      const int r = ::recv(line_, buffer, sizeof buffer, 0);
      if (r <= 0) return "closed";
      pending_.append(buffer, static_cast<size_t>(r));
    }
  }
  std::string ask(const std::string& command) {
    send(command);
    return receive();
  }

  std::string settings() { return ask("settings"); }
  std::string scramble() { return ask("scramble"); }
  Bytes read(size_t count, int timeoutMs = 2000) {
    return data(ask("read " + std::to_string(count) + " " + std::to_string(timeoutMs)));
  }
  Bytes drain(int quietMs = 150) { return data(ask("drain " + std::to_string(quietMs))); }
  bool write(const Bytes& bytes) { return ask("write " + packedHex(bytes)) == "ok"; }
  // Arms an answer: once `count` bytes arrive the harness writes `reply` (nothing when empty) after `delayMs`.
  // Collect with seen().
  bool answer(size_t count, const Bytes& reply, int delayMs = 0) {
    return ask("answer " + std::to_string(count) + " " + (reply.empty() ? std::string("-") : packedHex(reply)) + " " +
               std::to_string(delayMs)) == "armed";
  }
  bool fill() { return ask("fill") == "ok"; }
  Bytes seen() {
    const std::string line = receive();
    return line.rfind("seen ", 0) == 0 ? unhex(line.substr(5)) : Bytes{};
  }

 private:
  static Bytes data(const std::string& line) { return line.rfind("data ", 0) == 0 ? unhex(line.substr(5)) : Bytes{}; }

  SOCKET line_ = INVALID_SOCKET;
  std::string pending_;
};

}  // namespace peers
