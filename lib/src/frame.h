/* SPDX-License-Identifier: MIT */
// Frames: the fixed-capacity buffer in which an export assembles its command bytes, and the decimal-list reader
// shared by the raw-command and CODE128 exports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "TavroPos.h"

namespace tavropos {

// Capacities of the frames each family of exports builds, as the library publishes them.
inline constexpr size_t kTextFrameCapacity = TAVROPOS_TEXT_FRAME_CAPACITY;
inline constexpr size_t kCommandFrameCapacity = TAVROPOS_COMMAND_FRAME_CAPACITY;
inline constexpr size_t kBarcodeFrameCapacity = TAVROPOS_BARCODE_FRAME_CAPACITY;
inline constexpr size_t kCode2dFrameCapacity = TAVROPOS_CODE2D_FRAME_CAPACITY;

// The bytes of one frame, whatever its capacity: commands are composed onto it front to back. Appending past the
// capacity fails and leaves the frame unusable, so nothing is ever written past its end.
class FrameBuffer {
 public:
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  template <size_t N>
  FrameBuffer& operator<<(const std::array<uint8_t, N>& piece) {
    return append(piece.data(), N);
  }
  FrameBuffer& operator<<(uint8_t byte) { return append(&byte, 1); }

  FrameBuffer& append(const void* bytes, size_t n) {
    if (overflowed_ || n > capacity_ - size_) {
      overflowed_ = true;
      return *this;
    }
    if (n != 0) std::memcpy(bytes_ + size_, bytes, n);
    size_ += n;
    return *this;
  }

  // True while every piece fitted.
  bool complete() const { return !overflowed_; }
  // Empties the frame for the next one (a frame kept beside a connection is used again).
  void clear() {
    size_ = 0;
    overflowed_ = false;
  }
  const uint8_t* data() const { return bytes_; }
  uint8_t* data() { return bytes_; }
  size_t size() const { return size_; }

 protected:
  FrameBuffer(uint8_t* bytes, size_t capacity) : bytes_(bytes), capacity_(capacity) {}
  ~FrameBuffer() = default;

 private:
  uint8_t* bytes_;
  size_t capacity_;
  size_t size_ = 0;
  bool overflowed_ = false;
};

template <size_t Capacity>
struct FrameStorage {
  std::array<uint8_t, Capacity> bytes;  // not cleared: only the first size() bytes are ever read
};

// A frame with room for Capacity bytes: on the caller's stack, or, for the text frames, beside the connection.
template <size_t Capacity>
class Frame : private FrameStorage<Capacity>, public FrameBuffer {
 public:
  Frame() : FrameBuffer(FrameStorage<Capacity>::bytes.data(), Capacity) {}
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
