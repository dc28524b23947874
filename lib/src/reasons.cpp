// SPDX-License-Identifier: MIT
// The reason codes and their words: the one place the trace's and TavroPos_LastError()'s texts come from.
#include "reasons.h"

#include <cstdio>
#include <iterator>

#include "transport.h"  // systemErrorText

namespace tavropos::reasons {
namespace {

#if defined(_WIN32)
// mingw-w64 has no native TLS for C++ objects: this is emulated TLS, which allocates the thread's copy once, on the
// thread's first call (never again on that thread, and never on a call of a thread that has called before).
thread_local Reason lastReason;
#else
// Initial-exec: part of the static TLS block, so a thread's first call does not make the dynamic loader allocate.
__thread Reason lastReason __attribute__((tls_model("initial-exec")));
#endif

struct Entry {
  Why why;
  int32_t code;
};

// The code of each kind of failure; the words are in format() below, in the same order.
constexpr Entry kCodes[] = {
    {Why::kNone, TAVROPOS_OK},
    {Why::kOutside, TAVROPOS_E_ARGUMENT},
    {Why::kMissing, TAVROPOS_E_ARGUMENT},
    {Why::kTooLong, TAVROPOS_E_ARGUMENT},
    {Why::kNotDecimal, TAVROPOS_E_ARGUMENT},
    {Why::kListCount, TAVROPOS_E_ARGUMENT},
    {Why::kListTooLong, TAVROPOS_E_ARGUMENT},
    {Why::kFrameFull, TAVROPOS_E_ARGUMENT},
    {Why::kByteCount, TAVROPOS_E_ARGUMENT},
    {Why::kTextTooSmall, TAVROPOS_E_ARGUMENT},
    {Why::kNoConnection, TAVROPOS_E_NOT_OPEN},
    {Why::kTorn, TAVROPOS_E_LINK_TORN},
    {Why::kPeerClosed, TAVROPOS_E_HUNG_UP},
    {Why::kWriteTimedOut, TAVROPOS_E_WRITE_TIMEOUT},
    {Why::kWriteFailed, TAVROPOS_E_DEVICE},
    {Why::kWriteReset, TAVROPOS_E_HUNG_UP},
    {Why::kNoReply, TAVROPOS_E_NO_REPLY},
    {Why::kReplyEndedTcp, TAVROPOS_E_HUNG_UP},
    {Why::kReplyEndedDevice, TAVROPOS_E_NO_REPLY},
    {Why::kReceiveFailed, TAVROPOS_E_DEVICE},
    {Why::kCaptureSilent, TAVROPOS_E_NO_REPLY},
    {Why::kNoReadBack, TAVROPOS_E_NO_REPLY},
    {Why::kNoStatusRequest, TAVROPOS_E_NO_STATUS_REQUEST},
    {Why::kBadReply, TAVROPOS_E_BAD_REPLY},
    {Why::kPortOpenFailed, TAVROPOS_E_DEVICE},
    {Why::kPortConfigFailed, TAVROPOS_E_DEVICE},
    {Why::kPortWrongKind, TAVROPOS_E_ADDRESS},
    {Why::kNoSerialPort, TAVROPOS_E_NOT_OPEN},
    {Why::kCloseFailed, TAVROPOS_E_DEVICE},
    {Why::kTcpAlreadyOpen, TAVROPOS_E_ALREADY_OPEN},
    {Why::kIpMalformed, TAVROPOS_E_ADDRESS},
    {Why::kTargetMalformed, TAVROPOS_E_ADDRESS},
    {Why::kConnectRefused, TAVROPOS_E_CONNECTION_REFUSED},
    {Why::kConnectTimedOut, TAVROPOS_E_CONNECT_TIMEOUT},
    {Why::kConnectFailed, TAVROPOS_E_DEVICE},
    {Why::kNoTcpLink, TAVROPOS_E_NOT_OPEN},
    {Why::kUnknownPrinter, TAVROPOS_E_UNKNOWN_PRINTER},
    {Why::kTooManyPrinters, TAVROPOS_E_TOO_MANY_PRINTERS},
    {Why::kMalformedText, TAVROPOS_E_MALFORMED_TEXT},
    {Why::kNotPrintable, TAVROPOS_E_NOT_PRINTABLE},
    {Why::kConfirmTimedOut, TAVROPOS_E_CONFIRM_TIMEOUT},
    {Why::kOffline, TAVROPOS_E_OFFLINE},
    {Why::kPaperOut, TAVROPOS_E_PAPER_OUT},
    {Why::kPaperNearEnd, TAVROPOS_E_PAPER_OUT},
    {Why::kCoverOpen, TAVROPOS_E_COVER_OPEN},
    {Why::kPortDenied, TAVROPOS_E_PERMISSION},
    {Why::kPortInUse, TAVROPOS_E_IN_USE},
    {Why::kClosedInProgress, TAVROPOS_E_CLOSED},
    {Why::kUnaskedReply, TAVROPOS_E_BAD_REPLY},
    {Why::kControlInText, TAVROPOS_E_MALFORMED_TEXT},
    {Why::kAliased, TAVROPOS_E_ARGUMENT},
    {Why::kTargetNotNamed, TAVROPOS_E_ADDRESS},
    {Why::kCaptureNotNamed, TAVROPOS_E_ADDRESS},
    {Why::kNotACapture, TAVROPOS_E_ADDRESS},
    {Why::kNoRaster, TAVROPOS_E_NO_RASTER},
    {Why::kOptionBits, TAVROPOS_E_ARGUMENT},
    {Why::kImageOpenFailed, TAVROPOS_E_DEVICE},
    {Why::kNotAnImage, TAVROPOS_E_BAD_IMAGE},
    {Why::kImageDamaged, TAVROPOS_E_BAD_IMAGE},
    {Why::kImageFileTooLarge, TAVROPOS_E_IMAGE_TOO_LARGE},
    {Why::kImageTooWide, TAVROPOS_E_IMAGE_TOO_LARGE},
    {Why::kImageTooTall, TAVROPOS_E_IMAGE_TOO_LARGE},
};
static_assert(std::size(kCodes) == static_cast<size_t>(Why::kLast) + 1);

// The rows of TavroPos.reasons.inc: every code once, in order, each with a category and an exit code that agree.
enum class Category { NONE, ARGUMENT, CONNECTION, PRINTER };
struct Row {
  int32_t code;
  Category category;
  int exit;
};
constexpr Row kRows[] = {
#define TAVROPOS_REASON(code, name, category, exit, words) {code, Category::category, exit},
#include "TavroPos.reasons.inc"
#undef TAVROPOS_REASON
};

constexpr bool rowsSound() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& r = kRows[i];
    if (r.code != static_cast<int32_t>(i)) return false;
    switch (r.category) {
      case Category::NONE:
        if (r.exit != 0) return false;
        break;
      case Category::PRINTER:
        if (r.exit != 1) return false;
        break;
      case Category::ARGUMENT:
        if (r.exit != 2) return false;
        break;
      case Category::CONNECTION:
        if (r.exit != 3 && r.exit != 4) return false;
        break;
    }
  }
  return true;
}
static_assert(rowsSound(), "each reason row: its code in order, and an exit code its category allows");

