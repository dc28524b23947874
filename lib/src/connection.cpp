// SPDX-License-Identifier: MIT
#include "connection.h"

#include <cstring>

#include "TavroPos.h"
#include "family.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tavropos {
namespace {

// The reason for a hand-over of n bytes that did not complete.
void explain(const Transfer& t, size_t n, bool tornNow) {
  const auto done = static_cast<int64_t>(t.done);
  const auto total = static_cast<int64_t>(n);
  switch (t.outcome) {
    case Transfer::Outcome::kSent:
      return;
    case Transfer::Outcome::kNoLink:
      reasons::record(Why::kNoConnection);
      return;
    case Transfer::Outcome::kTorn:
      reasons::record(Why::kTorn);
      return;
    case Transfer::Outcome::kPeerClosed:
      reasons::record(Why::kPeerClosed);
      return;
    case Transfer::Outcome::kTimedOut:
      reasons::record(Why::kWriteTimedOut, done, total, tornNow);
      return;
    case Transfer::Outcome::kFailed:
      reasons::recordError(isConnectionReset(t.error) ? Why::kWriteReset : Why::kWriteFailed, t.error, done, total,
                           tornNow);
      return;
  }
}

void explain(ReplyRead r, bool tcp, bool capture) {
  switch (r) {
    case ReplyRead::kReceived:
      return;
    case ReplyRead::kTimedOut:
      reasons::record(Why::kNoReply, kStatusReadTimeoutMs);
      return;
    case ReplyRead::kEnded:
      reasons::record(tcp ? Why::kReplyEndedTcp : Why::kReplyEndedDevice);
      return;
    case ReplyRead::kCannotRead:
      reasons::record(tcp ? Why::kReceiveFailed : capture ? Why::kCaptureSilent : Why::kNoReadBack);
      return;
  }
}

}  // namespace

#if defined(_WIN32)
void ConnectionLock::lock() noexcept { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }
void ConnectionLock::unlock() noexcept { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }
static_assert(sizeof(SRWLOCK) == sizeof(void*));
#else
void ConnectionLock::lock() noexcept { mutex_.lock(); }
void ConnectionLock::unlock() noexcept { mutex_.unlock(); }
#endif

bool LockedConnection::send(const uint8_t* bytes, size_t n, bool explain) {
  ConnectionState& s = connection_.state;
  Transfer t;
  bool wasTorn = false;
  bool isTorn = false;
  if (s.tcpActive) {
    wasTorn = s.tcp.isTorn();
    t = s.tcp.send(bytes, n);
    isTorn = s.tcp.isTorn();
  } else if (s.serial.isOpen()) {
    wasTorn = s.serial.isTorn();
    t = s.serial.write(bytes, n);
    isTorn = s.serial.isTorn();
  }
  if (!t.sent() && explain) tavropos::explain(t, n, isTorn && !wasTorn);
  return t.sent();
}

bool LockedConnection::exchangeStatus(const std::array<uint8_t, 3>& request, uint8_t& reply) {
  if (!sendRequest(request.data(), request.size())) return false;
  ConnectionState& s = connection_.state;
  if (s.tcpActive) {
    TcpLink& link = s.tcp;
    s.replyBuffer.fill(0);
    size_t got = 0;
    const ReplyRead r = link.receive(s.replyBuffer.data(), s.replyBuffer.size(), got);
    if (r != ReplyRead::kReceived) {
      s.tcpReplyOwed = r == ReplyRead::kTimedOut;
      explain(r, true, false);
      return false;
    }
    reply = s.replyBuffer[0];
    if (s.tcpReplyOwed) {
      // The first byte may be the late reply, with this request's own right behind it.
      if (got >= 2) {
        reply = s.replyBuffer[1];
      } else if (link.receive(s.replyBuffer.data(), s.replyBuffer.size(), got, kOwedReplySettleMs) ==
                 ReplyRead::kReceived) {
        reply = s.replyBuffer[0];
      }
      s.tcpReplyOwed = false;
    }
    return true;
  }
  SerialPort& port = s.serial;
  const ReplyRead r = port.readByte(reply);
  if (r != ReplyRead::kReceived) {
    s.serialReplyOwed = r == ReplyRead::kTimedOut;
    explain(r, false, port.kind() == SerialPort::Kind::kCapture);
    return false;
  }
  if (s.serialReplyOwed) {
    uint8_t next = 0;
    if (port.readByte(next, kOwedReplySettleMs) == ReplyRead::kReceived) reply = next;
    s.serialReplyOwed = false;
  }
  return true;
}

