// The two ways bytes reach a printer. A transport knows bytes and time-outs, never commands.
// Each platform implements these classes in its own file (transport_posix.cpp, transport_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavropos {

// Bounds every transport keeps, so that no call blocks the host without a limit.
inline constexpr int kStatusReadTimeoutMs = 2000;     // one status reply (byte or packet)
inline constexpr int kConnectTimeoutMs = 3000;        // TCP connect
inline constexpr int kWriteTimeoutConstantMs = 1000;  // a write of n bytes may take 1000 + n ms
inline constexpr int kWriteTimeoutPerByteMs = 1;
inline constexpr uint16_t kPrinterPort = 9100;  // raw printing port

class SerialPort {
 public:
  enum class OpenResult {
    kOpened,        // open and configured
    kOpenFailed,    // could not be opened (missing, in use); nothing is held
    kConfigFailed,  // opened, but the line settings or time-outs could not be applied; the port stays held
  };

  // Opens the device `name` (passed to the platform unchanged) for exclusive reading and writing,
  // sets raw 8N1 at `baudRate` with no flow control, the read and write time-outs, then drops DTR and RTS.
  // The port must not be open already.
  OpenResult open(const char* name, int32_t baudRate);
  // Releases the port; false when none was open or the platform's close failed.
  bool close();
  bool isOpen() const { return handle_ != kNoHandle; }

  // Hands all n bytes to the port, continuing a partial write, within 1000 + n ms. False on failure or time-out.
  bool write(const uint8_t* bytes, size_t n);
  // Drops input that is already waiting (a late reply to an earlier request).
  void discardInput();
  // Reads one byte, waiting at most kStatusReadTimeoutMs. False when none arrived.
  bool readByte(uint8_t& byte);

 private:
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
};

class TcpLink {
 public:
  // Connects to address[0].address[1].address[2].address[3], port 9100, within kConnectTimeoutMs.
  // On failure nothing stays open. The link must not be connected already.
  bool connect(const uint8_t (&address)[4]);
  // Shuts the connection; no result.
  void close();

  // Hands all n bytes to the socket (continuing a partial send) within a bound; never raises SIGPIPE.
  bool send(const uint8_t* bytes, size_t n);
  void discardInput();
  // Waits at most kStatusReadTimeoutMs for data and returns the number of bytes received (at most capacity);
  // 0 when nothing arrived, the peer closed or the receive failed.
  size_t receive(uint8_t* buffer, size_t capacity);

 private:
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
};

}  // namespace tavropos
