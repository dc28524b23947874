// The one printer connection of the process: which transport is active, the send rule every print export ends
// with, the status exchange, and the lock that serialises every export call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame.h"
#include "transport.h"

namespace tavropos {

inline constexpr size_t kReplyBufferSize = 8192;

struct ConnectionState {
  int32_t familyCode = 0;  // printer family of the most recent open call, also a failed one
  SerialPort serial;
  bool tcpActive = false;  // alone decides where frames go: the socket while set, else the serial port
  TcpLink tcp;
  std::array<uint8_t, kReplyBufferSize> replyBuffer{};
};

// Holds the process-wide lock for its lifetime and gives access to the connection state.
class LockedConnection {
 public:
  LockedConnection();
  ~LockedConnection();
  LockedConnection(const LockedConnection&) = delete;
  LockedConnection& operator=(const LockedConnection&) = delete;

  ConnectionState* operator->() { return &state(); }

  // Hands n bytes to the active transport; true when every byte went out.
  bool send(const uint8_t* bytes, size_t n);
  // Drops waiting input, sends the 3-byte request and waits for the reply's first byte within the status time-out.
  // False when nothing could be sent or no reply arrived (time-out, peer closed, no connection).
  bool exchangeStatus(const std::array<uint8_t, 3>& request, uint8_t& reply);

 private:
  static ConnectionState& state();
};

// The send rule: 1 when every frame reached the active transport, 0 when one was incomplete (refused: then nothing
// is sent), when no connection is open, or when a write or send failed. Several frames go out in order under one
// hold of the lock, each even when an earlier one failed; a failed frame's bytes are cleared.
template <size_t... Capacity>
int32_t sendFrame(Frame<Capacity>&... frames) {
  if (!(frames.complete() && ...)) return 0;
  LockedConnection connection;
  auto sendOne = [&connection](auto& frame) {
    if (connection.send(frame.data(), frame.size())) return true;
    std::memset(frame.data(), 0, frame.size());
    return false;
  };
  bool all = true;
  ((all = sendOne(frames) && all), ...);
  return all ? 1 : 0;
}

}  // namespace tavropos
