// SPDX-License-Identifier: MIT
// Serial port (Win32 communications functions) and TCP link (Windows Sockets 2) for Windows.
// Winsock 2 comes before windows.h, which would otherwise bring in the old winsock.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <climits>
#include <cstdio>
#include <cstring>

#include "transport.h"

namespace tavropos {

int64_t nowMs() noexcept { return static_cast<int64_t>(GetTickCount64()); }

namespace {

static_assert(sizeof(DCB) == 28, "the DCB length field must hold the record's size");

constexpr WORD kSocketLibraryVersion = MAKEWORD(2, 0);

HANDLE asHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
SOCKET asSocket(intptr_t h) { return static_cast<SOCKET>(h); }

int64_t writeDeadline(size_t n) {
  return nowMs() + kWriteTimeoutConstantMs + static_cast<int64_t>(n) * kWriteTimeoutPerByteMs;
}

enum class Wait { kReady, kTimedOut, kCancelled };

bool cancelled(const CancelFlag* cancel) { return cancel != nullptr && cancel->load(std::memory_order_acquire); }

// Waits until the socket is writable (or, with `forRead`, readable) or the deadline passes, in slices while there
// is a cancel flag to look at. A deadline that has passed still gets one look without waiting.
Wait waitFor(SOCKET s, bool forRead, int64_t deadlineMs, const CancelFlag* cancel = nullptr) {
  for (;;) {
    if (cancelled(cancel)) return Wait::kCancelled;
    const int64_t left = deadlineMs > nowMs() ? deadlineMs - nowMs() : 0;
    const int64_t slice = cancel != nullptr && left > kCancelSliceMs ? kCancelSliceMs : left;
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval tv{static_cast<long>(slice / 1000), static_cast<long>((slice % 1000) * 1000)};
    const int r = forRead ? ::select(0, &ready, nullptr, &failed, &tv) : ::select(0, nullptr, &ready, &failed, &tv);
    if (r > 0) return FD_ISSET(s, &ready) ? Wait::kReady : Wait::kTimedOut;
    if (r < 0 || left <= slice) return cancelled(cancel) ? Wait::kCancelled : Wait::kTimedOut;
  }
}

}  // namespace

const char* systemErrorText(int error, char* buffer, size_t size) noexcept {
  // The system's text in a buffer of ours: FORMAT_MESSAGE_ALLOCATE_BUFFER is not asked for.
  DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error),
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, static_cast<DWORD>(size), nullptr);
  while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' ' || buffer[n - 1] == '.'))
    buffer[--n] = '\0';
  if (n == 0) std::snprintf(buffer, size, "error %d", error);
  return buffer;
}

bool isConnectionReset(int error) noexcept {
  return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN;
}

// ---- Serial port --------------------------------------------------------------------------------------------

