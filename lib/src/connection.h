/* SPDX-License-Identifier: MIT */
// The one printer connection of the process: which transport is active, the send rule every print export ends
// with, the status exchange, and the lock that serialises every export call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame.h"
#include "trace.h"
#include "transport.h"

namespace tavropos {

inline constexpr size_t kReplyBufferSize = 8192;

struct ConnectionState {
  int32_t familyCode = 0;  // printer family of the most recent open call, also a failed one
  SerialPort serial;
  bool tcpActive = false;  // alone decides where frames go: the socket while set, else the serial port
  TcpLink tcp;
  std::array<uint8_t, kReplyBufferSize> replyBuffer{};
  // A status exchange on this link ran out of time: its reply may still come (see exchangeStatus).
  bool serialReplyOwed = false;
  bool tcpReplyOwed = false;
};

// Holds the process-wide lock for its lifetime and gives access to the connection state.
class LockedConnection {
 public:
  LockedConnection();
  ~LockedConnection();
  LockedConnection(const LockedConnection&) = delete;
  LockedConnection& operator=(const LockedConnection&) = delete;

  ConnectionState* operator->() { return &state(); }

  // Hands n bytes to the active transport; true when every byte went out. Otherwise, with `explain`, the call's
  // trace says why.
  bool send(const uint8_t* bytes, size_t n, bool explain = true);
  // Drops waiting input, sends the 3-byte request and waits for the reply's first byte within the status time-out.
  // False when nothing could be sent or no reply arrived (time-out, peer closed, no connection); the call's trace
  // says which. After an exchange that ran out of time, the printer may still owe that reply: when it has not
  // come by the next exchange, that one listens a little longer after the first byte and takes the last one.
  bool exchangeStatus(const std::array<uint8_t, 3>& request, uint8_t& reply);

 private:
  static ConnectionState& state();
};

// The send rule: 1 when every frame reached the active transport, 0 when one was incomplete (refused: then nothing
// is sent), when no connection is open, or when a write or send failed. Several frames go out in order under one
// hold of the lock, each even when an earlier one failed; a failed frame's bytes are cleared. A frame that went
// out only in part tears the link: every later frame and status query on it fails at once until it is reopened.
template <size_t... Capacity>
int32_t sendFrame(Frame<Capacity>&... frames) {
  if (!(frames.complete() && ...)) {
    trace::reason("refused: the data does not fit the frame");
    return 0;
  }
  LockedConnection connection;
  bool all = true;
  // The first failure is the one the trace explains.
  auto sendOne = [&connection, &all](auto& frame) {
    trace::frame(frame.data(), frame.size());
    if (connection.send(frame.data(), frame.size(), all)) return true;
    std::memset(frame.data(), 0, frame.size());
    return false;
  };
  ((all = sendOne(frames) && all), ...);
  return all ? 1 : 0;
}

}  // namespace tavropos
