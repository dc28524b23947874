// SPDX-License-Identifier: MIT
// Opening and closing: the flat exports' serial port and TCP link, and printer handles (TavroPos_Open /
// TavroPos_Close), whose target names a TCP printer or a device.
#include <cstring>

#include "TavroPos.h"
#include "checks.h"
#include "connection.h"
#include "exports.h"
#include "printers.h"
#include "reasons.h"

namespace tavropos {
namespace {

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Dotted-quad IPv4 text, four decimal parts of 0 to 255, optionally followed by ":port" with a port of 1 to
// 65535; nothing else is taken for an address (a name would need a lookup, which cannot be bounded). `strict`
// also refuses a part with a leading zero, which some readers take for octal (127.0.0.077 would be 63 or 77).
bool parsePrinterAddress(const char* text, uint8_t (&address)[4], uint16_t& port, bool strict = false) {
  if (text == nullptr) return false;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.') return false;
    int value = 0;
    int digits = 0;
    const bool leadingZero = *p == '0';
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p++ - '0');
      if (++digits > 3 || value > 255) return false;
    }
    if (digits == 0 || (strict && leadingZero && digits > 1)) return false;
    address[part] = static_cast<uint8_t>(value);
  }
  port = kPrinterPort;
  if (*p == '\0') return true;
  if (*p++ != ':') return false;
  int32_t value = 0;
  int digits = 0;
  if (strict && *p == '0') return false;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (++digits > 5 || value > 65535) return false;
  }
  if (digits == 0 || value == 0 || *p != '\0') return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A target of TavroPos_Open that begins with a digit and names no path is meant for an address (127.0.0.1:+9100
// is a mistyped one, not a file of that name).
bool meantForAddress(const char* text) {
  if (!isDigit(*text)) return false;
  for (const char* p = text; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') return false;
  return true;
}

// A device path: on POSIX systems a path (it has a slash); on Windows a path too, the device namespace (\\.\),
// or a COM or LPT port by its name.
bool isDevicePath(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (*p == '/' || (kWindows && *p == '\\')) return true;
  if (!kWindows) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  const bool com = upper(text[0]) == 'C' && upper(text[1]) == 'O' && upper(text[2]) == 'M';
  const bool lpt = upper(text[0]) == 'L' && upper(text[1]) == 'P' && upper(text[2]) == 'T';
  if (!com && !lpt) return false;
  const char* p = text + 3;
  if (!isDigit(*p)) return false;
  while (isDigit(*p)) ++p;
  return *p == '\0' || (*p == ':' && p[1] == '\0');
}

bool startsWith(const char* text, const char* prefix, const char*& rest) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(text, prefix, n) != 0) return false;
  rest = text + n;
  return true;
}

// Opens the printer `target` (not NULL) names on `connection` (under its lock): tcp:ADDRESS or a
// dotted address, serial:PATH or a device path, file:PATH for a capture file. Anything else, a host name above
// all, is refused: names are not looked up, and a capture is never opened by a name that was meant for a printer.
bool openTarget(Connection& printer, const char* target, int32_t modelo) {
  LockedConnection connection(printer);
  connection->familyCode = modelo;
  const char* rest = target;
  const bool tcp = startsWith(target, "tcp:", rest);
  const bool serial = !tcp && startsWith(target, "serial:", rest);
  const bool file = !tcp && !serial && startsWith(target, "file:", rest);
  if (tcp || (!serial && !file && meantForAddress(target))) {
    uint8_t address[4];
    uint16_t port = kPrinterPort;
    if (!parsePrinterAddress(rest, address, port, true)) {
      reasons::record(Why::kTargetMalformed);
      return false;
    }
    return connectTcp(*connection, address, port);
  }
  if (!serial && !file && !isDevicePath(target)) {
    reasons::record(Why::kTargetNotNamed);
    return false;
  }
  if (!openSerial(*connection, rest, modelo)) return false;
  const bool capture = connection->serial.kind() == SerialPort::Kind::kCapture;
  if (capture == file) return true;
  (void)connection->serial.close();
  reasons::record(file ? Why::kNotACapture : Why::kCaptureNotNamed);
  return false;
}

}  // namespace
}  // namespace tavropos

namespace tavropos::impl {

int32_t AbrePortaSerial(const char* porta, int32_t modelo) {
  LockedConnection connection(flatConnection());
  if (porta == nullptr) {
    connection->familyCode = modelo;
    if (connection->serial.isOpen()) connection->serial.close();
    connection->serialOwed = {};
    reasons::recordNamed(Why::kMissing, "porta");
    return kNotDone;
  }
  return openSerial(*connection, porta, modelo) ? kDone : kNotDone;
}

int32_t FechaPortaSerial(void) {
  LockedConnection connection(flatConnection());
  if (!connection->serial.isOpen()) {
    reasons::record(Why::kNoSerialPort);
    return kNotDone;
  }
  connection->serialOwed = {};
  if (connection->serial.close()) return kDone;
  reasons::record(Why::kCloseFailed);
  return kNotDone;
}

int32_t AbreSocket(const char* ip, int32_t modelo) {
  LockedConnection connection(flatConnection());
  connection->familyCode = modelo;
  if (connection->tcpActive) {
    reasons::record(Why::kTcpAlreadyOpen);
    return kNotDone;
  }
  uint8_t address[4];
  uint16_t port = kPrinterPort;
  if (!parsePrinterAddress(ip, address, port)) {
    if (ip == nullptr)
      reasons::recordNamed(Why::kMissing, "ip");
    else
      reasons::record(Why::kIpMalformed);
    return kNotDone;
  }
  return connectTcp(*connection, address, port) ? kDone : kNotDone;
}

int32_t FechaSocket(void) {
  LockedConnection connection(flatConnection());
  if (!connection->tcpActive) {
    reasons::record(Why::kNoTcpLink);
    return kNotDone;
  }
  connection->tcpActive = false;
  connection->tcp.close();
  return kDone;
}

TavroPos_Printer* TavroPos_Open(const char* target, int32_t modelo) {
  if (!present(target, "target")) return nullptr;
  PrinterReservation printer;
  if (!printer || !openTarget(printer.connection(), target, modelo)) return nullptr;
  return printer.publish();
}

int32_t TavroPos_Close(TavroPos_Printer* printer) { return closePrinter(printer) ? kDone : kNotDone; }

}  // namespace tavropos::impl
