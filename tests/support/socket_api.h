/* SPDX-License-Identifier: MIT */
// The few socket calls the test peers need, in one form for POSIX and one for Winsock, so that the peers above them
// are written once.
#pragma once

#ifdef _WIN32
// Winsock 2 comes before windows.h, which would otherwise bring in the old winsock.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstring>
#include <string>

namespace tavrotest {

#ifdef _WIN32
using Socket = SOCKET;
inline constexpr Socket kNoSocket = INVALID_SOCKET;
inline void closeSocket(Socket s) { ::closesocket(s); }
inline Socket tcpSocket() { return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }
inline Socket acceptOn(Socket listening) { return ::accept(listening, nullptr, nullptr); }
inline bool waitReadable(Socket s, int timeoutMs) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(s, &ready);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return ::select(0, &ready, nullptr, nullptr, &tv) > 0;
}
inline long receiveSome(Socket s, void* into, size_t n) {
  return ::recv(s, static_cast<char*>(into), static_cast<int>(n), 0);
}
inline long sendSome(Socket s, const void* from, size_t n) {
  return ::send(s, static_cast<const char*>(from), static_cast<int>(n), 0);
}
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
inline void closeSocket(Socket s) { ::close(s); }
inline Socket tcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
inline Socket acceptOn(Socket listening) { return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC); }
inline bool waitReadable(Socket s, int timeoutMs) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}
// read() rather than recv(), so that the same calls serve a pseudo-terminal.
inline long receiveSome(Socket s, void* into, size_t n) { return ::read(s, into, n); }
inline long sendSome(Socket s, const void* from, size_t n) { return ::write(s, from, n); }
#endif

template <typename T>
void setOption(Socket s, int level, int name, const T& value) {
  ::setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

inline sockaddr_in addressOf(const std::string& dotted, uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, dotted.c_str(), &a.sin_addr);
  return a;
}

}  // namespace tavrotest
