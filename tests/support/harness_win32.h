/* SPDX-License-Identifier: MIT */
// The Windows test program's side of the test peers, under wine: its start-up of the socket library, a Win32
// thread, the control line to the native harness that holds the pseudo-terminal behind the COM port, and the small
// checking kit the program reports with (it has no test framework). Included through peers.h.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>

#include "support/peers.h"

namespace tavrotest {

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
    line_ = tcpSocket();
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

}  // namespace tavrotest
