// An 8-bit grey page: 255 is bare paper, 0 full ink.
#pragma once

#include <cstdint>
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

// PNG files: 8-bit grey out; grey, RGB or palette (with or without alpha) in, flattened onto white.
// Both return false and say why in `error` on failure.
bool writePng(const std::string& path, const Image& image, std::string& error, int compression = 3);
bool readPng(const std::string& path, Image& image, std::string& error);

}  // namespace tavrosim
