// Frames: the fixed-capacity buffer in which an export assembles its command bytes, and the decimal-list reader
// shared by the raw-command and CODE128 exports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavropos {

// Capacities of the frames each family of exports builds.
inline constexpr size_t kTextFrameCapacity = 8192;
inline constexpr size_t kCommandFrameCapacity = 100;
inline constexpr size_t kBarcodeFrameCapacity = 100;
inline constexpr size_t kCode2dFrameCapacity = 4344;

// A frame lives on the caller's stack; appending past its capacity fails and leaves the frame unusable,
// so nothing is ever written past its end.
template <size_t Capacity>
class Frame {
 public:
  template <size_t N>
  Frame& operator<<(const std::array<uint8_t, N>& piece) {
    return append(piece.data(), N);
  }
  Frame& operator<<(uint8_t byte) { return append(&byte, 1); }

  Frame& append(const void* bytes, size_t n) {
    if (overflowed_ || n > Capacity - size_) {
      overflowed_ = true;
      return *this;
    }
    if (n != 0) std::memcpy(bytes_.data() + size_, bytes, n);
    size_ += n;
    return *this;
  }

  // True while every piece fitted.
  bool complete() const { return !overflowed_; }
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  size_t size() const { return size_; }

 private:
  std::array<uint8_t, Capacity> bytes_;  // not cleared: only the first size_ bytes are ever read
  size_t size_ = 0;
  bool overflowed_ = false;
};

// Splits a comma-separated list of decimal numbers in place, as the callers' lists are written: every comma that
// ends a token becomes a NUL byte, runs of commas count as one separator, leading and trailing commas yield
// nothing. Unlike strtok it keeps its position in the object, so it never disturbs the caller's own strtok.
class DecimalList {
 public:
  struct Token {
    bool isNumber;  // a decimal number that fits 32 bits, with optional white space and sign
    int32_t value;  // valid when isNumber
  };

  explicit DecimalList(char* text) : next_(text) {}
  // Reads the next token; false when the list is exhausted.
  bool next(Token& token);

 private:
  char* next_;
};

// Reads one token's decimal number: white space, an optional sign, at least one digit, then only white space.
bool parseDecimal(const char* text, int32_t& value);

}  // namespace tavropos