SerialPort::OpenResult SerialPort::open(const char* name, int32_t baudRate, int& error) {
  error = 0;
  // No sharing: while this handle is open nobody else gets the port.
  const HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    if (error == ERROR_SHARING_VIOLATION) return OpenResult::kInUse;
    // A port another program holds also answers "access denied"; the system's words follow the reason.
    if (error == ERROR_ACCESS_DENIED) return OpenResult::kDenied;
    return OpenResult::kOpenFailed;
  }
  auto giveUp = [&](OpenResult result) {
    error = static_cast<int>(GetLastError());
    CloseHandle(h);
    return result;
  };
  const DWORD type = GetFileType(h);
  if (type == FILE_TYPE_DISK) {
    // A capture file: the frames go after what it holds already.
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) return giveUp(OpenResult::kOpenFailed);
    handle_ = reinterpret_cast<intptr_t>(h);
    kind_ = Kind::kCapture;
    torn_ = false;
    return OpenResult::kOpened;
  }
  if (type != FILE_TYPE_CHAR) return giveUp(OpenResult::kWrongKind);

  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) {
    // A character device that is no communications port (a parallel or printer-class port) takes the bytes as
    // they are; a communications port whose settings cannot be read is no port of ours.
    COMMPROP properties;
    if (GetCommProperties(h, &properties)) return giveUp(OpenResult::kConfigFailed);
    handle_ = reinterpret_cast<intptr_t>(h);
    kind_ = Kind::kDevice;
    torn_ = false;
    return OpenResult::kOpened;
  }
  // Raw 8N1 without any handshake; the fields not named here keep what the port had.
  dcb.BaudRate = static_cast<DWORD>(baudRate);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  if (!SetCommState(h, &dcb)) return giveUp(OpenResult::kConfigFailed);

  COMMTIMEOUTS timeouts;
  if (!GetCommTimeouts(h, &timeouts)) return giveUp(OpenResult::kConfigFailed);
  timeouts.ReadIntervalTimeout = 0;  // no limit between bytes: the total bounds a status read
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = kStatusReadTimeoutMs;
  timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
  if (!SetCommTimeouts(h, &timeouts)) return giveUp(OpenResult::kConfigFailed);

  // Drop DTR, then RTS; a line without modem signals refuses, which is fine.
  (void)EscapeCommFunction(h, CLRDTR);
  (void)EscapeCommFunction(h, CLRRTS);
  handle_ = reinterpret_cast<intptr_t>(h);
  kind_ = Kind::kTerminal;
  torn_ = false;
  return OpenResult::kOpened;
}

bool SerialPort::close() {
  if (handle_ == kNoHandle) return false;
  const HANDLE h = asHandle(handle_);
  handle_ = kNoHandle;
  // The torn frame's rest would otherwise still go on to the printer.
  if (torn_ && kind_ == Kind::kTerminal) (void)PurgeComm(h, PURGE_TXCLEAR | PURGE_TXABORT);
  torn_ = false;
  return CloseHandle(h) != FALSE;
}

Transfer SerialPort::write(const uint8_t* bytes, size_t n) {
  if (handle_ == kNoHandle) return {};
  if (torn_) return {Transfer::Outcome::kTorn, 0, 0};
  if (cancelled(cancel_)) return {Transfer::Outcome::kCancelled, 0, 0};
  const HANDLE h = asHandle(handle_);
  // Each WriteFile is bounded by the port's write time-out; a partial write is continued within the same bound.
  // With a cancel flag a communications port writes in slices, each WriteFile bounded by kCancelSliceMs, and the
  // flag is looked at between them; a slice that took part of the bytes or none goes on until the whole bound.
  COMMTIMEOUTS timeouts;
  bool sliced = cancel_ != nullptr && kind_ == Kind::kTerminal && GetCommTimeouts(h, &timeouts);
  if (sliced) {
    COMMTIMEOUTS slice = timeouts;
    slice.WriteTotalTimeoutMultiplier = 0;
    slice.WriteTotalTimeoutConstant = kCancelSliceMs;
    sliced = SetCommTimeouts(h, &slice) != FALSE;
  }
  const int64_t deadline = writeDeadline(n);
  Transfer t;
  t.outcome = Transfer::Outcome::kSent;
  while (t.done < n) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(n - t.done);
    if (!WriteFile(h, bytes + t.done, chunk, &written, nullptr)) {
      t.outcome = Transfer::Outcome::kFailed;
      t.error = static_cast<int>(GetLastError());
      break;
    }
    t.done += written;
    if (t.done == n) break;
    if (sliced && cancelled(cancel_)) {
      t.outcome = Transfer::Outcome::kCancelled;
      break;
    }
    // The port's write time-out ran out with nothing taken, or the whole bound has passed.
    if ((!sliced && written == 0) || nowMs() >= deadline) {
      t.outcome = Transfer::Outcome::kTimedOut;
      break;
    }
  }
  if (sliced) (void)SetCommTimeouts(h, &timeouts);
  if (!t.sent() && t.done > 0) torn_ = true;
  return t;
}

