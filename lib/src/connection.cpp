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
      // A reset connection gets its own reason, apart from other write errors. Both keep the
      // system error and the progress, for example 100 of 300 bytes, and say whether this very
      // call tore the link.
      reasons::recordError(isConnectionReset(t.error) ? Why::kWriteReset : Why::kWriteFailed, t.error, done, total,
                           tornNow);
      return;
    case Transfer::Outcome::kCancelled:
      reasons::record(Why::kClosedInProgress, done, total);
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
      // The order of the tests matters: the capture flag is looked at only off TCP, since it comes
      // from the serial port's kind even while the socket is the active link.
      reasons::record(tcp ? Why::kReceiveFailed : capture ? Why::kCaptureSilent : Why::kNoReadBack);
      return;
    case ReplyRead::kCancelled:
      reasons::record(Why::kClosedInProgress);
      return;
  }
}

}  // namespace

#if defined(_WIN32)
// Neither lock is recursive: a thread that already holds a LockedConnection must pass it on, not
// build a second one for the same connection, or it would wait for itself.
void ConnectionLock::lock() noexcept { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }
void ConnectionLock::unlock() noexcept { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }
// The casts above treat a plain pointer member as the system's lock, which holds only while both
// have the same size.
static_assert(sizeof(SRWLOCK) == sizeof(void*));
#else
void ConnectionLock::lock() noexcept { mutex_.lock(); }
void ConnectionLock::unlock() noexcept { mutex_.unlock(); }
#endif

// Picks the link as the rest of the class does: the socket while tcpActive is set, else an open
// serial port. The torn state is read before and after the write, so that the change can be put
// down to this call.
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
  // A printer being closed has no link any more, or soon: the call says why.
  if (t.outcome == Transfer::Outcome::kNoLink && s.closing.load(std::memory_order_acquire))
    t.outcome = Transfer::Outcome::kCancelled;
  // The first write that tears the link passes true here (torn after, not before); a later one on
  // the same link passes false. The parameter hides the function of the same name, hence the
  // qualified call.
  if (!t.sent() && explain) tavropos::explain(t, n, isTorn && !wasTorn);
  return t.sent();
}

// One call may fill the buffer from the socket but yields at most one byte from the serial port,
// so callers must loop. kDrainReads calls with 64-byte buffers thus cover up to 4096 bytes on TCP
// and 64 on serial.
ReplyRead LockedConnection::readSome(uint8_t* buffer, size_t capacity, size_t& got, int timeoutMs) {
  ConnectionState& s = connection_.state;
  got = 0;
  if (s.tcpActive) return s.tcp.receive(buffer, capacity, got, timeoutMs);
  // The serial read below writes buffer[0], so it needs room for at least one byte.
  if (capacity == 0) return ReplyRead::kCannotRead;
  const ReplyRead r = s.serial.readByte(buffer[0], timeoutMs);
  if (r == ReplyRead::kReceived) got = 1;
  return r;
}

// Kept per link, because a reply still due on the serial line can't arrive on the socket. The
// reference belongs to the link active now, so it must not be kept across a change of tcpActive.
OwedReplies& LockedConnection::owed() {
  ConnectionState& s = connection_.state;
  return s.tcpActive ? s.tcpOwed : s.serialOwed;
}

JobLink& LockedConnection::jobs() {
  ConnectionState& s = connection_.state;
  return s.tcpActive ? s.tcpJobs : s.serialJobs;
}

bool LockedConnection::sendRequest(const uint8_t* bytes, size_t n) {
  ConnectionState& s = connection_.state;
  const bool tcp = s.tcpActive;
  const bool tornBefore = tcp && s.tcp.isTorn();
  // What already waits came before the request: owed replies are counted off, anything else is dropped. Bounded,
  // so a peer that never stops talking cannot hold the call.
  if (tcp || (s.serial.isOpen() && s.serial.kind() != SerialPort::Kind::kCapture)) {
    OwedReplies& earlier = owed();
    for (int i = 0; i < kDrainReads; ++i) {
      uint8_t waiting[64];
      size_t got = 0;
      // A time-out of 0 takes only what already waits; the first read that brings nothing ends the
      // drain, whether the line is quiet or has failed.
      if (readSome(waiting, sizeof waiting, got, 0) != ReplyRead::kReceived) break;
      earlier.heard(nowMs());
      for (size_t k = 0; k < got; ++k)
        if (!jobs().take(waiting[k])) (void)sortReply(waiting[k], !tcp, earlier, nullptr);
    }
  }
  // Reading may be what discovers that the peer has gone. That is explained here, because send()
  // would find the link torn both before and after its write and could not tell that it had just
  // happened. A link torn earlier goes on to send().
  if (tcp && s.tcp.isTorn() && !tornBefore) {
    explain(Transfer{Transfer::Outcome::kPeerClosed, 0, 0}, n, true);
    return false;
  }
  return send(bytes, n);
}

