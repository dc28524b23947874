// SPDX-License-Identifier: MIT
#include "connection.h"

#include <cstring>

#include "TavroPos.h"
#include "exports.h"
#include "family.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

namespace tavropos {
namespace {

// One lock for the whole process: calls from several threads run one after the other.
class ProcessLock {
 public:
#if defined(_WIN32)
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
#else
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
#endif
};

ProcessLock processLock;
ConnectionState connectionState;

// Dotted-quad IPv4 text, four decimal parts of 0 to 255, optionally followed by ":port" with a port of 1 to
// 65535; nothing else is taken for an address (a name would need a lookup, which cannot be bounded).
bool parsePrinterAddress(const char* text, uint8_t (&address)[4], uint16_t& port) {
  if (text == nullptr) return false;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.') return false;
    int value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p++ - '0');
      if (++digits > 3 || value > 255) return false;
    }
    if (digits == 0) return false;
    address[part] = static_cast<uint8_t>(value);
  }
  port = kPrinterPort;
  if (*p == '\0') return true;
  if (*p++ != ':') return false;
  int32_t value = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (++digits > 5 || value > 65535) return false;
  }
  if (digits == 0 || value == 0 || *p != '\0') return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// The trace's words for a hand-over of n bytes that did not complete.
void explain(const Transfer& t, size_t n, bool tornNow) {
  char text[128];
  switch (t.outcome) {
    case Transfer::Outcome::kSent:
      return;
    case Transfer::Outcome::kNoLink:
      trace::reason("no connection is open");
      return;
    case Transfer::Outcome::kTorn:
      trace::reason(
          "torn link: an earlier frame went out only in part or the printer hung up, nothing more is sent until it is "
          "reopened");
      return;
    case Transfer::Outcome::kPeerClosed:
      trace::reason("the printer had closed the connection; nothing was sent, the link is shut");
      return;
    case Transfer::Outcome::kTimedOut:
      trace::reason("write timed out after %zu of %zu bytes%s", t.done, n,
                    tornNow ? "; the link is torn until it is reopened" : "");
      return;
    case Transfer::Outcome::kFailed:
      trace::reason("%s after %zu of %zu bytes (%s)%s",
                    isConnectionReset(t.error) ? "connection reset by the printer" : "write failed", t.done, n,
                    systemErrorText(t.error, text, sizeof text),
                    tornNow ? "; the link is torn until it is reopened" : "");
      return;
  }
}

void explain(ReplyRead r, bool tcp, bool capture) {
  switch (r) {
    case ReplyRead::kReceived:
      return;
    case ReplyRead::kTimedOut:
      trace::reason("no status reply within %d ms", kStatusReadTimeoutMs);
      return;
    case ReplyRead::kEnded:
      trace::reason(tcp ? "the printer closed the connection without a reply; the link is shut"
                        : "no status reply: the device is at its end");
      return;
    case ReplyRead::kCannotRead:
      trace::reason(tcp       ? "the receive failed; the link is shut"
                    : capture ? "no status reply: a capture file does not answer"
                              : "no status reply: the device does not read back");
      return;
  }
}

}  // namespace

LockedConnection::LockedConnection() { processLock.lock(); }
LockedConnection::~LockedConnection() { processLock.unlock(); }
ConnectionState& LockedConnection::state() { return connectionState; }