ReplyRead SerialPort::readByte(uint8_t& byte, int timeoutMs) {
  // A device other than a communications port has no read time-out to bound a read with: it is not asked.
  if (handle_ == kNoHandle || torn_ || kind_ != Kind::kTerminal) return ReplyRead::kCannotRead;
  const HANDLE h = asHandle(handle_);
  COMMTIMEOUTS timeouts;
  // With a cancel flag the read waits in slices, each a ReadFile of its own.
  const int slice = cancel_ != nullptr && timeoutMs > kCancelSliceMs ? kCancelSliceMs : timeoutMs;
  const bool shorter = slice != kStatusReadTimeoutMs && GetCommTimeouts(h, &timeouts);
  if (shorter) {
    COMMTIMEOUTS once = timeouts;
    once.ReadTotalTimeoutConstant = static_cast<DWORD>(slice > 0 ? slice : 0);
    // No wait at all: return at once with what is there (all zeros would mean no time-out).
    if (slice <= 0) once.ReadIntervalTimeout = MAXDWORD;
    (void)SetCommTimeouts(h, &once);
  }
  const int64_t deadline = nowMs() + timeoutMs;
  ReplyRead result = ReplyRead::kTimedOut;
  for (;;) {
    if (cancelled(cancel_)) {
      result = ReplyRead::kCancelled;
      break;
    }
    // Returns after ReadTotalTimeoutConstant with nothing read when no byte comes.
    DWORD got = 0;
    if (ReadFile(h, &byte, 1, &got, nullptr) == FALSE) {
      result = ReplyRead::kCannotRead;
      break;
    }
    if (got == 1) {
      result = ReplyRead::kReceived;
      break;
    }
    if (nowMs() >= deadline) break;
  }
  if (shorter) (void)SetCommTimeouts(h, &timeouts);
  return result;
}

// ---- TCP link -----------------------------------------------------------------------------------------------
// Every successful connect holds one start-up of the socket library until close(); a failed connect undoes its
// own start-up, so the library's reference count is back where the host left it.

TcpLink::ConnectResult TcpLink::connect(const uint8_t (&address)[4], uint16_t port, int& error) {
  error = 0;
  resetOnArrival_ = false;
  WSADATA socketLibraryData;
  if (const int started = WSAStartup(kSocketLibraryVersion, &socketLibraryData); started != 0) {
    error = started;
    return ConnectResult::kFailed;
  }

  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    error = WSAGetLastError();
    WSACleanup();
    return ConnectResult::kFailed;
  }
  // Non-blocking, so that the connect, the sends and the receives wait with select under a bound.
  u_long nonBlocking = 1;
  ConnectResult result =
      ::ioctlsocket(s, FIONBIO, &nonBlocking) == 0 ? ConnectResult::kConnected : ConnectResult::kFailed;
  if (result != ConnectResult::kConnected) error = WSAGetLastError();

  sockaddr_in peer;
  std::memset(&peer, 0, sizeof peer);
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  std::memcpy(&peer.sin_addr.s_addr, address, 4);

  if (result == ConnectResult::kConnected && ::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    error = WSAGetLastError();
    result = ConnectResult::kFailed;
    if (error == WSAEWOULDBLOCK) {
      if (waitFor(s, false, nowMs() + kConnectTimeoutMs) == Wait::kReady) {
        int len = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0)
          error = WSAGetLastError();
        // Made and reset before this look (a printer that hangs up as it accepts): connected, as on POSIX.
        resetOnArrival_ = error == WSAECONNRESET;
        if (resetOnArrival_) error = 0;
        result = error == 0 ? ConnectResult::kConnected : ConnectResult::kFailed;
      } else {
        // A refused connect shows as an error on the socket, not as writability.
        int len = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0 || error == 0) {
          error = WSAETIMEDOUT;
          result = ConnectResult::kTimedOut;
        }
      }
    }
    if (error == WSAECONNREFUSED) result = ConnectResult::kRefused;
  }
  if (result != ConnectResult::kConnected) {
    ::closesocket(s);
    WSACleanup();
    return result;
  }
  // Frames and status requests are small and must leave at once.
  BOOL on = TRUE;
  (void)::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  handle_ = static_cast<intptr_t>(s);
  torn_ = false;
  return result;
}

