// SPDX-License-Identifier: MIT
#include "Image.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tavrosim {

// Paints clipped rectangles into a page of dots and moves pictures between memory and PNG through
// libpng. Pages go out via writePng, which has encodePng build the whole file in a string, each
// row squeezed to bits by packRow, before it touches the disk. Colour pictures are streamed to the
// file row by row instead, and reading uses libpng's simplified API. In the two encoders a libpng
// error jumps back to the setjmp, which frees the structs and returns false.
void Image::fill(int x, int y, int w, int h, uint8_t value) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  for (int yy = y0; yy < y1; ++yy) std::fill(row(yy) + x0, row(yy) + std::max(x0, x1), value);
}

namespace {
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;
}  // namespace

namespace {
void appendToString(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
// Needed although it does nothing: given a null flush function, libpng falls back on its own,
// which would treat the string behind the io pointer as a FILE*.
void flushNothing(png_structp) {}
}  // namespace

bool encodePng(const Image& image, std::string& out, std::string& error, int compression) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  // Allocated before setjmp, so a longjmp out of libpng leaves nothing behind.
  const size_t stride = (static_cast<size_t>(image.width) + 7) / 8;
  std::vector<uint8_t> packed(stride);
  // Errors in any libpng call below land here, including the one png_set_IHDR raises for a zero
  // width or height. `out` may then hold part of a file, so it counts only when true is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "PNG encoding failed";
    return false;
  }
  png_set_write_fn(png, &out, appendToString, flushNothing);
  // One bit per dot, as the head prints: 0 ink, 1 bare paper.
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // 203 dpi = 7992 dots per metre.
  png_set_pHYs(png, info, 7992, 7992, PNG_RESOLUTION_METER);
  png_set_compression_level(png, compression);
  png_set_filter(png, 0, PNG_FILTER_NONE);  // bilevel rows gain next to nothing from filtering
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    packRow(image.row(y), image.width, packed.data());
    png_write_row(png, packed.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writePng(const std::string& path, const Image& image, std::string& error, int compression) {
  std::string bytes;
  if (!encodePng(image, bytes, error, compression)) return false;
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    error = "cannot create " + path;
    return false;
  }
  // The flush brings out errors on bytes still buffered, since FileCloser ignores what fclose
  // returns.
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0) {
    error = "write failed for " + path;
    return false;
  }
  return true;
}

void packRow(const uint8_t* grey, int width, uint8_t* out) {
  int x = 0;
  for (; x + 8 <= width; x += 8, grey += 8) {
    // The high bit of each of 8 dots gathered into one byte, the first dot in the top bit.
    uint64_t v;
    // Copied rather than read through a cast pointer, as a row may start at any address. The swap
    // then puts the first dot in the top byte on little-endian machines too.
    std::memcpy(&v, grey, 8);
    // The mask leaves bits 63, 55, ... 7, and the multiplier's shifts of 0, 7, ... 49 bring them
    // to 63, 62, ... 56. No two partial products share a bit, so nothing carries. A lone ink dot
    // in second place gives 0xBF.
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    *out++ = static_cast<uint8_t>(((v & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
  }
  if (x < width) {
    uint8_t b = 0xFF;  // the padding bits are paper
    // `grey` has moved along with x, so i counts from 0 within the last byte: at width 10, with
    // dot 8 ink and dot 9 paper, b ends as 0x7F.
    for (int i = 0; x < width; ++x, ++i)
      if (!(grey[i] >> 7)) b = static_cast<uint8_t>(b & ~(0x80 >> i));
    *out = b;
  }
}

bool readPng(const std::string& path, Image& image, std::string& error, PngBounds bounds) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str())) {
    error = path + ": " + pi.message;
    return false;
  }
  if (pi.width > static_cast<png_uint_32>(bounds.maxWidth) || pi.height > static_cast<png_uint_32>(bounds.maxHeight)) {
    error = path + ": " + std::to_string(pi.width) + "x" + std::to_string(pi.height) + " is larger than " +
            std::to_string(bounds.maxWidth) + "x" + std::to_string(bounds.maxHeight);
    png_image_free(&pi);
    return false;
  }
  pi.format = PNG_FORMAT_GRAY;
  // The bounds are ints, so sizes that passed the check fit these casts. From here the caller's
  // image is replaced, even if decoding then fails.
  image = Image(static_cast<int>(pi.width), static_cast<int>(pi.height));
  png_color white{255, 255, 255};
  // Stride 0 means rows packed without gaps, which is how Image lays out its pixels.
  if (!png_image_finish_read(&pi, &white, image.pixels.data(), 0, nullptr)) {
    error = path + ": " + pi.message;
    png_image_free(&pi);
    return false;
  }
  return true;
}

bool writeRgbPng(const std::string& path, int width, int height, const std::function<void(int, uint8_t*)>& row,
                 std::string& error) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    error = "cannot write " + path;
    return false;
  }
  std::vector<uint8_t> line(static_cast<size_t>(width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    error = "cannot encode " + path;
    return false;
  }
  png_init_io(png, f.get());
  png_set_compression_level(png, 2);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The same buffer serves each row, so bytes the callback leaves unset keep the previous row's
    // values.
    row(y, line.data());
    png_write_row(png, line.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Released first so that FileCloser doesn't close it again; closed by hand because a late write
  // error shows only in fclose's result.
  if (std::fclose(f.release()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tavrosim