constexpr bool known(int32_t code) {
  for (const Row& r : kRows)
    if (r.code == code) return true;
  return false;
}

constexpr bool everyCodeKnown() {
  for (const Entry& e : kCodes)
    if (!known(e.code)) return false;
  return true;
}
static_assert(everyCodeKnown(), "every cause gives a code of TavroPos.reasons.inc");

constexpr bool inOrder() {
  for (size_t i = 0; i < std::size(kCodes); ++i)
    if (static_cast<size_t>(kCodes[i].why) != i) return false;
  return true;
}
static_assert(inOrder(), "kCodes lists every Why once, in the order of the enumeration");

#if defined(_WIN32)
constexpr const char* kDeviceExample = "COM3";
#else
constexpr const char* kDeviceExample = "/dev/ttyUSB0";
#endif

// What the printer says of itself, as words inside another reason.
const char* stateWords(Why why) {
  switch (why) {
    case Why::kOffline:
      return "the printer is offline";
    case Why::kPaperOut:
      return "the paper is out";
    case Why::kPaperNearEnd:
      return "paper near its end or out";
    case Why::kCoverOpen:
      return "the cover is open";
    default:
      return nullptr;
  }
}

}  // namespace

Reason& slot() noexcept { return lastReason; }

void recordAddress(Why why, const uint8_t (&address)[4], uint16_t port, int error, int64_t a) noexcept {
  Reason& r = slot();
  record(why, a);
  for (int i = 0; i < 4; ++i) r.address[i] = address[i];
  r.port = port;
  r.error = error;
}

int32_t code(const Reason& r) noexcept {
  const auto i = static_cast<size_t>(r.why);
  return i < std::size(kCodes) ? kCodes[i].code : TAVROPOS_OK;
}

