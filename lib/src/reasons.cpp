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

// One cause's row. At run time code() and format() reach it by using the Why as an index and never
// compare `why`; that field is there for inOrder() to check while compiling. Words that are NULL
// send format() on to Wording, so such a cause needs a case in one of Wording's three methods, and
// no compile-time check here notices when it has none.
struct Entry {
  Why why;
  int32_t code;
  const char* words;  // the words of a cause that takes no value; NULL for one worded with its values
};

// The code of each kind of failure, and its words when they take no value; the words with values are in the
// functions below.
constexpr Entry kCodes[] = {
    {Why::kNone, TAVROPOS_OK, ""},
    {Why::kOutside, TAVROPOS_E_ARGUMENT, nullptr},
    {Why::kMissing, TAVROPOS_E_ARGUMENT, nullptr},
    {Why::kTooLong, TAVROPOS_E_ARGUMENT, nullptr},
    {Why::kNotDecimal, TAVROPOS_E_ARGUMENT, "refused: a value in lista is not a decimal number"},
    {Why::kListCount, TAVROPOS_E_ARGUMENT, nullptr},
    {Why::kListTooLong, TAVROPOS_E_ARGUMENT, nullptr},
    {Why::kFrameFull, TAVROPOS_E_ARGUMENT, "refused: the data does not fit the frame"},
    {Why::kByteCount, TAVROPOS_E_ARGUMENT, nullptr},
    {Why::kTextTooSmall, TAVROPOS_E_ARGUMENT, nullptr},
    {Why::kNoConnection, TAVROPOS_E_NOT_OPEN, "no connection is open"},
    {Why::kTorn, TAVROPOS_E_LINK_TORN,
     "torn link: an earlier frame went out only in part or the printer hung up, nothing more is "
     "sent until it is reopened"},
    {Why::kPeerClosed, TAVROPOS_E_HUNG_UP, "the printer had closed the connection; nothing was sent, the link is shut"},
    {Why::kWriteTimedOut, TAVROPOS_E_WRITE_TIMEOUT, nullptr},
    {Why::kWriteFailed, TAVROPOS_E_DEVICE, nullptr},
    {Why::kWriteReset, TAVROPOS_E_HUNG_UP, nullptr},
    {Why::kNoReply, TAVROPOS_E_NO_REPLY, nullptr},
    {Why::kReplyEndedTcp, TAVROPOS_E_HUNG_UP, "the printer closed the connection without a reply; the link is shut"},
    {Why::kReplyEndedDevice, TAVROPOS_E_NO_REPLY, "no status reply: the device is at its end"},
    {Why::kReceiveFailed, TAVROPOS_E_DEVICE, "the receive failed; the link is shut"},
    {Why::kCaptureSilent, TAVROPOS_E_NO_REPLY, "no status reply: a capture file does not answer"},
    {Why::kNoReadBack, TAVROPOS_E_NO_REPLY, "no status reply: the device does not read back"},
    {Why::kNoStatusRequest, TAVROPOS_E_NO_STATUS_REQUEST, nullptr},
    {Why::kBadReply, TAVROPOS_E_BAD_REPLY, nullptr},
    {Why::kPortOpenFailed, TAVROPOS_E_DEVICE, nullptr},
    {Why::kPortConfigFailed, TAVROPOS_E_DEVICE, nullptr},
    {Why::kPortWrongKind, TAVROPOS_E_ADDRESS, "not a serial line, character device or regular file; closed again"},
    {Why::kNoSerialPort, TAVROPOS_E_NOT_OPEN, "no serial port is open"},
    {Why::kCloseFailed, TAVROPOS_E_DEVICE, "the close failed"},
    {Why::kTcpAlreadyOpen, TAVROPOS_E_ALREADY_OPEN, "a TCP connection is already open"},
    {Why::kIpMalformed, TAVROPOS_E_ADDRESS,
     "refused: ip is not a dotted IPv4 address with an optional :port of 1 to 65535"},
    {Why::kTargetMalformed, TAVROPOS_E_ADDRESS,
     "refused: target is not a dotted IPv4 address with an optional :port of 1 to 65535"},
    {Why::kConnectRefused, TAVROPOS_E_CONNECTION_REFUSED, nullptr},
    {Why::kConnectTimedOut, TAVROPOS_E_CONNECT_TIMEOUT, nullptr},
    {Why::kConnectFailed, TAVROPOS_E_DEVICE, nullptr},
    {Why::kNoTcpLink, TAVROPOS_E_NOT_OPEN, "no TCP connection is open"},
    {Why::kUnknownPrinter, TAVROPOS_E_UNKNOWN_PRINTER,
     "unknown printer: not a handle TavroPos_Open gave, or closed since"},
    {Why::kTooManyPrinters, TAVROPOS_E_TOO_MANY_PRINTERS, nullptr},
    {Why::kMalformedText, TAVROPOS_E_MALFORMED_TEXT, nullptr},
    {Why::kNotPrintable, TAVROPOS_E_NOT_PRINTABLE, nullptr},
    {Why::kConfirmTimedOut, TAVROPOS_E_CONFIRM_TIMEOUT, nullptr},
    {Why::kOffline, TAVROPOS_E_OFFLINE, nullptr},
    {Why::kPaperOut, TAVROPOS_E_PAPER_OUT, nullptr},
    {Why::kPaperNearEnd, TAVROPOS_E_PAPER_OUT, nullptr},
    {Why::kCoverOpen, TAVROPOS_E_COVER_OPEN, nullptr},
    {Why::kPortDenied, TAVROPOS_E_PERMISSION, nullptr},
    {Why::kPortInUse, TAVROPOS_E_IN_USE, "cannot open the port: it is already in use by another handle or program"},
    {Why::kClosedInProgress, TAVROPOS_E_CLOSED, "closed while in progress: TavroPos_Close() ended the call"},
    {Why::kUnaskedReply, TAVROPOS_E_BAD_REPLY, nullptr},
    {Why::kControlInText, TAVROPOS_E_MALFORMED_TEXT, nullptr},
    {Why::kAliased, TAVROPOS_E_ARGUMENT, "refused: text and utf8 overlap; the conversion needs a buffer of its own"},
    {Why::kTargetNotNamed, TAVROPOS_E_ADDRESS, nullptr},
    {Why::kCaptureNotNamed, TAVROPOS_E_ADDRESS,
     "refused: target is a regular file, not a printer; name a capture file as file:PATH; closed "
     "again"},
    {Why::kNotACapture, TAVROPOS_E_ADDRESS, "refused: a file: target must be an existing regular file; closed again"},
    {Why::kNoRaster, TAVROPOS_E_NO_RASTER, nullptr},
    {Why::kOptionBits, TAVROPOS_E_ARGUMENT, nullptr},
    {Why::kImageOpenFailed, TAVROPOS_E_DEVICE, nullptr},
    {Why::kNotAnImage, TAVROPOS_E_BAD_IMAGE, nullptr},
    {Why::kImageDamaged, TAVROPOS_E_BAD_IMAGE, nullptr},
    {Why::kImageFileTooLarge, TAVROPOS_E_IMAGE_TOO_LARGE, nullptr},
    {Why::kImageTooWide, TAVROPOS_E_IMAGE_TOO_LARGE, nullptr},
    {Why::kImageTooTall, TAVROPOS_E_IMAGE_TOO_LARGE, nullptr},
    {Why::kProcessedOnly, TAVROPOS_E_PROCESSED_NOT_PRINTED, nullptr},
    {Why::kJobTimedOut, TAVROPOS_E_JOB_TIMEOUT, nullptr},
    {Why::kJobPaperOut, TAVROPOS_E_PAPER_OUT, nullptr},
    {Why::kJobCoverOpen, TAVROPOS_E_COVER_OPEN, nullptr},
    {Why::kJobOffline, TAVROPOS_E_OFFLINE, nullptr},
    {Why::kJobLinkGone, TAVROPOS_E_HUNG_UP, nullptr},
    {Why::kJobUnknown, TAVROPOS_E_UNKNOWN_JOB, nullptr},
    {Why::kNothingKnown, TAVROPOS_E_CANNOT_KNOW,
     "cannot know: the printer reports no job printed before this connection (power cycled, or "
     "none printed since it came on)"},
    {Why::kNoIdReply, TAVROPOS_E_NO_REPLY, nullptr},
    {Why::kBadFrame, TAVROPOS_E_BAD_REPLY, "a framed reply (process ID or automatic status) broke its pattern"},
    {Why::kNoJobNumber, TAVROPOS_E_ARGUMENT, "every job number of this run is used"},
};
// Together with inOrder() this lets a Why serve directly as an index. A cause added to the
// enumeration before kLast without a row here stops the build instead of shifting what later
// causes say.
static_assert(std::size(kCodes) == static_cast<size_t>(Why::kLast) + 1);

