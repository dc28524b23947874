// SPDX-License-Identifier: MIT
// Pictures as raster bands: the fitted size, ESC @ and ESC a before the first band, then each band of rows in one
// frame of TAVROPOS_IMAGE_FRAME_CAPACITY bytes, all under one hold of the connection's lock so no other frame
// lands inside the picture.
#include "images.h"

#include <algorithm>
#include <cmath>

#include "TavroPos.h"
#include "checks.h"
#include "commands.h"
#include "connection.h"
#include "exports.h"
#include "family.h"
#include "frame.h"
#include "reasons.h"

namespace tavropos {
namespace {

using namespace cmd;

inline constexpr size_t kImageFrameCapacity = TAVROPOS_IMAGE_FRAME_CAPACITY;
// The commands of the first band's frame, the largest: ESC @, ESC a n, GS v 0 with its size.
inline constexpr size_t kBandCommands = reset().size() + align(0).size() + rasterBand(0, 0).size();
static_assert(kImageFrameCapacity - kBandCommands >= kMaxRowBytes, "a band holds at least one row of the widest paper");

constexpr uint8_t kAlignments[] = {0, 1, 2};  // ESC a n of TAVROPOS_IMAGE_LEFT, _CENTER, _RIGHT

struct Fitted {
  size_t width;
  size_t height;
};

// The printed size: the paper's width when the picture is wider (or when scaling up is asked), the height in
// proportion; false with the reason when it does not fit.
bool fit(const Picture& picture, int32_t options, size_t paper, Fitted& out) {
  size_t width = picture.width;
  if ((options & TAVROPOS_IMAGE_SCALE_UP) != 0 || (width > paper && (options & TAVROPOS_IMAGE_NO_SCALE) == 0))
    width = paper;
  if (width > paper) {
    reasons::record(Why::kImageTooWide, static_cast<int64_t>(width), static_cast<int64_t>(paper));
    return false;
  }
  const double height =
      std::round(static_cast<double>(picture.height) * static_cast<double>(width) / static_cast<double>(picture.width));
  if (height > TAVROPOS_IMAGE_HEIGHT_MAX) {
    reasons::record(Why::kImageTooTall, static_cast<int64_t>(height), TAVROPOS_IMAGE_HEIGHT_MAX);
    return false;
  }
  out = {width, std::max<size_t>(1, static_cast<size_t>(height))};
  return true;
}

// Bytes of each row up to the rightmost one with a dot in any row of the band.
size_t inkedBytes(const uint8_t* band, size_t rows, size_t rowBytes) {
  size_t used = 0;
  for (size_t r = 0; r < rows; ++r)
    for (size_t b = rowBytes; b > used; --b)
      if (band[r * rowBytes + b - 1] != 0) {
        used = b;
        break;
      }
  return used;
}

// ESC J of `dots` in all, 255 at most each.
void feed(FrameBuffer& frame, size_t dots) {
  for (; dots > 0; dots -= std::min<size_t>(dots, 255))
    frame << feedDots(static_cast<uint8_t>(std::min<size_t>(dots, 255)));
}
static_assert((kImageFrameCapacity - kBandCommands) / 255 * feedDots(0).size() + 2 * feedDots(0).size() +
                      kBandCommands <=
                  kImageFrameCapacity,
              "the feed of the tallest white band fits its frame");

}  // namespace

bool knownOptions(int32_t options) {
  constexpr int32_t kBothScales = TAVROPOS_IMAGE_NO_SCALE | TAVROPOS_IMAGE_SCALE_UP;
  int32_t wrong = options & ~TAVROPOS_IMAGE_OPTIONS;
  if ((options & TAVROPOS_DITHER_MASK) > TAVROPOS_DITHER_THRESHOLD) wrong |= options & TAVROPOS_DITHER_MASK;
  if ((options & TAVROPOS_IMAGE_ALIGN_MASK) == TAVROPOS_IMAGE_ALIGN_MASK) wrong |= TAVROPOS_IMAGE_ALIGN_MASK;
  if ((options & kBothScales) == kBothScales) wrong |= kBothScales;
  if (wrong == 0) return true;
  reasons::record(Why::kOptionBits, options, wrong);
  return false;
}

bool printsRaster(const ConnectionState& state) {
  if (familyOf(state.familyCode).raster) return true;
  reasons::record(Why::kNoRaster, state.familyCode);
  return false;
}

int32_t printPicture(Connection& printer, const Picture& picture, int32_t options) {
  LockedConnection connection(printer);
  if (!printsRaster(*connection)) return kNotDone;
  Fitted size{};
  if (!fit(picture, options, static_cast<size_t>(connection->layout.paperWidth), size)) return kNotDone;

  const size_t rowBytes = (size.width + 7) / 8;
  const size_t bandRows = (kImageFrameCapacity - kBandCommands) / rowBytes;
  DotRows rows(picture, size.width, size.height, static_cast<Dither>(options & TAVROPOS_DITHER_MASK),
               (options & TAVROPOS_IMAGE_INVERT) != 0);
  const uint8_t alignment = kAlignments[(options & TAVROPOS_IMAGE_ALIGN_MASK) >> 4];
  // A left-aligned band leaves out the white on its right; a centred or right-aligned one keeps its width, which
  // places it.
  const bool trim = (options & TAVROPOS_IMAGE_ALIGN_MASK) == TAVROPOS_IMAGE_LEFT;
  uint8_t band[kImageFrameCapacity];
  for (size_t top = 0; top < size.height; top += bandRows) {
    const size_t count = std::min(bandRows, size.height - top);
    for (size_t i = 0; i < count; ++i) rows.next(band + i * rowBytes);
    const size_t used = trim ? inkedBytes(band, count, rowBytes) : rowBytes;
    Frame<kImageFrameCapacity> frame;
    if (top == 0) frame << reset() << align(alignment);
    if (used == 0) {
      feed(frame, count);  // a white band is paper moved
    } else {
      frame << rasterBand(used, count);
      for (size_t i = 0; i < count; ++i) frame.append(band + i * rowBytes, used);
    }
    trace::frame(frame.data(), frame.size());
    // A band that did not go out ends the picture: what follows would print as a picture with a gap in it.
    if (!connection.send(frame.data(), frame.size())) return kNotDone;
  }
  return kDone;
}

}  // namespace tavropos

