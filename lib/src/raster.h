/* SPDX-License-Identifier: MIT */
// Pixels to printed dots, one row at a time: each row of the picture is turned into grey (composited on white,
// inverted when asked), scaled by area averaging to the dots it prints at, and dithered into packed dots. Every
// buffer is a fixed array of the widest paper's dots, so a picture of any height takes the same few kilobytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "TavroPos.h"

namespace tavropos {

inline constexpr size_t kMaxDots = TAVROPOS_PAPER_WIDTH_MAX;
inline constexpr size_t kMaxRowBytes = (kMaxDots + 7) / 8;

// The pixel formats of TavroPos.h, and grey with alpha, which decoded files also give.
enum class PixelFormat : int32_t {
  kGrey = TAVROPOS_IMAGE_GREY,
  kRgb = TAVROPOS_IMAGE_RGB,
  kRgba = TAVROPOS_IMAGE_RGBA,
  kMono = TAVROPOS_IMAGE_MONO,
  kGreyAlpha = 100,
};

// Bytes of one row of `width` pixels (in 64 bits: a 32-bit size_t could not hold every width's).
uint64_t rowBytesOf(PixelFormat format, uint64_t width);

struct Picture {
  const uint8_t* pixels;
  size_t width;
  size_t height;
  size_t stride;
  PixelFormat format;
};

enum class Dither : int32_t {
  kFloydSteinberg = TAVROPOS_DITHER_FLOYD_STEINBERG,
  kAtkinson = TAVROPOS_DITHER_ATKINSON,
  kOrdered = TAVROPOS_DITHER_ORDERED,
  kThreshold = TAVROPOS_DITHER_THRESHOLD,
};

// The rows of dots a picture prints as, `width` x `height` dots (at most kMaxDots across).
class DotRows {
 public:
  DotRows(const Picture& picture, size_t width, size_t height, Dither dither, bool invert);
  DotRows(const DotRows&) = delete;
  DotRows& operator=(const DotRows&) = delete;

  // The next row, (width + 7) / 8 bytes, leftmost dot in bit 7, 1 a black dot.
  void next(uint8_t* packed);

 private:
  void greyRow(size_t y, float* out) const;  // one picture row at the printed width
  void scaledRow(float* out) const;          // the printed row `row_`: the picture rows it covers, averaged
  void floydSteinberg(uint8_t* packed);
  void atkinson(uint8_t* packed);
  void ordered(uint8_t* packed);
  void threshold(uint8_t* packed);

  static constexpr size_t kMargin = 2;  // error terms beyond each edge, so diffusion needs no bounds checks

  Picture picture_;
  size_t width_;
  size_t height_;
  Dither dither_;
  bool invert_;
  size_t row_ = 0;
  std::array<float, kMaxDots> grey_{};
  mutable std::array<float, kMaxDots> scratch_{};
  // Diffused error for this row and the two below it, in whole grey levels (Floyd-Steinberg: sixteenths).
  std::array<std::array<int32_t, kMaxDots + 2 * kMargin>, 3> error_{};
};

}  // namespace tavropos