// The rows of TavroPos.reasons.inc: every code once, in order, each with a category and an exit code that agree.
enum class Category { NONE, ARGUMENT, CONNECTION, PRINTER };
// A reason row cut down to what can be checked. kRows is read only by the constexpr checks below,
// so nothing that runs depends on it.
struct Row {
  int32_t code;
  Category category;
  int exit;
};
// The macro keeps three of its five arguments and drops the name and the words. The category is
// pasted after `Category::`, so a row whose category is not one of the four enumerators does not
// compile.
constexpr Row kRows[] = {
#define TAVROPOS_REASON(code, name, category, exit, words) {code, Category::category, exit},
#include "TavroPos.reasons.inc"
#undef TAVROPOS_REASON
};

// True when the codes run 0, 1, 2 and so on without a gap, and each exit code fits its category: 0
// for NONE, 1 for PRINTER, 2 for ARGUMENT, 3 or 4 for CONNECTION. A new category needs a case of
// its own here, otherwise its exit codes go unchecked.
constexpr bool rowsSound() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& r = kRows[i];
    // The position is the expected code: a third row (i = 2) that carries code 3 fails, which
    // catches a gap, a repeated code and two swapped rows alike.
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
        // The one category with two exit codes, so the category alone does not determine the exit
        // code.
        if (r.exit != 3 && r.exit != 4) return false;
        break;
    }
  }
  return true;
}
// Runs the check during compilation; an unsound row ends the build with this text.
static_assert(rowsSound(), "each reason row: its code in order, and an exit code its category allows");