void TcpLink::close() {
  if (handle_ == kNoHandle) return;
  // The socket goes before the library's clean-up: when the host uses Winsock too, the clean-up only counts down.
  (void)::closesocket(asSocket(handle_));
  handle_ = kNoHandle;
  torn_ = false;
  resetOnArrival_ = false;
  WSACleanup();
}

void TcpLink::tear() {
  // Shut both ways at once: the printer sees the end of the job after the part it got, and drops that part.
  torn_ = true;
  (void)::shutdown(asSocket(handle_), SD_BOTH);
}

bool TcpLink::peerGone(int& error) {
  // A printer that hung up still lets the first sends through: one look without waiting (the socket never
  // blocks) tells a closed connection from an open one.
  char peek;
  error = 0;
  const int r = ::recv(asSocket(handle_), &peek, 1, MSG_PEEK);
  if (r > 0 || (r == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)) return false;
  if (r == SOCKET_ERROR)
    error = WSAGetLastError();
  else if (resetOnArrival_)
    error = WSAECONNRESET;  // taken from the socket at the connect
  return true;
}

Transfer TcpLink::send(const uint8_t* bytes, size_t n, bool checkPeer) {
  if (handle_ == kNoHandle) return {};
  if (torn_) return {Transfer::Outcome::kTorn, 0, 0};
  const SOCKET s = asSocket(handle_);
  int error = 0;
  if (checkPeer && peerGone(error)) {
    tear();
    return {error == 0 ? Transfer::Outcome::kPeerClosed : Transfer::Outcome::kFailed, 0, error};
  }
  if (cancelled(cancel_)) return {Transfer::Outcome::kCancelled, 0, 0};
  const int64_t deadline = writeDeadline(n);
  Transfer t;
  t.outcome = Transfer::Outcome::kSent;
  while (t.done < n) {
    const int chunk = static_cast<int>(n - t.done < INT_MAX ? n - t.done : INT_MAX);
    const int sent = ::send(s, reinterpret_cast<const char*>(bytes + t.done), chunk, 0);
    if (sent > 0) {
      t.done += static_cast<size_t>(sent);
      continue;
    }
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      if (const Wait w = waitFor(s, false, deadline, cancel_); w != Wait::kReady) {
        t.outcome = w == Wait::kCancelled ? Transfer::Outcome::kCancelled : Transfer::Outcome::kTimedOut;
        break;
      }
      continue;
    }
    t.outcome = Transfer::Outcome::kFailed;
    t.error = WSAGetLastError();
    break;
  }
  if (t.outcome == Transfer::Outcome::kFailed || (!t.sent() && t.done > 0)) tear();
  return t;
}

ReplyRead TcpLink::receive(uint8_t* buffer, size_t capacity, size_t& got, int timeoutMs) {
  got = 0;
  if (handle_ == kNoHandle || torn_) return ReplyRead::kCannotRead;
  const SOCKET s = asSocket(handle_);
  const int64_t deadline = nowMs() + timeoutMs;
  const int room = static_cast<int>(capacity < INT_MAX ? capacity : INT_MAX);
  for (;;) {
    if (const Wait w = waitFor(s, true, deadline, cancel_); w != Wait::kReady)
      return w == Wait::kCancelled ? ReplyRead::kCancelled : ReplyRead::kTimedOut;
    const int r = ::recv(s, reinterpret_cast<char*>(buffer), room, 0);
    if (r > 0) {
      got = static_cast<size_t>(r);
      return ReplyRead::kReceived;
    }
    if (r == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    tear();  // the peer closed, or the receive failed
    return r == 0 ? ReplyRead::kEnded : ReplyRead::kCannotRead;
  }
}

}  // namespace tavropos
