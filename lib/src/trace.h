/* SPDX-License-Identifier: MIT */
// The call trace a technician switches on to learn why a call returned 0. With TAVROPOS_TRACE naming a file (or
// "stderr"; on Windows also "debug" for OutputDebugString), every export call appends one line: time, export,
// arguments, result, the reason for a failure (the words of the thread's reason slot, reasons.h, as
// TavroPos_LastError gives them) and the frame's bytes. The variable is read once, when the library
// is loaded. Off, every hook below costs one predictable branch, and on or off nothing here allocates on the heap:
// a call's line is built in its Call, on the caller's stack, and written with one write.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#if defined(__MINGW32__)
// The C++ run-time formats with mingw's own C99 printf (%zu included), not with msvcrt's.
#define TAVROPOS_PRINTF_LIKE(f, a) __attribute__((format(gnu_printf, f, a)))
#define TAVROPOS_UNLIKELY(x) __builtin_expect(!!(x), 0)
#elif defined(__GNUC__)
#define TAVROPOS_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#define TAVROPOS_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define TAVROPOS_PRINTF_LIKE(f, a)
#define TAVROPOS_UNLIKELY(x) (x)
#endif

namespace tavropos::trace {

namespace detail {
extern bool enabled;  // set by openAtLoad, never changed afterwards
}  // namespace detail

// Reads TAVROPOS_TRACE and opens its sink. Called once, as the library is loaded: by DllMain on Windows, by a
// load-time constructor elsewhere.
void openAtLoad() noexcept;

// True when the trace is on (decided once, when the library is loaded).
inline bool on() noexcept { return TAVROPOS_UNLIKELY(detail::enabled); }

// One export call. The export layer makes one on its stack for every call, gives it the arguments and the result;
// its destructor writes the line. Nothing happens while the trace is off.
class Call {
 public:
  explicit Call(const char* exportName) noexcept : name_(exportName), active_(on()) {
    if (active_) begin();
  }
  ~Call() {
    if (active_) end();
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  void arg(std::string_view name, int32_t value) noexcept {
    if (active_) addInteger(name, value);
  }
  void arg(std::string_view name, uint32_t value) noexcept {
    if (active_) addUnsigned(name, value);
  }
  // Shown shortened and escaped; NULL shown as such.
  void arg(std::string_view name, const char* text) noexcept {
    if (active_) addText(name, text);
  }
  void arg(std::string_view name, const void* pointer) noexcept {
    if (active_) addPointer(name, pointer);
  }
  template <typename R>
  R result(R value) noexcept {
    if (active_) recordResult(static_cast<const void*>(&value), sizeof(R), isPointer<R>());
    return value;
  }

  // Used by frame(): the call in progress on this thread.
  void addFrame(const uint8_t* bytes, size_t n) noexcept;

 private:
  template <typename R>
  static constexpr bool isPointer() {
    return std::is_pointer_v<R>;
  }
  void begin() noexcept;
  void end() noexcept;
  void addInteger(std::string_view name, int32_t value) noexcept;
  void addUnsigned(std::string_view name, uint32_t value) noexcept;
  void addText(std::string_view name, const char* text) noexcept;
  void addPointer(std::string_view name, const void* pointer) noexcept;
  void recordResult(const void* value, size_t size, bool pointer) noexcept;
  void append(const char* format, ...) noexcept TAVROPOS_PRINTF_LIKE(2, 3);

  static constexpr size_t kLineSize = 1024;
  static constexpr size_t kFramesSize = 480;

  const char* name_;
  bool active_;
  // Filled only while the trace is on; left uninitialised otherwise, so a call with the trace off pays nothing.
  Call* outer_;
  size_t lineLength_;
  size_t framesLength_;
  int args_;
  char line_[kLineSize];
  char frames_[kFramesSize];
};

// The frame the current call hands over (its first 64 bytes are shown in hex, with its length).
void frameBytes(const uint8_t* bytes, size_t n) noexcept;

// A printer target was opened on the system handle `handle` (a descriptor, or a HANDLE on Windows). When it is
// the trace's own file (same device and file), the trace writes no more lines: they would land on the paper.
void printerOpened(intptr_t handle) noexcept;
inline void frame(const uint8_t* bytes, size_t n) noexcept {
  if (on()) frameBytes(bytes, n);
}

}  // namespace tavropos::trace