bool LockedConnection::send(const uint8_t* bytes, size_t n, bool explain) {
  ConnectionState& s = state();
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
  ConnectionState& s = state();
  if (s.tcpActive) {
    TcpLink& link = s.tcp;
    const bool tornBefore = link.isTorn();
    if (link.discardInput()) s.tcpReplyOwed = false;  // the late reply came before this request
    if (link.isTorn() && !tornBefore) {
      explain(Transfer{Transfer::Outcome::kPeerClosed, 0, 0}, request.size(), true);
      return false;
    }
    const Transfer t = link.send(request.data(), request.size(), false);
    if (!t.sent()) {
      explain(t, request.size(), link.isTorn() && !tornBefore);
      return false;
    }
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
  if (!port.isOpen()) {
    explain(Transfer{}, request.size(), false);
    return false;
  }
  if (port.discardInput()) s.serialReplyOwed = false;
  const bool tornBefore = port.isTorn();
  const Transfer t = port.write(request.data(), request.size());
  if (!t.sent()) {
    explain(t, request.size(), port.isTorn() && !tornBefore);
    return false;
  }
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

}  // namespace tavropos

namespace tavropos::impl {

int32_t _AbrePortaSerial(const char* porta, int32_t modelo) {
  LockedConnection connection;
  connection->familyCode = modelo;
  // Opening again releases the port held so far, so no handle leaks and no port stays locked.
  if (connection->serial.isOpen()) connection->serial.close();
  connection->serialReplyOwed = false;
  if (porta == nullptr) {
    trace::reason("refused: porta is missing");
    return 0;
  }
  int error = 0;
  char text[128];
  switch (connection->serial.open(porta, familyOf(modelo).lineSpeed, error)) {
    case SerialPort::OpenResult::kOpened:
      return 1;
    case SerialPort::OpenResult::kOpenFailed:
      trace::reason("cannot open the port (%s)", systemErrorText(error, text, sizeof text));
      return 0;
    case SerialPort::OpenResult::kConfigFailed:
      trace::reason("the line settings could not be applied (%s); the port was closed again",
                    systemErrorText(error, text, sizeof text));
      return 0;
    case SerialPort::OpenResult::kWrongKind:
      trace::reason("not a serial line, character device or regular file; closed again");
      return 0;
  }
  return 0;
}

int32_t _FechaPortaSerial(void) {
  LockedConnection connection;
  if (!connection->serial.isOpen()) {
    trace::reason("no serial port is open");
    return 0;
  }
  connection->serialReplyOwed = false;
  if (connection->serial.close()) return 1;
  trace::reason("the close failed");
  return 0;
}

int32_t _AbreSocket(const char* ip, int32_t modelo) {
  LockedConnection connection;
  connection->familyCode = modelo;
  if (connection->tcpActive) {
    trace::reason("a TCP connection is already open");
    return 0;
  }
  uint8_t address[4];
  uint16_t port = kPrinterPort;
  if (!parsePrinterAddress(ip, address, port)) {
    trace::reason(ip == nullptr ? "refused: ip is missing"
                                : "refused: ip is not a dotted IPv4 address with an optional :port of 1 to 65535");
    return 0;
  }
  int error = 0;
  char text[128];
  switch (connection->tcp.connect(address, port, error)) {
    case TcpLink::ConnectResult::kConnected:
      connection->tcpActive = true;
      connection->tcpReplyOwed = false;
      return 1;
    case TcpLink::ConnectResult::kRefused:
      trace::reason("connection refused by %u.%u.%u.%u:%u (%s)", address[0], address[1], address[2], address[3], port,
                    systemErrorText(error, text, sizeof text));
      return 0;
    case TcpLink::ConnectResult::kTimedOut:
      trace::reason("connection to %u.%u.%u.%u:%u timed out after %d ms", address[0], address[1], address[2],
                    address[3], port, kConnectTimeoutMs);
      return 0;
    case TcpLink::ConnectResult::kFailed:
      trace::reason("cannot connect to %u.%u.%u.%u:%u (%s)", address[0], address[1], address[2], address[3], port,
                    systemErrorText(error, text, sizeof text));
      return 0;
  }
  return 0;
}

int32_t _FechaSocket(void) {
  LockedConnection connection;
  if (!connection->tcpActive) {
    trace::reason("no TCP connection is open");
    return 0;
  }
  connection->tcpActive = false;
  connection->tcp.close();
  return 1;
}

}  // namespace tavropos::impl
