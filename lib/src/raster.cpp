// SPDX-License-Identifier: MIT
// Grey, scaling and the four ditherings of raster.h.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavropos {
namespace {

// Luma of ITU-R BT.601 in 16-bit fixed point: 0.299 R + 0.587 G + 0.114 B.
constexpr uint32_t luma(uint32_t r, uint32_t g, uint32_t b) { return (r * 19595 + g * 38470 + b * 7471 + 32768) >> 16; }
// A grey on white paper under its alpha.
constexpr uint32_t onWhite(uint32_t grey, uint32_t alpha) { return (grey * alpha + 255 * (255 - alpha) + 127) / 255; }

inline uint32_t greyAt(const uint8_t* row, size_t x, PixelFormat format) {
  switch (format) {
    case PixelFormat::kGrey:
      return row[x];
    case PixelFormat::kRgb:
      return luma(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    case PixelFormat::kRgba:
      return onWhite(luma(row[4 * x], row[4 * x + 1], row[4 * x + 2]), row[4 * x + 3]);
    case PixelFormat::kMono:
      return (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    case PixelFormat::kGreyAlpha:
      return onWhite(row[2 * x], row[2 * x + 1]);
  }
  return 255;
}

// Bayer's 8 x 8 index matrix: a dot where the grey is below 4 m + 2 (m its entry), so 0 is all black and 255 none.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

constexpr float kMidGrey = 128.0f;
constexpr int32_t kMid = 128;
// A grey (0..255, never below 0) to its nearest whole level.
inline int32_t level(float grey) { return static_cast<int32_t>(grey + 0.5f); }

inline void setDot(uint8_t* packed, size_t x) { packed[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }

}  // namespace

uint64_t rowBytesOf(PixelFormat format, uint64_t width) {
  switch (format) {
    case PixelFormat::kGrey:
      return width;
    case PixelFormat::kRgb:
      return 3 * width;
    case PixelFormat::kRgba:
      return 4 * width;
    case PixelFormat::kMono:
      return (width + 7) / 8;
    case PixelFormat::kGreyAlpha:
      return 2 * width;
  }
  return 0;
}

DotRows::DotRows(const Picture& picture, size_t width, size_t height, Dither dither, bool invert)
    : picture_(picture), width_(std::min(width, kMaxDots)), height_(height), dither_(dither), invert_(invert) {}

// One row at its own width, format by format (the switch outside the loop).
template <PixelFormat F>
void greyPixels(const uint8_t* row, size_t width, float* out) {
  for (size_t x = 0; x < width; ++x) out[x] = static_cast<float>(greyAt(row, x, F));
}

void DotRows::greyRow(size_t y, float* out) const {
  const uint8_t* row = picture_.pixels + y * picture_.stride;
  const PixelFormat format = picture_.format;
  if (picture_.width == width_) {
    switch (format) {
      case PixelFormat::kGrey:
        return greyPixels<PixelFormat::kGrey>(row, width_, out);
      case PixelFormat::kRgb:
        return greyPixels<PixelFormat::kRgb>(row, width_, out);
      case PixelFormat::kRgba:
        return greyPixels<PixelFormat::kRgba>(row, width_, out);
      case PixelFormat::kMono:
        return greyPixels<PixelFormat::kMono>(row, width_, out);
      case PixelFormat::kGreyAlpha:
        return greyPixels<PixelFormat::kGreyAlpha>(row, width_, out);
    }
  }
  // Each dot is the mean of the pixels it covers, edge pixels in part (also when it covers less than one).
  const double scale = static_cast<double>(picture_.width) / static_cast<double>(width_);
  for (size_t x = 0; x < width_; ++x) {
    const double left = static_cast<double>(x) * scale, right = left + scale;
    const auto last = std::min(picture_.width, static_cast<size_t>(std::ceil(right)));
    double sum = 0;
    for (auto j = static_cast<size_t>(left); j < last; ++j) {
      const double covered = std::min(right, static_cast<double>(j + 1)) - std::max(left, static_cast<double>(j));
      sum += covered * greyAt(row, j, format);
    }
    out[x] = static_cast<float>(sum / scale);
  }
}

void DotRows::scaledRow(float* out) const {
  if (picture_.height == height_) return greyRow(row_, out);
  const double scale = static_cast<double>(picture_.height) / static_cast<double>(height_);
  const double top = static_cast<double>(row_) * scale, bottom = top + scale;
  const auto last = std::min(picture_.height, static_cast<size_t>(std::ceil(bottom)));
  std::fill_n(out, width_, 0.0f);
  for (auto j = static_cast<size_t>(top); j < last; ++j) {
    const auto covered = static_cast<float>(
        (std::min(bottom, static_cast<double>(j + 1)) - std::max(top, static_cast<double>(j))) / scale);
    greyRow(j, scratch_.data());
    for (size_t x = 0; x < width_; ++x) out[x] += covered * scratch_[x];
  }
}

void DotRows::next(uint8_t* packed) {
  std::fill_n(packed, (width_ + 7) / 8, uint8_t{0});
  if (row_ >= height_) return;
  scaledRow(grey_.data());
  if (invert_)
    for (size_t x = 0; x < width_; ++x) grey_[x] = 255.0f - grey_[x];
  switch (dither_) {
    case Dither::kFloydSteinberg:
      floydSteinberg(packed);
      break;
    case Dither::kAtkinson:
      atkinson(packed);
      break;
    case Dither::kOrdered:
      ordered(packed);
      break;
    case Dither::kThreshold:
      threshold(packed);
      break;
  }
  ++row_;
}

// In sixteenths of whole grey levels: each pixel takes its share rounded toward zero and is held to what paper
// shows (error past black or white is not carried on); 7/16 to the right, 3/16, 5/16 and 1/16 below.
void DotRows::floydSteinberg(uint8_t* packed) {
  int32_t* here = error_[0].data() + kMargin;
  int32_t* below = error_[1].data() + kMargin;
  const auto w = static_cast<ptrdiff_t>(width_);
  for (ptrdiff_t x = 0; x < w; ++x) {
    const int32_t v = std::clamp(level(grey_[static_cast<size_t>(x)]) + here[x] / 16, 0, 255);
    const bool dot = v <= kMid;
    if (dot) setDot(packed, static_cast<size_t>(x));
    const int32_t e = v - (dot ? 0 : 255);
    here[x + 1] += 7 * e;
    below[x - 1] += 3 * e;
    below[x] += 5 * e;
    below[x + 1] += e;
  }
  // What left the edges is dropped; the row below becomes this one.
  std::swap(error_[0], error_[1]);
  error_[1].fill(0);
}

// Bill Atkinson's: an eighth of the error to each of six neighbours (two to the right, three below, one two rows
// down), the rest dropped, on whole grey levels.
void DotRows::atkinson(uint8_t* packed) {
  int32_t* here = error_[0].data() + kMargin;
  int32_t* below = error_[1].data() + kMargin;
  int32_t* twoBelow = error_[2].data() + kMargin;
  const auto w = static_cast<ptrdiff_t>(width_);
  for (ptrdiff_t x = 0; x < w; ++x) {
    const int32_t v = level(grey_[static_cast<size_t>(x)]) + here[x];
    const bool dot = v < kMid;
    if (dot) setDot(packed, static_cast<size_t>(x));
    const int32_t share = (v - (dot ? 0 : 255)) >> 3;  // rounded down, also below zero
    here[x + 1] += share;
    here[x + 2] += share;
    below[x - 1] += share;
    below[x] += share;
    below[x + 1] += share;
    twoBelow[x] += share;
  }
  std::swap(error_[0], error_[1]);
  std::swap(error_[1], error_[2]);
  error_[2].fill(0);
}

void DotRows::ordered(uint8_t* packed) {
  const uint8_t* matrix = kBayer[row_ % 8];
  for (size_t x = 0; x < width_; ++x)
    if (grey_[x] < static_cast<float>(4 * matrix[x % 8] + 2)) setDot(packed, x);
}

void DotRows::threshold(uint8_t* packed) {
  for (size_t x = 0; x < width_; ++x)
    if (grey_[x] < kMidGrey) setDot(packed, x);
}

}  // namespace tavropos