bool LockedConnection::sendRequest(const uint8_t* bytes, size_t n) {
  ConnectionState& s = connection_.state;
  if (s.tcpActive) {
    TcpLink& link = s.tcp;
    const bool tornBefore = link.isTorn();
    if (link.discardInput()) s.tcpReplyOwed = false;  // the late reply came before this request
    if (link.isTorn() && !tornBefore) {
      explain(Transfer{Transfer::Outcome::kPeerClosed, 0, 0}, n, true);
      return false;
    }
    const Transfer t = link.send(bytes, n, false);
    if (!t.sent()) explain(t, n, link.isTorn() && !tornBefore);
    return t.sent();
  }
  if (s.serial.isOpen() && s.serial.discardInput()) s.serialReplyOwed = false;
  return send(bytes, n);
}

ReplyRead LockedConnection::receive(uint8_t* buffer, size_t capacity, size_t& got, int timeoutMs) {
  ConnectionState& s = connection_.state;
  got = 0;
  ReplyRead r = ReplyRead::kCannotRead;
  if (s.tcpActive) {
    r = s.tcp.receive(buffer, capacity, got, timeoutMs);
  } else if (capacity > 0) {
    r = s.serial.readByte(buffer[0], timeoutMs);
    if (r == ReplyRead::kReceived) got = 1;
  }
  if (r != ReplyRead::kReceived && r != ReplyRead::kTimedOut)
    explain(r, s.tcpActive, s.serial.kind() == SerialPort::Kind::kCapture);
  return r;
}

void LockedConnection::replyOwed() {
  ConnectionState& s = connection_.state;
  (s.tcpActive ? s.tcpReplyOwed : s.serialReplyOwed) = true;
}

bool openSerial(ConnectionState& s, const char* path, int32_t modelo) {
  s.familyCode = modelo;
  // Opening again releases the port held so far, so no handle leaks and no port stays locked.
  if (s.serial.isOpen()) s.serial.close();
  s.serialReplyOwed = false;
  int error = 0;
  switch (s.serial.open(path, familyOf(modelo).lineSpeed, error)) {
    case SerialPort::OpenResult::kOpened:
      return true;
    case SerialPort::OpenResult::kOpenFailed:
      reasons::recordError(Why::kPortOpenFailed, error);
      return false;
    case SerialPort::OpenResult::kDenied:
      reasons::recordError(Why::kPortDenied, error);
      return false;
    case SerialPort::OpenResult::kInUse:
      reasons::recordError(Why::kPortInUse, error);
      return false;
    case SerialPort::OpenResult::kConfigFailed:
      reasons::recordError(Why::kPortConfigFailed, error);
      return false;
    case SerialPort::OpenResult::kWrongKind:
      reasons::record(Why::kPortWrongKind);
      return false;
  }
  return false;
}

bool connectTcp(ConnectionState& s, const uint8_t (&address)[4], uint16_t port) {
  int error = 0;
  switch (s.tcp.connect(address, port, error)) {
    case TcpLink::ConnectResult::kConnected:
      s.tcpActive = true;
      s.tcpReplyOwed = false;
      return true;
    case TcpLink::ConnectResult::kRefused:
      reasons::recordAddress(Why::kConnectRefused, address, port, error);
      return false;
    case TcpLink::ConnectResult::kTimedOut:
      reasons::recordAddress(Why::kConnectTimedOut, address, port, error, kConnectTimeoutMs);
      return false;
    case TcpLink::ConnectResult::kFailed:
      reasons::recordAddress(Why::kConnectFailed, address, port, error);
      return false;
  }
  return false;
}

void closeLinks(ConnectionState& s) {
  if (s.tcpActive) s.tcp.close();
  s.tcpActive = false;
  if (s.serial.isOpen()) (void)s.serial.close();
  s.tcpReplyOwed = false;
  s.serialReplyOwed = false;
}

int32_t linkKind(const ConnectionState& s) {
  if (s.tcpActive) return TAVROPOS_LINK_TCP;
  if (!s.serial.isOpen()) return TAVROPOS_LINK_NONE;
  switch (s.serial.kind()) {
    case SerialPort::Kind::kTerminal:
      return TAVROPOS_LINK_SERIAL;
    case SerialPort::Kind::kDevice:
      return TAVROPOS_LINK_DEVICE;
    case SerialPort::Kind::kCapture:
      return TAVROPOS_LINK_FILE;
  }
  return TAVROPOS_LINK_NONE;
}

}  // namespace tavropos