// A linear search is good enough because only everyCodeKnown() calls it, while compiling.
constexpr bool known(int32_t code) {
  for (const Row& r : kRows)
    if (r.code == code) return true;
  return false;
}

// Ties the two tables together: a code used in kCodes but absent from the included rows would
// reach callers without a category or an exit code listed for it.
constexpr bool everyCodeKnown() {
  for (const Entry& e : kCodes)
    if (!known(e.code)) return false;
  return true;
}
static_assert(everyCodeKnown(), "every cause gives a code of TavroPos.reasons.inc");

// Compares each row's `why` with its position. The size check alone would pass two swapped rows,
// and each of the two causes would then report the other's code and words.
constexpr bool inOrder() {
  for (size_t i = 0; i < std::size(kCodes); ++i)
    if (static_cast<size_t>(kCodes[i].why) != i) return false;
  return true;
}
static_assert(inOrder(), "kCodes lists every Why once, in the order of the enumeration");

#if defined(_WIN32)
// The example path shown for a target that names no kind of link, in the form the platform's own
// device names take.
constexpr const char* kDeviceExample = "COM3";
#else
constexpr const char* kDeviceExample = "/dev/ttyUSB0";
#endif

// What the printer says of itself, as words inside another reason.
const char* stateWords(Why why) {
  // NULL for a cause that is not a state of the printer. The two time-out wordings test for it and
  // leave the parenthesis out; the other callers pass only the four states listed here, because
  // their result goes straight into a %s.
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

// A reason put in words: its values as the words use them, and the words of each group of causes with values.
struct Wording {
  // format() fills these first three members by position, and the initialisers below read `r`, so
  // `r` has to stay declared ahead of them. It is a reference: the Reason must outlive the
  // Wording.
  const Reason& r;
  char* text;
  size_t size;
  // Widened to long long so that they match the %lld and %llX of the formats whatever integer type
  // the Reason stores.
  long long a = r.value[0];
  long long b = r.value[1];
  long long c = r.value[2];
  // The third value has two uses: a yes/no flag for this suffix and the next, or a number printed
  // as `c`. An out-of-range argument with upper limit 8 therefore also sets both suffixes, which
  // does no harm as long as its format prints neither.
  const char* torn = r.value[2] != 0 ? "; the link is torn until it is reopened" : "";
  const char* nothingSent = r.value[2] != 0 ? "; nothing was sent" : "";
  unsigned q[4] = {r.address[0], r.address[1], r.address[2], r.address[3]};
  // Never NULL, since a NULL given to %s is undefined behaviour.
  const char* name = r.name != nullptr ? r.name : "an argument";
  // Mutable because the wording methods are const and systemText() still needs somewhere to write.
  // It lives as long as the Wording, so the text is still there when snprintf reads it.
  mutable char errorText[128] = {};

  // Each call uses the same buffer, so a message can hold one system text, not two different ones.
  const char* systemText() const { return systemErrorText(r.error, errorText, sizeof errorText); }
  int arguments() const;
  int link() const;
  int printer() const;
};

// Refused arguments; -1 for another cause.
int Wording::arguments() const {
  // Stays -1 when no case matches, which tells format() to try the next group. A match gives
  // snprintf's result: the length of the whole text, even when `size` cut it short.
  int n = -1;
  switch (r.why) {
    // Value, lowest, highest: a name of "copies" with 9, 1 and 8 gives "refused: copies 9 is
    // outside 1..8".
    case Why::kOutside:
      n = std::snprintf(text, size, "refused: %s %lld is outside %lld..%lld", name, a, b, c);
      break;
    case Why::kMissing:
      n = std::snprintf(text, size, "refused: %s is missing", name);
      break;
    case Why::kTooLong:
      n = std::snprintf(text, size, "refused: %s of %lld bytes is longer than the %lld this frame holds", name, a, b);
      break;
    case Why::kListCount:
      n = std::snprintf(text, size, "refused: lista has %lld values, %lld are needed", a, b);
      break;
    case Why::kListTooLong:
      n = std::snprintf(text, size, "refused: lista has more than the %lld command bytes this frame holds", a);
      break;
    case Why::kByteCount:
      n = std::snprintf(text, size, "refused: count %lld is not a number of bytes to send (1 or more)", a);
      break;
    case Why::kTextTooSmall:
      n = std::snprintf(text, size, "refused: text of %lld bytes cannot hold the converted text and its NUL", a);
      break;
    case Why::kMalformedText:
      n = std::snprintf(text, size, "refused: %s is not well-formed UTF-8 (at byte %lld)%s", name, a, nothingSent);
      break;
    // First the number of characters, then the first one's code point in at least four hex digits:
    // 2 and 8364 give "2 characters not printable (first U+20AC)".
    case Why::kNotPrintable:
      n = std::snprintf(text, size, "%lld characters not printable (first U+%04llX)", a, b);
      break;
    // The values are stored position first but printed byte first: 5 and 27 give "control byte 1B
    // at byte 5".
    case Why::kControlInText:
      n = std::snprintf(text, size,
                        "refused: %s holds control byte %02llX at byte %lld; text takes no commands (send commands "
                        "with TavroPos_Write)%s",
                        name, b, a, nothingSent);
      break;
    // Takes no recorded value, but is worded here because the example path differs by platform.
    case Why::kTargetNotNamed:
      n = std::snprintf(text, size,
                        "refused: target is neither a dotted IPv4 address nor a device path; host names are not "
                        "looked up (give tcp:192.168.0.50, a device path such as %s, or file:PATH for a capture)",
                        kDeviceExample);
      break;
    // Both in hex: the options as given, then the bits at fault. 5 and 4 give "options 0x5 has
    // bits no option uses (0x4)".
    case Why::kOptionBits:
      n = std::snprintf(text, size, "refused: options 0x%llX has bits no option uses (0x%llX)", a, b);
      break;
    default:
      break;
  }
  return n;
}

// The link: writes, replies, opens and connections; -1 for another cause.
int Wording::link() const {
  int n = -1;
  switch (r.why) {
    // Bytes sent, then bytes wanted; a third value other than zero adds that the link is torn, so
    // whoever records the cause decides whether the reader is told to reopen.
    case Why::kWriteTimedOut:
      n = std::snprintf(text, size, "write timed out after %lld of %lld bytes%s", a, b, torn);
      break;
    // Two causes with the same values and a different opening; their codes differ in kCodes, so
    // they must remain separate causes.
    case Why::kWriteFailed:
    case Why::kWriteReset:
      n = std::snprintf(text, size, "%s after %lld of %lld bytes (%s)%s",
                        r.why == Why::kWriteReset ? "connection reset by the printer" : "write failed", a, b,
                        systemText(), torn);
      break;
    case Why::kNoReply:
      n = std::snprintf(text, size, "no status reply within %lld ms", a);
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
    // The address, port and error come from recordAddress(). The port is cast because %u needs an
    // unsigned int.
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
    // PrinterReservation records TAVROPOS_MAX_PRINTERS as the value when it finds no slot to
    // reserve.
    case Why::kTooManyPrinters:
      n = std::snprintf(text, size, "too many printers: %lld handles are open already", a);
      break;
    case Why::kPortDenied:
      n = std::snprintf(text, size, "cannot open the port: permission denied (%s)", systemText());
      break;
    case Why::kUnaskedReply:
      n = std::snprintf(text, size, "reply byte %02llX answers no request that was asked; nothing is taken from it", a);
      break;
    default:
      break;
  }
  return n;
}

// The printer's state, pictures and jobs; -1 for another cause.
int Wording::printer() const {
  int n = -1;
  switch (r.why) {
    // `cause` is a second Why inside the reason: the printer state known when the wait ran out.
    // Any cause other than the four states gives the plain sentence.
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
    case Why::kNoRaster:
      n = std::snprintf(text, size, "family code %lld prints no raster images; nothing was sent", a);
      break;
    case Why::kImageOpenFailed:
      n = std::snprintf(text, size, "cannot open the image file (%s)", systemText());
      break;
    // For this cause and the next, `name` holds a detail for the parenthesis, not the name of an
    // argument.
    case Why::kNotAnImage:
      n = std::snprintf(text, size, "not a PNG, JPEG, BMP or GIF picture (%s); nothing was sent", name);
      break;
    case Why::kImageDamaged:
      n = std::snprintf(text, size, "the picture is damaged or truncated (%s); nothing was sent", name);
      break;
    // A width of 0 stands for dimensions that cannot be given, and the text then states only the
    // limit. The limit is in the third value in both forms.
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
    case Why::kProcessedOnly:
      n = std::snprintf(text, size, "job %lld processed, not proven printed: this family has no job IDs", a);
      break;
    case Why::kJobTimedOut:
      if (const char* cause = stateWords(r.cause))
        n = std::snprintf(text, size, "job %lld not reported printed within %lld ms (%s)", a, b, cause);
      else
        n = std::snprintf(text, size, "job %lld not reported printed within %lld ms", a, b);
      break;
    // The job causes have their own Why, so each is translated to the plain state whose words it
    // shares. The last branch needs no test: these three labels admit only kJobOffline there.
    case Why::kJobPaperOut:
    case Why::kJobCoverOpen:
    case Why::kJobOffline:
      n = std::snprintf(text, size, "job %lld not printed yet: %s; the printer may hold it until it is ready", a,
                        stateWords(r.why == Why::kJobPaperOut    ? Why::kPaperOut
                                   : r.why == Why::kJobCoverOpen ? Why::kCoverOpen
                                                                 : Why::kOffline));
      break;
    case Why::kJobLinkGone:
      n = std::snprintf(text, size,
                        "the link ended before job %lld was reported printed: reopen and ask "
                        "TavroPos_LastPrintedJob()",
                        a);
      break;
    // The second and third values are the first and last job of this connection, with 0 as first
    // when there was none. Values 12, 3 and 7 give "job 12 was not ended on this connection (jobs
    // 3..7 were)".
    case Why::kJobUnknown:
      if (b == 0)
        n = std::snprintf(text, size, "job %lld was not ended on this connection (none was)", a);
      else
        n = std::snprintf(text, size, "job %lld was not ended on this connection (jobs %lld..%lld were)", a, b, c);
      break;
    case Why::kNoIdReply:
      n = std::snprintf(text, size, "no process ID reply within %lld ms", a);
      break;
    default:
      break;
  }
  return n;
}

}  // namespace

