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

// Dotted-quad IPv4 text, four decimal parts of 0 to 255; nothing else is taken for an address.
bool parseDottedIPv4(const char* text, uint8_t (&address)[4]) {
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
  return *p == '\0';
}

}  // namespace

LockedConnection::LockedConnection() { processLock.lock(); }
LockedConnection::~LockedConnection() { processLock.unlock(); }
ConnectionState& LockedConnection::state() { return connectionState; }

bool LockedConnection::send(const uint8_t* bytes, size_t n) {
  ConnectionState& s = state();
  if (s.tcpActive) return s.tcp.send(bytes, n);
  if (!s.serial.isOpen()) return false;
  return s.serial.write(bytes, n);
}

bool LockedConnection::exchangeStatus(const std::array<uint8_t, 3>& request, uint8_t& reply) {
  ConnectionState& s = state();
  if (s.tcpActive) {
    s.tcp.discardInput();
    if (!s.tcp.send(request.data(), request.size())) return false;
    s.replyBuffer.fill(0);
    if (s.tcp.receive(s.replyBuffer.data(), s.replyBuffer.size()) == 0) return false;
    reply = s.replyBuffer[0];
    return true;
  }
  if (!s.serial.isOpen()) return false;
  s.serial.discardInput();
  if (!s.serial.write(request.data(), request.size())) return false;
  return s.serial.readByte(reply);
}

}  // namespace tavropos

namespace tavropos::impl {

int32_t _AbrePortaSerial(const char* porta, int32_t modelo) {
  LockedConnection connection;
  connection->familyCode = modelo;
  // Opening again releases the port held so far, so no handle leaks and no port stays locked.
  if (connection->serial.isOpen()) connection->serial.close();
  if (porta == nullptr) return 0;
  return connection->serial.open(porta, familyOf(modelo).lineSpeed) == SerialPort::OpenResult::kOpened ? 1 : 0;
}

int32_t _FechaPortaSerial(void) {
  LockedConnection connection;
  return connection->serial.close() ? 1 : 0;
}

int32_t _AbreSocket(const char* ip, int32_t modelo) {
  LockedConnection connection;
  connection->familyCode = modelo;
  if (connection->tcpActive) return 0;
  uint8_t address[4];
  if (!parseDottedIPv4(ip, address)) return 0;
  if (!connection->tcp.connect(address)) return 0;
  connection->tcpActive = true;
  return 1;
}

int32_t _FechaSocket(void) {
  LockedConnection connection;
  if (!connection->tcpActive) return 0;
  connection->tcpActive = false;
  connection->tcp.close();
  return 1;
}

}  // namespace tavropos::impl