size_t format(const Reason& r, char* text, size_t size) noexcept {
  char scratch[1];
  if (text == nullptr || size == 0) {
    text = scratch;
    size = sizeof scratch;
  }
  char errorText[128];
  const auto systemText = [&] { return systemErrorText(r.error, errorText, sizeof errorText); };
  const long long a = r.value[0];
  const long long b = r.value[1];
  const long long c = r.value[2];
  const char* torn = r.value[2] != 0 ? "; the link is torn until it is reopened" : "";
  const char* nothingSent = r.value[2] != 0 ? "; nothing was sent" : "";
  const unsigned q[4] = {r.address[0], r.address[1], r.address[2], r.address[3]};
  const char* name = r.name != nullptr ? r.name : "an argument";
  int n = 0;
  switch (r.why) {
    case Why::kNone:
      n = std::snprintf(text, size, "%s", "");
      break;
    case Why::kOutside:
      n = std::snprintf(text, size, "refused: %s %lld is outside %lld..%lld", name, a, b, c);
      break;
    case Why::kMissing:
      n = std::snprintf(text, size, "refused: %s is missing", name);
      break;
    case Why::kTooLong:
      n = std::snprintf(text, size, "refused: %s of %lld bytes is longer than the %lld this frame holds", name, a, b);
      break;
    case Why::kNotDecimal:
      n = std::snprintf(text, size, "refused: a value in lista is not a decimal number");
      break;
    case Why::kListCount:
      n = std::snprintf(text, size, "refused: lista has %lld values, %lld are needed", a, b);
      break;
    case Why::kListTooLong:
      n = std::snprintf(text, size, "refused: lista has more than the %lld command bytes this frame holds", a);
      break;
    case Why::kFrameFull:
      n = std::snprintf(text, size, "refused: the data does not fit the frame");
      break;
    case Why::kByteCount:
      n = std::snprintf(text, size, "refused: count %lld is not a number of bytes to send (1 or more)", a);
      break;
    case Why::kTextTooSmall:
      n = std::snprintf(text, size, "refused: text of %lld bytes cannot hold the converted text and its NUL", a);
      break;
    case Why::kNoConnection:
      n = std::snprintf(text, size, "no connection is open");
      break;
    case Why::kTorn:
      n = std::snprintf(text, size,
                        "torn link: an earlier frame went out only in part or the printer hung up, nothing more is "
                        "sent until it is reopened");
      break;
    case Why::kPeerClosed:
      n = std::snprintf(text, size, "the printer had closed the connection; nothing was sent, the link is shut");
      break;
    case Why::kWriteTimedOut:
      n = std::snprintf(text, size, "write timed out after %lld of %lld bytes%s", a, b, torn);
      break;
    case Why::kWriteFailed:
    case Why::kWriteReset:
      n = std::snprintf(text, size, "%s after %lld of %lld bytes (%s)%s",
                        r.why == Why::kWriteReset ? "connection reset by the printer" : "write failed", a, b,
                        systemText(), torn);
      break;
    case Why::kNoReply:
      n = std::snprintf(text, size, "no status reply within %lld ms", a);
      break;
    case Why::kReplyEndedTcp:
      n = std::snprintf(text, size, "the printer closed the connection without a reply; the link is shut");
      break;
    case Why::kReplyEndedDevice:
      n = std::snprintf(text, size, "no status reply: the device is at its end");
      break;
    case Why::kReceiveFailed:
      n = std::snprintf(text, size, "the receive failed; the link is shut");
      break;
    case Why::kCaptureSilent:
      n = std::snprintf(text, size, "no status reply: a capture file does not answer");
      break;
    case Why::kNoReadBack:
      n = std::snprintf(text, size, "no status reply: the device does not read back");
      break;
    case Why::kNoStatusRequest:
      n = std::snprintf(text, size, "family code %lld has no status request; nothing was asked", a);
      break;
    case Why::kBadReply:
      n = std::snprintf(text, size, "reply byte %02llX decodes to nothing", a);
      break;
    case Why::kPortOpenFailed:
      n = std::snprintf(text, size, "cannot open the port (%s)", systemText());
      break;
    case Why::kPortConfigFailed:
      n = std::snprintf(text, size, "the line settings could not be applied (%s); the port was closed again",
                        systemText());
      break;
    case Why::kPortWrongKind:
      n = std::snprintf(text, size, "not a serial line, character device or regular file; closed again");
      break;
    case Why::kNoSerialPort:
      n = std::snprintf(text, size, "no serial port is open");
      break;
    case Why::kCloseFailed:
      n = std::snprintf(text, size, "the close failed");
      break;
    case Why::kTcpAlreadyOpen:
      n = std::snprintf(text, size, "a TCP connection is already open");
      break;
    case Why::kIpMalformed:
      n = std::snprintf(text, size, "refused: ip is not a dotted IPv4 address with an optional :port of 1 to 65535");
      break;
    case Why::kTargetMalformed:
      n = std::snprintf(text, size,
                        "refused: target is not a dotted IPv4 address with an optional :port of 1 to 65535");
      break;
    case Why::kConnectRefused:
      n = std::snprintf(text, size, "connection refused by %u.%u.%u.%u:%u (%s)", q[0], q[1], q[2], q[3],
                        static_cast<unsigned>(r.port), systemText());
      break;
    case Why::kConnectTimedOut:
      n = std::snprintf(text, size, "connection to %u.%u.%u.%u:%u timed out after %lld ms", q[0], q[1], q[2], q[3],
                        static_cast<unsigned>(r.port), a);
      break;
    case Why::kConnectFailed:
      n = std::snprintf(text, size, "cannot connect to %u.%u.%u.%u:%u (%s)", q[0], q[1], q[2], q[3],
                        static_cast<unsigned>(r.port), systemText());
      break;
    case Why::kNoTcpLink:
      n = std::snprintf(text, size, "no TCP connection is open");
      break;
    case Why::kUnknownPrinter:
      n = std::snprintf(text, size, "unknown printer: not a handle TavroPos_Open gave, or closed since");
      break;
    case Why::kTooManyPrinters:
      n = std::snprintf(text, size, "too many printers: %lld handles are open already", a);
      break;
    case Why::kMalformedText:
      n = std::snprintf(text, size, "refused: %s is not well-formed UTF-8 (at byte %lld)%s", name, a, nothingSent);
      break;
    case Why::kNotPrintable:
      n = std::snprintf(text, size, "%lld characters not printable (first U+%04llX)", a, b);
      break;
    case Why::kConfirmTimedOut:
      if (const char* cause = stateWords(r.cause))
        n = std::snprintf(text, size, "no confirmation within %lld ms (%s)", a, cause);
      else
        n = std::snprintf(text, size, "no confirmation within %lld ms", a);
      break;
    case Why::kOffline:
    case Why::kPaperOut:
    case Why::kPaperNearEnd:
    case Why::kCoverOpen:
      n = std::snprintf(text, size, "not confirmed: %s", stateWords(r.why));
      break;
    case Why::kPortDenied:
      n = std::snprintf(text, size, "cannot open the port: permission denied (%s)", systemText());
      break;
    case Why::kPortInUse:
      n = std::snprintf(text, size, "cannot open the port: it is already in use by another handle or program");
      break;
    case Why::kControlInText:
      n = std::snprintf(text, size,
                        "refused: %s holds control byte %02llX at byte %lld; text takes no commands (send commands "
                        "with TavroPos_Write)%s",
                        name, b, a, nothingSent);
      break;
    case Why::kAliased:
      n = std::snprintf(text, size, "refused: text and utf8 overlap; the conversion needs a buffer of its own");
      break;
    case Why::kTargetNotNamed:
      n = std::snprintf(text, size,
                        "refused: target is neither a dotted IPv4 address nor a device path; host names are not "
                        "looked up (give tcp:192.168.0.50, a device path such as %s, or file:PATH for a capture)",
                        kDeviceExample);
      break;
    case Why::kCaptureNotNamed:
      n = std::snprintf(text, size,
                        "refused: target is a regular file, not a printer; name a capture file as file:PATH; closed "
                        "again");
      break;
    case Why::kNotACapture:
      n = std::snprintf(text, size, "refused: a file: target must be an existing regular file; closed again");
      break;
    case Why::kUnaskedReply:
      n = std::snprintf(text, size, "reply byte %02llX answers no request that was asked; nothing is taken from it", a);
      break;
    case Why::kClosedInProgress:
      n = std::snprintf(text, size, "closed while in progress: TavroPos_Close() ended the call");
      break;
    case Why::kNoRaster:
      n = std::snprintf(text, size, "family code %lld prints no raster images; nothing was sent", a);
      break;
    case Why::kOptionBits:
      n = std::snprintf(text, size, "refused: options 0x%llX has bits no option uses (0x%llX)", a, b);
      break;
    case Why::kImageOpenFailed:
      n = std::snprintf(text, size, "cannot open the image file (%s)", systemText());
      break;
    case Why::kNotAnImage:
      n = std::snprintf(text, size, "not a PNG, JPEG, BMP or GIF picture (%s); nothing was sent", name);
      break;
    case Why::kImageDamaged:
      n = std::snprintf(text, size, "the picture is damaged or truncated (%s); nothing was sent", name);
      break;
    case Why::kImageFileTooLarge:
      if (a == 0) {
        n = std::snprintf(text, size,
                          "the picture is larger than the %lld pixels this library decodes; nothing was sent", c);
        break;
      }
      n = std::snprintf(text, size,
                        "the picture is %lld x %lld pixels, more than the %lld this library decodes; nothing was sent",
                        a, b, c);
      break;
    case Why::kImageTooWide:
      n = std::snprintf(text, size, "the picture is %lld dots wide, wider than the paper's %lld; nothing was sent", a,
                        b);
      break;
    case Why::kImageTooTall:
      n = std::snprintf(text, size, "the picture is %lld dots tall, taller than the %lld printed; nothing was sent", a,
                        b);
      break;
  }
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace tavropos::reasons
