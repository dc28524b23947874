/* SPDX-License-Identifier: MIT */
// DejaVu Sans Mono glyphs fitted to the printer's 12 × 24 and 9 × 17 cells, regular and bold, hinted
// to the dot grid one bit per dot, rendered once each and kept.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Image.h"
#include "core/Paper.h"

namespace tavrosim {

struct Glyph {
  int width = 0;  // the cell
  int height = 0;
  std::vector<uint8_t> coverage;  // 0 paper, 255 ink (a dot is printed or not), width × height
  // The same dots as one bit mask per row (bit x set: dot x inked), and the rows that hold any.
  std::vector<uint32_t> rows;
  int inkTop = 0;
  int inkBottom = 0;
  void index();  // fills rows, inkTop and inkBottom from coverage
};

// Draws `g` scaled `wm` × `hm` with its cell's top-left corner at (x, y): each inked dot becomes `ink`
// (0 on paper; 255 for white on black), clipped to the image.
void drawGlyph(Image& img, const Glyph& g, int x, int y, int wm, int hm, uint8_t ink);

class Glyphs {
 public:
  // Fonts are looked up in TAVROPOS_SIM_FONT_DIR, then in Debian's DejaVu folder.
  Glyphs();
  ~Glyphs();
  Glyphs(const Glyphs&) = delete;
  Glyphs& operator=(const Glyphs&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const Glyph& get(Font font, bool bold, char32_t cp);

 private:
  struct Face;
  Glyph render(int face, char32_t cp);

  bool ok_ = false;
  std::string error_;
  void* library_ = nullptr;
  std::unique_ptr<Face> faces_[4];  // A, A bold, B, B bold
  std::array<std::unique_ptr<Glyph>, 256> latin_[4];
  std::unordered_map<char32_t, std::unique_ptr<Glyph>> other_[4];
  Glyph blank_[2];
};

}  // namespace tavrosim
