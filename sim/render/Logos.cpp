// SPDX-License-Identifier: MIT
#include "Logos.h"

#include <algorithm>
#include <cmath>

#include "Glyphs.h"

namespace tavrosim {
namespace {

// Keeps a map from logo number to bitmap, filled at construction with five drawn designs and later
// by PNG loads. The constructor passes one Glyphs to builtIn for each number; builtIn draws on a
// fresh image with the two helpers here and stores it. A load stores its image last, so a failed
// one leaves the map as it was and a successful one replaces what had that number.
void stamp(Image& img, Glyphs& glyphs, const std::string& text, int x, int y, int scale, bool white) {
  for (char ch : text) {
    const Glyph& g = glyphs.get(Font::A, true, static_cast<unsigned char>(ch));
    drawGlyph(img, g, x, y, scale, scale, white ? 255 : 0);
    x += g.width * scale;
  }
}

void frame(Image& img, int t) {
  img.fill(0, 0, img.width, t, 0);
  img.fill(0, img.height - t, img.width, t, 0);
  img.fill(0, 0, t, img.height, 0);
  img.fill(img.width - t, 0, t, img.height, 0);
}

}  // namespace

Logos::Logos(int paperWidth) : paperWidth_(paperWidth) {
  Glyphs glyphs;
  for (int n = 1; n <= 5; ++n) builtIn(glyphs, n);
}

void Logos::builtIn(Glyphs& glyphs, int n) {
  Image img;
  switch (n) {
    case 1: {  // the house wordmark, white on black
      img = Image(288, 80, 0);
      stamp(img, glyphs, "TavroPos", 48, 16, 2, true);
      break;
    }
    case 2: {  // framed, with diagonal stripes on both ends
      img = Image(288, 80);
      frame(img, 4);
      // Five dots in every twelve are black, shifted by one per row, which makes the slant; the
      // bounds keep clear of the 4-dot frame.
      for (int y = 4; y < 76; ++y)
        for (int x = 4; x < 284; ++x)
          if ((x < 56 || x > 232) && (x + y) % 12 < 5) img.row(y)[x] = 0;
      stamp(img, glyphs, "LOGO 2", 72, 16, 2, false);
      break;
    }
    case 3: {  // a round seal
      img = Image(160, 160);
      for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
          // The centre lies between dots 79 and 80, so the seal is symmetric over 160 dots.
          const double r = std::hypot(x - 79.5, y - 79.5);
          if ((r < 79 && r > 70) || r < 56) img.row(y)[x] = 0;
        }
      stamp(img, glyphs, "3", 68, 56, 2, true);
      break;
    }
    case 4: {  // checkered band
      img = Image(384, 72);
      for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 384; ++x)
          if (((x / 12) + (y / 12)) % 2 == 0 && (y < 12 || y >= 60)) img.row(y)[x] = 0;
      stamp(img, glyphs, "LOGO 4", 120, 12, 2, false);
      break;
    }
    default: {  // "thank you" in a double frame
      img = Image(336, 88);
      frame(img, 3);
      img.fill(8, 8, 320, 2, 0);
      img.fill(8, 78, 320, 2, 0);
      stamp(img, glyphs, "OBRIGADO!", 60, 20, 2, false);
      break;
    }
  }
  images_[n] = std::move(img);
}

bool Logos::load(int number, const std::string& path, std::string& error) {
  if (number < 1 || number > 255) {
    error = "logo number must be 1-255";
    return false;
  }
  // The largest logo a printer's NV store takes (FS q: 1023 × 8 dots wide, 288 × 8 dots high); a larger file is
  // refused from its header, before its pixels are read.
  constexpr PngBounds kLogoBounds{1023 * 8, 288 * 8};
  Image img;
  if (!readPng(path, img, error, kLogoBounds)) return false;
  if (img.width > paperWidth_) {
    // Scale down to the paper's width (nearest dot), as the logo tool of a real printer would.
    Image scaled(paperWidth_, std::max(1, img.height * paperWidth_ / img.width));
    for (int y = 0; y < scaled.height; ++y)
      for (int x = 0; x < scaled.width; ++x)
        scaled.row(y)[x] = img.row(y * img.height / scaled.height)[x * img.width / scaled.width];
    img = std::move(scaled);
  }
  for (auto& p : img.pixels) p = p < 128 ? 0 : 255;
  images_[number] = std::move(img);
  return true;
}

// The pointer is to the map's own entry: adding other numbers leaves it valid, loading the same
// number changes the image behind it.
const Image* Logos::find(int number) const {
  auto it = images_.find(number);
  return it == images_.end() ? nullptr : &it->second;
}

std::bitset<256> Logos::numbers() const {
  std::bitset<256> b;
  for (const auto& [n, img] : images_) b.set(static_cast<size_t>(n));
  return b;
}

}  // namespace tavrosim
