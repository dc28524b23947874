/* SPDX-License-Identifier: MIT */
// The two ways bytes reach a printer. A transport knows bytes and time-outs, never commands.
// Each platform implements these classes in its own file (transport_posix.cpp, transport_win32.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tavropos {

// Bounds every transport keeps, so that no call blocks the host without a limit.
inline constexpr int kStatusReadTimeoutMs = 2000;     // one status reply (byte or packet)
inline constexpr int kConnectTimeoutMs = 3000;        // TCP connect
inline constexpr int kWriteTimeoutConstantMs = 1000;  // a write of n bytes may take 1000 + n ms
inline constexpr int kWriteTimeoutPerByteMs = 1;
inline constexpr uint16_t kPrinterPort = 9100;  // raw printing port

// A monotonic clock in milliseconds, for the deadlines of the bounded waits.
int64_t nowMs() noexcept;

// A transport given a cancel flag waits in slices of this length and gives up once the flag is set, so that
// closing a printer ends the call in progress on it within a slice.
inline constexpr int kCancelSliceMs = 10;
using CancelFlag = std::atomic<bool>;

// What became of one hand-over of bytes to a transport.
struct Transfer {
  enum class Outcome {
    kSent,        // every byte went out
    kNoLink,      // nothing open to send to
    kTorn,        // an earlier frame went out only in part: the link takes nothing more until it is reopened
    kPeerClosed,  // the printer had closed the connection (FIN) before the frame; nothing was sent
    kTimedOut,    // the write or send ran out of its bound after `done` bytes
    kFailed,      // the system refused the write or send after `done` bytes (error number in `error`)
    kCancelled,   // the cancel flag was set (the printer is being closed) after `done` bytes
  };
  Outcome outcome = Outcome::kNoLink;
  size_t done = 0;
  int error = 0;
  bool sent() const { return outcome == Outcome::kSent; }
};

// What became of one status read.
enum class ReplyRead {
  kReceived,    // at least one reply byte
  kTimedOut,    // nothing within kStatusReadTimeoutMs
  kEnded,       // the peer closed, or the device has no more to read (end of file)
  kCannotRead,  // the device does not read back (a capture file, a device without a back channel), or failed
  kCancelled,   // the cancel flag was set (the printer is being closed)
};

class SerialPort {
 public:
  enum class OpenResult {
    kOpened,        // open; a terminal is also configured
    kOpenFailed,    // could not be opened (missing, or another failure); nothing is held
    kDenied,        // the system denied access (permission); nothing is held
    kInUse,         // open already, by another handle or program; nothing is held
    kConfigFailed,  // a terminal whose line settings or time-outs could not be applied; closed again
    kWrongKind,     // neither a terminal, a character device nor a regular file (a disk, a FIFO); closed again
  };
  enum class Kind {
    kTerminal,  // a serial line: line settings applied, status read back with the read time-out
    kDevice,    // a character device that is not a terminal (printer-class, parallel): no line settings
    kCapture,   // an existing regular file the frames are appended to; it never answers
  };

  // Opens the device `name` (passed to the platform unchanged) for exclusive reading and writing. A terminal is
  // set to raw 8N1 at `baudRate` with no flow control and the read and write time-outs, then DTR and RTS drop.
  // The port must not be open already. On failure nothing stays open; `error` holds the system's error number.
  OpenResult open(const char* name, int32_t baudRate, int& error);
  // Releases the port; false when none was open or the platform's close failed.
  bool close();
  bool isOpen() const { return handle_ != kNoHandle; }
  Kind kind() const { return kind_; }
  // The system's handle of the open port (a descriptor, or a HANDLE on Windows).
  intptr_t nativeHandle() const { return handle_; }
  // Waits give up once `cancel` is set (null: never).
  void setCancel(const CancelFlag* cancel) { cancel_ = cancel; }

  // Hands all n bytes to the port, continuing a partial write, within 1000 + n ms. A write that stopped after
  // part of the bytes tears the link: later writes and reads fail at once until the port is opened again.
  Transfer write(const uint8_t* bytes, size_t n);
  bool isTorn() const { return torn_; }
  // Reads one byte, waiting at most `timeoutMs`.
  ReplyRead readByte(uint8_t& byte, int timeoutMs = kStatusReadTimeoutMs);

 private:
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
  Kind kind_ = Kind::kTerminal;
  bool torn_ = false;
  const CancelFlag* cancel_ = nullptr;
};

class TcpLink {
 public:
  enum class ConnectResult { kConnected, kRefused, kTimedOut, kFailed };
  // Connects to address[0].address[1].address[2].address[3]:port within kConnectTimeoutMs.
  // On failure nothing stays open; `error` holds the system's error number. The link must not be connected.
  ConnectResult connect(const uint8_t (&address)[4], uint16_t port, int& error);
  // Shuts the connection; no result.
  void close();
  // Waits give up once `cancel` is set (null: never).
  void setCancel(const CancelFlag* cancel) { cancel_ = cancel; }

  // Hands all n bytes to the socket (continuing a partial send) within 1000 + n ms; never raises SIGPIPE.
  // First one cheap look whether the printer has already closed the connection: then nothing is sent. A send
  // that stopped after part of the bytes, or that failed, tears the link: the connection is shut at once (so the
  // printer drops the torn job) and later sends and receives fail at once until the link is connected again.
  // `checkPeer` false skips the look, for a send right after a read of what waits, which has just looked.
  Transfer send(const uint8_t* bytes, size_t n, bool checkPeer = true);
  bool isTorn() const { return torn_; }
  // Waits at most `timeoutMs` for data and gives the number of bytes received (at most capacity) in `got`.
  ReplyRead receive(uint8_t* buffer, size_t capacity, size_t& got, int timeoutMs = kStatusReadTimeoutMs);

 private:
  void tear();
  // True when the printer has closed or reset the connection; `error` is the reset's error number, 0 for a close.
  bool peerGone(int& error);
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
  bool torn_ = false;
  // The printer took the connection and reset it before the connect was seen complete: connected all the same
  // (as it is when the reset comes a moment later), and the first look finds it gone with the reset's error.
  bool resetOnArrival_ = false;
  const CancelFlag* cancel_ = nullptr;
};

// The system's own text for an error number of the transports (errno, or a Windows or Winsock error code),
// without allocating; `buffer` is used when the system has no fixed text for it.
const char* systemErrorText(int error, char* buffer, size_t size) noexcept;
// True for the error numbers that mean the printer reset the connection (or it was already gone).
bool isConnectionReset(int error) noexcept;

}  // namespace tavropos
