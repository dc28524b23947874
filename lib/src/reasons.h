/* SPDX-License-Identifier: MIT */
// Why a call failed: every failure path records a small structured reason in the calling thread's slot (which
// words, a few numbers, a static name, an error number, an address), and nothing else. The words are written from
// it only when someone asks, by TavroPos_LastError() and by the trace at the end of the call, so both say the
// same thing and recording costs a few stores and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TavroPos.h"

namespace tavropos {

// Each kind of failure the library can explain, with its reason code and its words (reasons.cpp's table).
enum class Why : uint8_t {
  kNone,
  // Refused arguments.
  kOutside,  // name, value, first, last
  kMissing,  // name
  kTooLong,  // name, length, limit
  kNotDecimal,
  kListCount,     // have, need
  kListTooLong,   // limit
  kFrameFull,     // the data does not fit the frame
  kByteCount,     // count
  kTextTooSmall,  // size
  // Connections.
  kNoConnection,
  kTorn,
  kPeerClosed,
  kWriteTimedOut,  // done, total, tornNow
  kWriteFailed,    // done, total, tornNow, error
  kWriteReset,     // done, total, tornNow, error
  kNoReply,        // ms
  kReplyEndedTcp,
  kReplyEndedDevice,
  kReceiveFailed,
  kCaptureSilent,
  kNoReadBack,
  kNoStatusRequest,   // family
  kBadReply,          // byte
  kPortOpenFailed,    // error
  kPortConfigFailed,  // error
  kPortWrongKind,
  kNoSerialPort,
  kCloseFailed,
  kTcpAlreadyOpen,
  kIpMalformed,
  kTargetMalformed,
  kConnectRefused,   // address, error
  kConnectTimedOut,  // address, ms
  kConnectFailed,    // address, error
  kNoTcpLink,
  // Handles.
  kUnknownPrinter,
  kTooManyPrinters,  // count
  // Text.
  kMalformedText,  // name, offset, -, sent (1: a text call, so nothing was sent)
  kNotPrintable,   // count, code point
  // Confirmation.
  kConfirmTimedOut,  // ms, cause (a Why of the real-time reply, or kNone)
  kOffline,
  kPaperOut,
  kPaperNearEnd,
  kCoverOpen,
  // Opening.
  kPortDenied,  // error
  kPortInUse,
  // Handles.
  kClosedInProgress,
  // Replies.
  kUnaskedReply,  // byte
  // Text.
  kControlInText,  // name, offset, byte, sent (1: a text call, so nothing was sent)
  kAliased,        // the output of a conversion overlaps its input
  // Targets of TavroPos_Open.
  kTargetNotNamed,   // neither an address nor a device path: a host name, most likely
  kCaptureNotNamed,  // a regular file not named file:
  kNotACapture,      // a file: target that is no regular file
  // Pictures.
  kNoRaster,           // family
  kOptionBits,         // options
  kImageOpenFailed,    // error
  kNotAnImage,         // name: the decoder's words
  kImageDamaged,       // name: the decoder's words
  kImageFileTooLarge,  // width, height, limit
  kImageTooWide,       // width, paper width
  kImageTooTall,       // height, limit
  kLast = kImageTooTall,
};

struct Reason {
  Why why = Why::kNone;
  Why cause = Why::kNone;  // kConfirmTimedOut: what the real-time reply said
  uint8_t address[4] = {};
  uint16_t port = 0;
  int error = 0;               // the system's error number
  const char* name = nullptr;  // a static text: the argument's name
  int64_t value[3] = {};       // the numbers the words show
};

namespace reasons {

// The calling thread's reason slot (static TLS where the platform has it: no allocation on a thread's first call).
Reason& slot() noexcept;

// At the start of every call.
inline void clear() noexcept { slot().why = Why::kNone; }

// A reason without numbers, or with up to three; every other field of the slot is cleared, so no word can come
// from an earlier failure.
inline void record(Why why, int64_t a = 0, int64_t b = 0, int64_t c = 0) noexcept {
  Reason& r = slot();
  r = Reason{};
  r.why = why;
  r.value[0] = a;
  r.value[1] = b;
  r.value[2] = c;
}
inline void recordNamed(Why why, const char* name, int64_t a = 0, int64_t b = 0, int64_t c = 0) noexcept {
  record(why, a, b, c);
  slot().name = name;
}
inline void recordError(Why why, int error, int64_t a = 0, int64_t b = 0, int64_t c = 0) noexcept {
  record(why, a, b, c);
  slot().error = error;
}
void recordAddress(Why why, const uint8_t (&address)[4], uint16_t port, int error, int64_t a = 0) noexcept;

// The reason code of a recorded reason.
int32_t code(const Reason& r) noexcept;
// The words of a recorded reason, NUL-terminated in `text` (cut to `size`); the length the whole words take.
size_t format(const Reason& r, char* text, size_t size) noexcept;

// The calling thread's last reason code.
inline int32_t lastCode() noexcept { return code(slot()); }

}  // namespace reasons
}  // namespace tavropos
