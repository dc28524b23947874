// Serial port (Win32 communications functions) and TCP link (Windows Sockets 2) for Windows.
// Winsock 2 comes before windows.h, which would otherwise bring in the old winsock.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <climits>
#include <cstring>

#include "transport.h"

namespace tavropos {
namespace {

static_assert(sizeof(DCB) == 28, "the DCB length field must hold the record's size");

constexpr WORD kSocketLibraryVersion = MAKEWORD(2, 0);

HANDLE asHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
SOCKET asSocket(intptr_t h) { return static_cast<SOCKET>(h); }

int64_t nowMs() { return static_cast<int64_t>(GetTickCount64()); }

int64_t writeDeadline(size_t n) {
  return nowMs() + kWriteTimeoutConstantMs + static_cast<int64_t>(n) * kWriteTimeoutPerByteMs;
}

// Waits until the socket is writable (or, with `forRead`, readable) or the deadline passes; false on time-out.
bool waitFor(SOCKET s, bool forRead, int64_t deadlineMs) {
  const int64_t left = deadlineMs - nowMs();
  if (left <= 0) return false;
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
  const int r = forRead ? ::select(0, &ready, nullptr, &failed, &tv) : ::select(0, nullptr, &ready, &failed, &tv);
  return r > 0 && FD_ISSET(s, &ready);
}

}  // namespace

// ---- Serial port --------------------------------------------------------------------------------------------

SerialPort::OpenResult SerialPort::open(const char* name, int32_t baudRate) {
  // No sharing: while this handle is open nobody else gets the port.
  const HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return OpenResult::kOpenFailed;
  handle_ = reinterpret_cast<intptr_t>(h);

  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) return OpenResult::kConfigFailed;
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
  if (!SetCommState(h, &dcb)) return OpenResult::kConfigFailed;

  COMMTIMEOUTS timeouts;
  if (!GetCommTimeouts(h, &timeouts)) return OpenResult::kConfigFailed;
  timeouts.ReadIntervalTimeout = 0;  // no limit between bytes: the total bounds a status read
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = kStatusReadTimeoutMs;
  timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
  if (!SetCommTimeouts(h, &timeouts)) return OpenResult::kConfigFailed;

  // Drop DTR, then RTS; a line without modem signals refuses, which is fine.
  (void)EscapeCommFunction(h, CLRDTR);
  (void)EscapeCommFunction(h, CLRRTS);
  return OpenResult::kOpened;
}

bool SerialPort::close() {
  if (handle_ == kNoHandle) return false;
  const HANDLE h = asHandle(handle_);
  handle_ = kNoHandle;
  return CloseHandle(h) != FALSE;
}

bool SerialPort::write(const uint8_t* bytes, size_t n) {
  if (handle_ == kNoHandle) return false;
  const HANDLE h = asHandle(handle_);
  // Each WriteFile is bounded by the port's write time-out; a partial write is continued within the same bound.
  const int64_t deadline = writeDeadline(n);
  size_t done = 0;
  while (done < n) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(n - done);
    if (!WriteFile(h, bytes + done, chunk, &written, nullptr)) return false;
    if (written == 0) return false;  // the port's write time-out ran out with nothing taken
    done += written;
    if (done < n && nowMs() >= deadline) return false;
  }
  return true;
}

void SerialPort::discardInput() {
  if (handle_ != kNoHandle) (void)PurgeComm(asHandle(handle_), PURGE_RXCLEAR);
}

bool SerialPort::readByte(uint8_t& byte) {
  if (handle_ == kNoHandle) return false;
  // Returns after ReadTotalTimeoutConstant with nothing read when no byte comes.
  DWORD got = 0;
  return ReadFile(asHandle(handle_), &byte, 1, &got, nullptr) && got == 1;
}

// ---- TCP link -----------------------------------------------------------------------------------------------
// Every successful connect holds one start-up of the socket library until close(); a failed connect undoes its
// own start-up, so the library's reference count is back where the host left it.

bool TcpLink::connect(const uint8_t (&address)[4]) {
  WSADATA socketLibraryData;
  if (WSAStartup(kSocketLibraryVersion, &socketLibraryData) != 0) return false;

  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    WSACleanup();
    return false;
  }
  // Non-blocking, so that the connect, the sends and the receives wait with select under a bound.
  u_long nonBlocking = 1;
  bool connected = ::ioctlsocket(s, FIONBIO, &nonBlocking) == 0;

  sockaddr_in peer;
  std::memset(&peer, 0, sizeof peer);
  peer.sin_family = AF_INET;
  peer.sin_port = htons(kPrinterPort);
  std::memcpy(&peer.sin_addr.s_addr, address, 4);

  if (connected) {
    connected = ::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK && waitFor(s, false, nowMs() + kConnectTimeoutMs)) {
      int error = 0;
      int len = sizeof error;
      connected = ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) == 0 && error == 0;
    }
  }
  if (!connected) {
    ::closesocket(s);
    WSACleanup();
    return false;
  }
  // Frames and status requests are small and must leave at once.
  BOOL on = TRUE;
  (void)::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  handle_ = static_cast<intptr_t>(s);
  return true;
}

void TcpLink::close() {
  if (handle_ == kNoHandle) return;
  // The socket goes before the library's clean-up: when the host uses Winsock too, the clean-up only counts down.
  (void)::closesocket(asSocket(handle_));
  handle_ = kNoHandle;
  WSACleanup();
}

bool TcpLink::send(const uint8_t* bytes, size_t n) {
  if (handle_ == kNoHandle) return false;
  const SOCKET s = asSocket(handle_);
  const int64_t deadline = writeDeadline(n);
  size_t done = 0;
  while (done < n) {
    const int chunk = static_cast<int>(n - done < INT_MAX ? n - done : INT_MAX);
    const int sent = ::send(s, reinterpret_cast<const char*>(bytes + done), chunk, 0);
    if (sent > 0) {
      done += static_cast<size_t>(sent);
      continue;
    }
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!waitFor(s, false, deadline)) return false;
      continue;
    }
    return false;
  }
  return true;
}

void TcpLink::discardInput() {
  if (handle_ == kNoHandle) return;
  char scrap[512];
  // Bounded, so a peer that never stops talking cannot hold the call; the socket never blocks.
  for (int i = 0; i < 256; ++i) {
    if (::recv(asSocket(handle_), scrap, sizeof scrap, 0) <= 0) return;
  }
}

size_t TcpLink::receive(uint8_t* buffer, size_t capacity) {
  if (handle_ == kNoHandle) return 0;
  const SOCKET s = asSocket(handle_);
  const int64_t deadline = nowMs() + kStatusReadTimeoutMs;
  const int room = static_cast<int>(capacity < INT_MAX ? capacity : INT_MAX);
  for (;;) {
    if (!waitFor(s, true, deadline)) return 0;
    const int r = ::recv(s, reinterpret_cast<char*>(buffer), room, 0);
    if (r > 0) return static_cast<size_t>(r);
    if (r == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    return 0;  // the peer closed, or the receive failed
  }
}

}  // namespace tavropos
