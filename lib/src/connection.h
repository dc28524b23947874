/* SPDX-License-Identifier: MIT */
// One printer connection: which transport is active, the send rule every print export ends with, the status
// exchange, and the lock that serialises the calls on it. Every call names the connection it talks to: the export
// layer passes the flat exports' own or the printer handle's (printers.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame.h"
#include "jobs.h"
#include "reasons.h"
#include "replies.h"
#include "trace.h"
#include "transport.h"

#if !defined(_WIN32)
#include <mutex>
#endif

namespace tavropos {

// Reads of waiting input one request looks through at most (64 bytes each), before it and after its replies.
inline constexpr int kDrainReads = 64;

enum class AwaitOutcome { kComplete, kTimedOut, kUnasked, kFailed };

// The results an export returns for "done" and "not done".
inline constexpr int32_t kDone = 1;
inline constexpr int32_t kNotDone = 0;

// A handle's paper and character size, which its pictures and text twins follow.
struct Layout {
  int32_t paperWidth = TAVROPOS_PAPER_WIDTH_DEFAULT;  // dots
  uint8_t textSize = 0;                               // GS ! n; 0 is the normal size, sent by no frame
};

struct ConnectionState {
  int32_t familyCode = 0;  // printer family of the most recent open call, also a failed one
  SerialPort serial;
  bool tcpActive = false;  // alone decides where frames go: the socket while set, else the serial port
  TcpLink tcp;
  // The text exports' frame, used under the connection's lock: on the caller's stack it would lie beside a text
  // twin's converted text, and a call would need 16 KiB more of it.
  Frame<kTextFrameCapacity> textFrame;
  // Set while TavroPos_Close() closes this printer: the call in progress gives up its waits (transport.h).
  CancelFlag closing{false};
  // Replies requests on each link gave up waiting for: they may still come, before any later request's own.
  OwedReplies serialOwed;
  OwedReplies tcpOwed;
  Layout layout;
  // Each link's jobs and the framed replies that came for them (jobs.h).
  JobLink serialJobs;
  JobLink tcpJobs;
};

// A plain exclusive lock without run-time allocation (a slim reader/writer lock on Windows).
class ConnectionLock {
 public:
  void lock() noexcept;
  void unlock() noexcept;

 private:
#if defined(_WIN32)
  void* srw_ = nullptr;  // an SRWLOCK, which is one pointer, initially zero
#else
  std::mutex mutex_;
#endif
};

struct Connection {
  ConnectionLock lock;
  ConnectionState state;
};

// Holds a connection's lock for its lifetime and gives access to its state.
class LockedConnection {
 public:
  explicit LockedConnection(Connection& connection) : connection_(connection) { connection_.lock.lock(); }
  ~LockedConnection() { connection_.lock.unlock(); }
  LockedConnection(const LockedConnection&) = delete;
  LockedConnection& operator=(const LockedConnection&) = delete;

  ConnectionState* operator->() { return &connection_.state; }
  ConnectionState& operator*() { return connection_.state; }

  // Hands n bytes to the active transport; true when every byte went out. Otherwise, with `explain`, the reason
  // says why.
  bool send(const uint8_t* bytes, size_t n, bool explain = true);
  // Sends the 3-byte request and waits for its one reply of `kind` within the status time-out (see replies.h):
  // false when nothing could be sent, no reply came, or a byte came that answers no request; the reason says
  // which.
  bool exchangeStatus(const std::array<uint8_t, 3>& request, ReplyKind kind, uint8_t& reply);

  // Counts off the owed replies already waiting (and drops any other byte waiting: it came before the request),
  // then sends the request in one write; false with the reason when it did not go out whole.
  bool sendRequest(const uint8_t* bytes, size_t n);
  // Waits at most timeoutMs for the replies `awaited` asks for, sorting every byte that comes (replies.h), then
  // looks once more without waiting: a byte nobody asked for right behind them makes them untrustworthy. The
  // replies that did not come become owed. kFailed and kUnasked have their reason recorded, kTimedOut leaves it
  // to the caller.
  AwaitOutcome awaitReplies(AwaitedReplies& awaited, int timeoutMs);

  // Reads what comes within timeoutMs (0: only what already waits) from the active link, without a reason.
  ReplyRead readSome(uint8_t* buffer, size_t capacity, size_t& got, int timeoutMs);
  // The active link's owed replies and jobs.
  OwedReplies& owed();
  JobLink& jobs();

 private:
  Connection& connection_;
};

// What a DLE EOT 2 reply says of the printer (kNone: nothing against printing): confirm.cpp.
Why offlineCause(uint8_t reply);

// Opening and closing the connection's links (under its lock). Each open records the reason when it fails.
// The serial port (also a printer-class device or capture file) at the family's line speed; an open port is
// closed first.
bool openSerial(ConnectionState& s, const char* path, int32_t modelo);
// The TCP link; it must not be connected already.
bool connectTcp(ConnectionState& s, const uint8_t (&address)[4], uint16_t port);
// Every link the connection has.
void closeLinks(ConnectionState& s);
// TAVROPOS_LINK_* of the link frames go to.
int32_t linkKind(const ConnectionState& s);

// The send rule (on a connection whose lock the caller holds, or on one it names): 1 when every frame reached the
// active transport, 0 when one was incomplete (refused: then nothing is sent), when no connection is open, or when
// a write or send failed. Several frames go out in order under one
// hold of the lock, each even when an earlier one failed; a failed frame's bytes are cleared. A frame that went
// out only in part tears the link: every later frame and status query on it fails at once until it is reopened.
template <size_t... Capacity>
int32_t sendFrame(LockedConnection& connection, Frame<Capacity>&... frames) {
  if (!(frames.complete() && ...)) {
    reasons::record(Why::kFrameFull);
    return kNotDone;
  }
  bool all = true;
  // The first failure is the one the reason explains.
  auto sendOne = [&connection, &all](auto& frame) {
    trace::frame(frame.data(), frame.size());
    if (connection.send(frame.data(), frame.size(), all)) return true;
    std::memset(frame.data(), 0, frame.size());
    return false;
  };
  ((all = sendOne(frames) && all), ...);
  return all ? kDone : kNotDone;
}
template <size_t... Capacity>
int32_t sendFrame(Connection& connection, Frame<Capacity>&... frames) {
  if (!(frames.complete() && ...)) {
    reasons::record(Why::kFrameFull);
    return kNotDone;
  }
  LockedConnection locked(connection);
  return sendFrame(locked, frames...);
}

}  // namespace tavropos
