// SPDX-License-Identifier: MIT
#include "Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace tavrosim {

// Renders characters through FreeType into one-bit dot patterns and stamps them onto a page. The
// constructor opens four faces and works out the pixel size and offsets that fit each to its cell.
// After that get() renders a character on first request, keeps the result and hands out references
// to it. drawGlyph() reads only the row masks and ink bounds, so index() has to run after any
// change to coverage.
struct Glyphs::Face {
  FT_Face face = nullptr;
  Cell cell{};
  int baseline = 0;  // dots from the cell's top
  int xOffset = 0;
};

namespace {
Glyph blankGlyph(Cell c) {
  Glyph g;
  g.width = c.width;
  g.height = c.height;
  g.coverage.assign(static_cast<size_t>(c.width) * c.height, 0);
  g.index();
  return g;
}

// When the variable is set, only that folder is tried; the default folder serves only when it is
// unset.
std::string fontPath(const char* file) {
  if (const char* dir = std::getenv("TAVROPOS_SIM_FONT_DIR")) return std::string(dir) + "/" + file;
  return std::string("/usr/share/fonts/truetype/dejavu/") + file;
}
}  // namespace

void Glyph::index() {
  rows.assign(static_cast<size_t>(height), 0);
  // A glyph without ink keeps inkTop = height and inkBottom = 0, an empty range that drawGlyph()
  // skips entirely.
  inkTop = height;
  inkBottom = 0;
  for (int y = 0; y < height; ++y) {
    // A row mask has 32 bits, so a wider cell would lose the dots past column 31.
    for (int x = 0; x < width && x < 32; ++x)
      if (coverage[static_cast<size_t>(y) * width + x]) rows[y] |= uint32_t{1} << x;
    if (rows[y]) {
      inkTop = std::min(inkTop, y);
      inkBottom = y + 1;
    }
  }
}

void drawGlyph(Image& img, const Glyph& g, int x, int y, int wm, int hm, uint8_t ink) {
  for (int gy = g.inkTop; gy < g.inkBottom; ++gy) {
    const uint32_t mask = g.rows[gy];
    if (!mask) continue;
    const int y0 = std::max(y + gy * hm, 0), y1 = std::min(y + (gy + 1) * hm, img.height);
    for (int py = y0; py < y1; ++py) {
      uint8_t* row = img.row(py);
      // Clearing the lowest set bit each round visits inked dots only. With x = 10 and wm = 2,
      // mask 0b110 inks columns 12-13 and then 14-15.
      for (uint32_t m = mask; m; m &= m - 1) {
        const int px0 = x + std::countr_zero(m) * wm;
        const int a = std::max(px0, 0), b = std::min(px0 + wm, img.width);
        for (int px = a; px < b; ++px) row[px] = ink;
      }
    }
  }
}

Glyphs::Glyphs() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    error_ = "FreeType did not start";
    return;
  }
  // Stored before any font is opened, so the destructor releases the library even if loading stops
  // early.
  library_ = lib;
  // Font B reuses the files of font A but needs its own faces, because the pixel size is set per
  // face. The order must match the index computed in get().
  static constexpr const char* kFiles[4] = {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono.ttf",
                                            "DejaVuSansMono-Bold.ttf"};
  for (int i = 0; i < 4; ++i) {
    auto f = std::make_unique<Face>();
    const std::string path = fontPath(kFiles[i]);
    if (FT_New_Face(lib, path.c_str(), 0, &f->face) != 0) {
      error_ = "cannot load font " + path;
      return;
    }
    f->cell = cellOf(i < 2 ? Font::A : Font::B);
    // The largest pixel size whose advance and line height fit the cell.
    const double em = f->face->units_per_EM;
    FT_Load_Char(f->face, 'M', FT_LOAD_NO_SCALE);
    const double advance = f->face->glyph->advance.x / em;
    const double height = (f->face->ascender - f->face->descender) / em;
    // The tighter of the two limits wins. An advance of 0.6 em and a height of 1.25 em in a 9 × 17
    // cell allow 15 and 13.6, so px is 13.
    const int px = static_cast<int>(std::floor(std::min(f->cell.width / advance, f->cell.height / height)));
    FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(px));
    const int lineHeight = static_cast<int>(std::lround(height * px));
    f->baseline = (f->cell.height - lineHeight) / 2 + static_cast<int>(std::lround(f->face->ascender / em * px));
    f->xOffset = static_cast<int>(std::lround((f->cell.width - advance * px) / 2));
    faces_[i] = std::move(f);
  }
  for (int i = 0; i < 2; ++i) {
    Cell c = cellOf(i == 0 ? Font::A : Font::B);
    blank_[i] = blankGlyph(c);
  }
  ok_ = true;
}

Glyphs::~Glyphs() {
  // Faces go before the library, since FT_Done_FreeType destroys any that remain and their handles
  // would dangle.
  for (auto& f : faces_)
    if (f && f->face) FT_Done_Face(f->face);
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Glyph Glyphs::render(int index, char32_t cp) {
  Face& f = *faces_[index];
  Glyph g = blankGlyph(f.cell);
  FT_UInt gi = FT_Get_Char_Index(f.face, cp);
  // Characters the font lacks show U+FFFD; if that is missing too, the blank cell is returned.
  if (gi == 0) gi = FT_Get_Char_Index(f.face, 0xFFFD);
  // Hinted to the dot grid and rendered one bit per dot, as the head prints: no grey edges.
  if (gi == 0 || FT_Load_Glyph(f.face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
  const FT_Bitmap& bm = f.face->glyph->bitmap;
  const int x0 = f.xOffset + f.face->glyph->bitmap_left;
  // bitmap_top counts upwards from the baseline while rows count downwards, hence the subtraction.
  const int y0 = f.baseline - f.face->glyph->bitmap_top;
  const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
  for (unsigned r = 0; r < bm.rows; ++r) {
    const int y = y0 + static_cast<int>(r);
    if (y < 0 || y >= g.height) continue;
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    for (unsigned c = 0; c < bm.width; ++c) {
      const int x = x0 + static_cast<int>(c);
      if (x < 0 || x >= g.width) continue;
      // Mono bitmaps hold the leftmost dot in the high bit: column 10 is bit 5 of byte 1.
      const bool ink = mono ? (src[c / 8] >> (7 - c % 8)) & 1 : src[c] >= 128;
      if (ink) g.coverage[static_cast<size_t>(y) * g.width + x] = 255;
    }
  }
  g.index();
  return g;
}

const Glyph& Glyphs::get(Font font, bool bold, char32_t cp) {
  const int index = (font == Font::A ? 0 : 2) + (bold ? 1 : 0);
  if (!ok_) return blank_[font == Font::A ? 0 : 1];
  if (cp < 256) {
    auto& slot = latin_[index][cp];
    if (!slot) slot = std::make_unique<Glyph>(render(index, cp));
    return *slot;
  }
  // Each glyph has its own heap allocation, so references returned earlier survive a rehash of the
  // map.
  auto& slot = other_[index][cp];
  if (!slot) slot = std::make_unique<Glyph>(render(index, cp));
  return *slot;
}

}  // namespace tavrosim