AwaitOutcome LockedConnection::awaitReplies(AwaitedReplies& awaited, int timeoutMs) {
  ConnectionState& s = connection_.state;
  const bool serialLine = !s.tcpActive;
  OwedReplies& earlier = owed();
  // The clock counts whole milliseconds: one more makes the wait last at least timeoutMs.
  const int64_t deadline = nowMs() + timeoutMs + (timeoutMs > 0 ? 1 : 0);
  // Once the replies are in, one more look without waiting: a byte nobody asked for right behind them (a device
  // that streams, an echo) makes them untrustworthy.
  for (int settle = 0; settle < kDrainReads;) {
    const bool complete = awaited.complete();
    // With timeoutMs 500 asked at clock 1000 the deadline is 1501, so at clock 1200 the next read
    // may wait 301 ms. Once the replies are complete it is 0, which turns the read into a look at
    // what already waits.
    const int64_t left = complete ? 0 : deadline - nowMs();
    if (!complete && left <= 0) {
      // Doubtful replies are settled only when time is up, and before owe(), so that the debt is
      // booked from the final state. They can still make the wait a success.
      const bool adopted = awaited.adoptDoubtful();
      awaited.owe(earlier);
      return adopted && awaited.complete() ? AwaitOutcome::kComplete : AwaitOutcome::kTimedOut;
    }
    uint8_t replies[64];
    size_t got = 0;
    const ReplyRead r = readSome(replies, sizeof replies, got, static_cast<int>(left));
    // After completion any result but a received byte means success, even a read failure, because
    // the replies are already in hand. Before it, a timed-out read goes back to the deadline check
    // and other results end the wait.
    if (r != ReplyRead::kReceived) {
      if (complete) {
        awaited.owe(earlier);  // an optional reply that did not come
        return AwaitOutcome::kComplete;
      }
      if (r == ReplyRead::kTimedOut) continue;
      awaited.owe(earlier);
      explain(r, !serialLine, s.serial.kind() == SerialPort::Kind::kCapture);
      return AwaitOutcome::kFailed;
    }
    // Counts only the reads after completion. Owed replies and job frames may still arrive then
    // and are accepted, but after kDrainReads such reads the loop ends as complete. Until
    // completion the deadline is the limit.
    if (complete) ++settle;
    earlier.heard(nowMs());
    for (size_t i = 0; i < got; ++i) {
      // Jobs get each byte first, so that a byte inside a framed reply is not mistaken for a
      // status reply or an unasked one.
      if (jobs().take(replies[i])) continue;  // a job's framed reply
      if (sortReply(replies[i], serialLine, earlier, &awaited) != Sorted::kUnasked) continue;
      // The replies still missing may yet come, so they are booked before giving up; otherwise a
      // later request could take them for its own.
      awaited.owe(earlier);
      // A byte of no reply's pattern decodes to nothing; one of a kind nobody waits for answers no request.
      const bool noReply = replyKind(replies[i], serialLine) == ReplyKind::kUnknown;
      reasons::record(noReply ? Why::kBadReply : Why::kUnaskedReply, replies[i]);
      return AwaitOutcome::kUnasked;
    }
  }
  awaited.owe(earlier);
  return AwaitOutcome::kComplete;
}

// Leaves reply untouched unless it returns true. The steps must run under one hold of the lock, or
// another call's request could slip in between this request and its reply.
bool LockedConnection::exchangeStatus(const std::array<uint8_t, 3>& request, ReplyKind kind, uint8_t& reply) {
  if (!sendRequest(request.data(), request.size())) return false;
  AwaitedReplies awaited;
  awaited.askedMs = nowMs();
  (kind == ReplyKind::kRealTime ? awaited.wantsRealTime : awaited.wantsInOrder) = true;
  switch (awaitReplies(awaited, kStatusReadTimeoutMs)) {
    case AwaitOutcome::kComplete:
      reply = kind == ReplyKind::kRealTime ? awaited.realTime : awaited.inOrder;
      return true;
    case AwaitOutcome::kTimedOut:
      // awaitReplies() records no reason for a time-out, so it is done here; for the other
      // failures one is already recorded.
      reasons::record(Why::kNoReply, kStatusReadTimeoutMs);
      return false;
    case AwaitOutcome::kUnasked:
    case AwaitOutcome::kFailed:
      return false;
  }
  return false;
}

bool openSerial(ConnectionState& s, const char* path, int32_t modelo) {
  // Set before the port is tried, so a failed open also changes the family. tcpActive is left
  // alone: while a socket is active, frames keep going there even after the port opens.
  s.familyCode = modelo;
  // Opening again releases the port held so far, so no handle leaks and no port stays locked.
  if (s.serial.isOpen()) s.serial.close();
  s.serialOwed = {};
  s.serialJobs = {};
  int error = 0;
  switch (s.serial.open(path, familyOf(modelo).lineSpeed, error)) {
    case SerialPort::OpenResult::kOpened:
      trace::printerOpened(s.serial.nativeHandle());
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
      // Set only on success, so after a failed connect the frames still go to the serial port, if
      // one is open. The new socket starts without debts or jobs, as nothing has been asked on it
      // yet.
      s.tcpActive = true;
      s.tcpOwed = {};
      s.tcpJobs = {};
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

// Both links can be open at once, so each is checked by itself, and a second call finds nothing
// left to close. The family code and the layout stay as they were.
void closeLinks(ConnectionState& s) {
  if (s.tcpActive) s.tcp.close();
  s.tcpActive = false;
  if (s.serial.isOpen()) (void)s.serial.close();
  s.tcpOwed = {};
  s.serialOwed = {};
  s.tcpJobs = {};
  s.serialJobs = {};
}

int32_t linkKind(const ConnectionState& s) {
  // Same precedence as send(): an open serial port is not reported while the socket is active.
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