namespace tavropos::impl {

int32_t TavroPos_PrintImage(Connection& printer, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                            int32_t format, int32_t options) {
  if (!present(pixels, "pixels") || !knownOptions(options) || !within(width, "width", 1, INT32_MAX) ||
      !within(height, "height", 1, INT32_MAX) || !within(format, "format", TAVROPOS_IMAGE_GREY, TAVROPOS_IMAGE_MONO))
    return kNotDone;
  const auto pixelFormat = static_cast<PixelFormat>(format);
  // A row's bytes (which may pass 32 bits for a width no stride holds).
  const auto minimum = static_cast<int64_t>(rowBytesOf(pixelFormat, static_cast<uint64_t>(width)));
  if (stride < minimum) {
    reasons::recordNamed(Why::kOutside, "stride", stride, minimum, INT32_MAX);
    return kNotDone;
  }
  const Picture picture{pixels, static_cast<size_t>(width), static_cast<size_t>(height), static_cast<size_t>(stride),
                        pixelFormat};
  return printPicture(printer, picture, options);
}

int32_t TavroPos_PrintImageFile(Connection& printer, const char* path, int32_t options) {
  if (!present(path, "path") || !knownOptions(options)) return kNotDone;
  {
    LockedConnection connection(printer);
    if (!printsRaster(*connection)) return kNotDone;
  }
  return printPictureFile(printer, path, options);
}

}  // namespace tavropos::impl