// The calling thread's own record: a failure on one thread does not replace the reason another
// thread is about to read.
Reason& slot() noexcept { return lastReason; }

// Records a cause that concerns an IPv4 peer. The array reference accepts exactly four bytes, and
// address[0] is printed first. `a` becomes the first value, which the connect time-out prints as
// its milliseconds.
void recordAddress(Why why, const uint8_t (&address)[4], uint16_t port, int error, int64_t a) noexcept {
  Reason& r = slot();
  // Goes first, so that whatever record() writes to the slot cannot overwrite the address, port
  // and error stored after it.
  record(why, a);
  for (int i = 0; i < 4; ++i) r.address[i] = address[i];
  r.port = port;
  r.error = error;
}

// A direct index, valid because inOrder() holds. A `why` beyond the table gives TAVROPOS_OK
// instead of reading past its end.
int32_t code(const Reason& r) noexcept {
  const auto i = static_cast<size_t>(r.why);
  return i < std::size(kCodes) ? kCodes[i].code : TAVROPOS_OK;
}

// Writes the words, cut to `size` with their NUL, and returns the length of the whole text without
// the NUL, so a result of `size` or more means it was cut. "no serial port is open" in a 10-byte
// buffer leaves "no serial" and returns 22. A cause that has no wording gives 0 and leaves the
// buffer as it was.
size_t format(const Reason& r, char* text, size_t size) noexcept {
  char scratch[1];
  // Without a buffer the call only measures: snprintf puts just its NUL into the one-byte scratch
  // and still returns the full length, from which a caller can size a buffer (one byte more for
  // the NUL).
  if (text == nullptr || size == 0) {
    text = scratch;
    size = sizeof scratch;
  }
  const auto i = static_cast<size_t>(r.why);
  int n = 0;
  // Fixed words go through "%s" and are not used as the format themselves, so a percent sign in
  // them would print as it stands.
  if (i < std::size(kCodes) && kCodes[i].words != nullptr) {
    n = std::snprintf(text, size, "%s", kCodes[i].words);
  } else {
    const Wording words{r, text, size};
    // The groups share no cause, so their order does not affect the text; each is tried only while
    // the one before gave a negative result.
    n = words.arguments();
    if (n < 0) n = words.link();
    if (n < 0) n = words.printer();
  }
  // Turns a negative result, from an unworded cause or a failed snprintf, into 0 before the cast,
  // where -1 would become the largest size_t.
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace tavropos::reasons
