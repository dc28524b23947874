// The call trace a technician switches on to learn why a call returned 0. With TAVROPOS_TRACE naming a file (or
// "stderr"; on Windows also "debug" for OutputDebugString), every export call appends one line: time, export,
// arguments, result, the reason for a failure and the frame's bytes. The variable is read once. Off, every hook
// below costs one predictable branch, and on or off nothing here allocates on the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tavropos::trace {

// True when the trace is on (decided once, when the library is loaded or first called).
bool on() noexcept;

// One export call. The export layer makes one on its stack for every call, gives it the arguments and the result;
// its destructor writes the line. Nothing happens while the trace is off.
class Call {
 public:
  explicit Call(const char* exportName) noexcept;
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  void arg(const char* name, int32_t value) noexcept;
  void arg(const char* name, uint32_t value) noexcept;
  void arg(const char* name, const char* text) noexcept;  // shown shortened and escaped; NULL shown as such
  void arg(const char* name, const void* pointer) noexcept;
  template <typename R>
  R result(R value) noexcept {
    if (on()) recordResult(static_cast<const void*>(&value), sizeof(R), isPointer<R>());
    return value;
  }

 private:
  template <typename R>
  static constexpr bool isPointer() {
    return std::is_pointer_v<R>;
  }
  void recordResult(const void* value, size_t size, bool pointer) noexcept;
  const char* name_;
  bool active_;
};

// Why the current call fails, in words ("refused: posicao 5 is outside 0..2", "write timed out after 120 of 4344
// bytes"); the last reason given in a call is the one its line shows. Ignored outside a call or with the trace off.
void reason(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
// The frame the current call hands over (its first 64 bytes are shown in hex, with its length).
void frame(const uint8_t* bytes, size_t n) noexcept;

}  // namespace tavropos::trace
