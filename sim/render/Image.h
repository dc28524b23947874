/* SPDX-License-Identifier: MIT */
// A page of dots, one byte each: 255 is bare paper, 0 ink (the renderer draws nothing in between).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrosim {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row-major, width × height

  Image() = default;
  Image(int w, int h, uint8_t fill = 255) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
  bool empty() const { return width == 0 || height == 0; }
  void fill(int x, int y, int w, int h, uint8_t value);
};

// PNG files: 1-bit grey out (a dot is ink below 128); grey, RGB or palette (with or without alpha) in,
// flattened onto white. Both return false and say why in `error` on failure.
bool writePng(const std::string& path, const Image& image, std::string& error, int compression = 2);
bool encodePng(const Image& image, std::string& out, std::string& error, int compression = 2);
// One row of grey dots as PNG's 1-bit grey: the high bit first, 0 ink, 1 paper (the padding is paper).
void packRow(const uint8_t* grey, int width, uint8_t* out);
// The largest picture readPng takes: a larger one is refused from its header, before anything is allocated.
struct PngBounds {
  int maxWidth = INT_MAX;
  int maxHeight = INT_MAX;
};
bool readPng(const std::string& path, Image& image, std::string& error, PngBounds bounds = {});
// An 8-bit RGB picture, made a row at a time (`row(y, out)` fills width × 3 bytes), so that none is held whole.
bool writeRgbPng(const std::string& path, int width, int height, const std::function<void(int, uint8_t*)>& row,
                 std::string& error);

}  // namespace tavrosim
