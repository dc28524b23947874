// SPDX-License-Identifier: MIT
// The call trace's writer. Where the lines go is decided once, when the library is loaded; each line is built in
// its Call on the caller's stack and leaves in one write (O_APPEND, so lines from several threads or processes
// never mix). Nothing here allocates on the heap: no stdio streams, no locale or time-zone look-ups, and the
// per-thread pointer to the current call lives in static TLS (POSIX) or a Win32 TLS slot.
#include "trace.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "reasons.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace tavropos::trace {

namespace detail {
bool enabled = false;
}  // namespace detail

namespace {

constexpr size_t kTextShown = 40;   // bytes of a text argument shown
constexpr size_t kFrameShown = 64;  // bytes of a frame shown in hex

// Writes a byte as two upper-case hex digits at `out`.
void putHex(char* out, uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out[0] = kDigits[byte >> 4];
  out[1] = kDigits[byte & 15];
}

#if defined(_WIN32)
enum class Sink { kNone, kHandle, kDebugger };
Sink sink = Sink::kNone;
HANDLE output = INVALID_HANDLE_VALUE;
DWORD currentSlot = TLS_OUT_OF_INDEXES;

Call* current() { return static_cast<Call*>(TlsGetValue(currentSlot)); }
void setCurrent(Call* call) { TlsSetValue(currentSlot, call); }

bool openSink() {
  char where[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("TAVROPOS_TRACE", where, sizeof where);
  if (n == 0 || n >= sizeof where) return false;
  currentSlot = TlsAlloc();
  if (currentSlot == TLS_OUT_OF_INDEXES) return false;
  if (std::strcmp(where, "debug") == 0) {
    sink = Sink::kDebugger;
    return true;
  }
  if (std::strcmp(where, "stderr") == 0) {
    // A duplicate of the handle standard error has now, never whatever the host makes standard error later.
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    if (standardError == INVALID_HANDLE_VALUE || standardError == nullptr) return false;
    if (!DuplicateHandle(GetCurrentProcess(), standardError, GetCurrentProcess(), &output, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return false;
  } else {
    // Appending only: every write lands at the end, whoever else writes to the file.
    output = CreateFileA(where, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return false;
  sink = Sink::kHandle;
  return true;
}

// The file a handle names, as its volume and file index.
bool identify(HANDLE h, uint64_t& volume, uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info;
  if (h == INVALID_HANDLE_VALUE || h == nullptr || !GetFileInformationByHandle(h, &info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}
bool sameAsSink(intptr_t printer) {
  uint64_t v1 = 0, i1 = 0, v2 = 0, i2 = 0;
  return sink == Sink::kHandle && identify(output, v1, i1) && identify(reinterpret_cast<HANDLE>(printer), v2, i2) &&
         v1 == v2 && i1 == i2;
}

bool writeLine(const char* line, size_t n) {
  if (sink == Sink::kDebugger) {
    OutputDebugStringA(line);
    return true;
  }
  DWORD written = 0;
  return WriteFile(output, line, static_cast<DWORD>(n), &written, nullptr) && written == n;
}

// Milliseconds since 1970-01-01 UTC.
int64_t nowUtcMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;  // 100 ns since 1601
  return static_cast<int64_t>(ticks / 10000) - 11644473600000LL;
}
#else
int output = -1;
bool pollFirst = false;
// Initial-exec: the slot is part of the static TLS block, so a thread's first call does not make the dynamic
// loader allocate one (it would with the default model in a library loaded by dlopen).
__thread Call* currentCall __attribute__((tls_model("initial-exec"))) = nullptr;

Call* current() { return currentCall; }
void setCurrent(Call* call) { currentCall = call; }

bool openSink() {
  // Not in set-user-ID programs: the variable must not let a user append to a file the program may write.
  const char* where = ::secure_getenv("TAVROPOS_TRACE");
  if (where == nullptr || *where == '\0') return false;
  // Never waiting: a FIFO without a reader refuses the open (no trace) instead of holding up the load, and a sink
  // that takes nothing more refuses a line instead of holding up the call.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (std::strcmp(where, "stderr") == 0) {
    // The descriptor standard error has now, never whatever takes number 2 later (a socket to the printer, after
    // the host closed its standard error); none when it is not open.
    if (::fcntl(STDERR_FILENO, F_GETFD) < 0) return false;
    // A description of our own, so that not waiting changes nothing for the host's own writes; where the system
    // cannot open it again (a socket), a duplicate, whose writes go out only when poll says they can.
    output = ::open("/proc/self/fd/2", kFlags);
    if (output < 0) {
      output = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
      pollFirst = true;
    }
    return output >= 0;
  }
  output = ::open(where, kFlags | O_CREAT, 0644);
  return output >= 0;
}

bool sameAsSink(intptr_t printer) {
  struct stat a {};
  struct stat b {};
  return ::fstat(output, &a) == 0 && ::fstat(static_cast<int>(printer), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// One write: the line stays whole or is dropped; a slow or full disk costs this write and nothing more.
bool writeLine(const char* line, size_t n) {
  if (pollFirst) {
    pollfd p{output, POLLOUT, 0};
    if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return false;
  }
  return ::write(output, line, n) == static_cast<ssize_t>(n);
}

int64_t nowUtcMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}
#endif

// Lines a sink refused since the last one it took.
std::atomic<uint64_t> dropped{0};
// Set once a printer target turned out to be the sink's own file: its lines would land on the paper.
std::atomic<bool> sinkIsPrinter{false};

// Civil date from days since 1970-01-01 (proleptic Gregorian), without the C library's time-zone machinery.
void civil(int64_t days, int& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void openAtLoad() noexcept { detail::enabled = openSink(); }

#if !defined(_WIN32)
namespace {
__attribute__((constructor)) void openWhenLoaded() { openAtLoad(); }
}  // namespace
#endif

void Call::append(const char* format, ...) noexcept {
  if (lineLength_ >= kLineSize) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line_ + lineLength_, kLineSize - lineLength_, format, args);
  va_end(args);
  if (n > 0) lineLength_ += static_cast<size_t>(n);
  if (lineLength_ >= kLineSize) lineLength_ = kLineSize - 1;  // truncated; vsnprintf kept the end in bounds
}

void Call::begin() noexcept {
  outer_ = current();
  setCurrent(this);
  lineLength_ = 0;
  framesLength_ = 0;
  args_ = 0;
  const int64_t ms = nowUtcMs();
  const int64_t seconds = ms / 1000;
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civil(seconds / 86400, year, month, day);
  const int64_t inDay = seconds % 86400;
  append("%04d-%02u-%02uT%02d:%02d:%02d.%03dZ %s(", year, month, day, static_cast<int>(inDay / 3600),
         static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60), static_cast<int>(ms % 1000), name_);
}

void Call::end() noexcept {
  setCurrent(outer_);
  const Reason& why = reasons::slot();
  if (why.why != Why::kNone) {
    char words[240];
    reasons::format(why, words, sizeof words);
    append(" | %s", words);
  }
  if (framesLength_ > 0) append("%s", frames_);
  const uint64_t lost = dropped.exchange(0, std::memory_order_relaxed);
  if (lost > 0) append(" | %llu lines dropped", static_cast<unsigned long long>(lost));
  if (lineLength_ > kLineSize - 2) lineLength_ = kLineSize - 2;
  line_[lineLength_++] = '\n';
  line_[lineLength_] = '\0';
  if (sinkIsPrinter.load(std::memory_order_relaxed)) return;
  if (!writeLine(line_, lineLength_)) dropped.fetch_add(lost + 1, std::memory_order_relaxed);
}

void printerOpened(intptr_t handle) noexcept {
  if (on() && !sinkIsPrinter.load(std::memory_order_relaxed) && sameAsSink(handle))
    sinkIsPrinter.store(true, std::memory_order_relaxed);
}

void Call::addInteger(std::string_view name, int32_t value) noexcept {
  append("%s%.*s=%d", args_++ ? ", " : "", static_cast<int>(name.size()), name.data(), static_cast<int>(value));
}

void Call::addUnsigned(std::string_view name, uint32_t value) noexcept {
  append("%s%.*s=%u", args_++ ? ", " : "", static_cast<int>(name.size()), name.data(), static_cast<unsigned>(value));
}

void Call::addPointer(std::string_view name, const void* pointer) noexcept {
  if (pointer == nullptr)
    append("%s%.*s=NULL", args_++ ? ", " : "", static_cast<int>(name.size()), name.data());
  else
    append("%s%.*s=%p", args_++ ? ", " : "", static_cast<int>(name.size()), name.data(), pointer);
}

void Call::addText(std::string_view name, const char* text) noexcept {
  if (text == nullptr) {
    append("%s%.*s=NULL", args_++ ? ", " : "", static_cast<int>(name.size()), name.data());
    return;
  }
  // Printable ASCII as it is, everything else (accents in Windows-1252, control bytes) as \xNN.
  char shown[kTextShown * 4 + 1];
  size_t at = 0;
  size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (length >= kTextShown) continue;
    const unsigned char c = static_cast<unsigned char>(text[length]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      shown[at++] = static_cast<char>(c);
    } else {
      shown[at++] = '\\';
      shown[at++] = 'x';
      putHex(shown + at, c);
      at += 2;
    }
  }
  shown[at] = '\0';
  if (length > kTextShown)
    append("%s%.*s=\"%s\"... (%zu bytes)", args_++ ? ", " : "", static_cast<int>(name.size()), name.data(), shown,
           length);
  else
    append("%s%.*s=\"%s\"", args_++ ? ", " : "", static_cast<int>(name.size()), name.data(), shown);
}

void Call::recordResult(const void* value, size_t size, bool pointer) noexcept {
  if (pointer) {
    const void* p = nullptr;
    std::memcpy(&p, value, sizeof p < size ? sizeof p : size);
    append(") = %p", p);
    return;
  }
  int32_t v = 0;
  std::memcpy(&v, value, size < sizeof v ? size : sizeof v);
  append(") = %d", static_cast<int>(v));
}

void Call::addFrame(const uint8_t* bytes, size_t n) noexcept {
  // " | frame N bytes: " and up to 64 bytes as "1B 40 ..."; further frames of the call as room allows.
  char piece[40 + kFrameShown * 3 + 8];
  int at = std::snprintf(piece, sizeof piece, " | frame %zu bytes:", n);
  const size_t shown = n < kFrameShown ? n : kFrameShown;
  for (size_t i = 0; i < shown && at > 0; ++i) {
    piece[at++] = ' ';
    putHex(piece + at, bytes[i]);
    at += 2;
  }
  if (n > shown && at > 0) {
    std::memcpy(piece + at, " ...", 4);
    at += 4;
  }
  if (at <= 0 || framesLength_ + static_cast<size_t>(at) >= kFramesSize) return;
  std::memcpy(frames_ + framesLength_, piece, static_cast<size_t>(at));
  framesLength_ += static_cast<size_t>(at);
  frames_[framesLength_] = '\0';
}

void frameBytes(const uint8_t* bytes, size_t n) noexcept {
  Call* call = current();
  if (call != nullptr) call->addFrame(bytes, n);
}

}  // namespace tavropos::trace
