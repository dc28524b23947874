/* SPDX-License-Identifier: MIT */
// Paper model to image: text in DejaVu Sans Mono, symbols through zint, logos from the store.
// Needs no display.
#pragma once

#include <string>
#include <vector>

#include "Glyphs.h"
#include "Image.h"
#include "Logos.h"
#include "Symbols.h"
#include "core/Paper.h"

namespace tavrosim {

struct DrawnSymbol {
  size_t element;  // index into Receipt::elements
  int x, y, width, height;
};

struct Rendering {
  Image image;
  std::vector<DrawnSymbol> symbols;  // where each drawn symbol is (without its human-readable text)
  std::vector<std::string> notes;    // what could not be drawn, and why
};

class Renderer {
 public:
  // White paper around the printable width (the unprinted edges of the roll) and above and below.
  static constexpr int kSideMargin = 32;
  static constexpr int kTopMargin = 16;
  static constexpr int kBottomMargin = 24;

  explicit Renderer(const Logos& logos) : logos_(logos) {}
  bool ok() const { return glyphs_.ok(); }
  const std::string& error() const { return glyphs_.error(); }

  Rendering render(const Receipt& r);

 private:
  // Each item drawn with its top at `y`, its print area starting at `x0` on `img` (the paper's edge, or
  // a page area's own image); all clip at the image's edges. They return the paper the item takes.
  int drawLine(Image& img, const TextLine& line, int y, int x0);
  int drawSymbol(Image& img, const Symbol& s, const SymbolDots& d, int y, int x0, int* symbolX = nullptr);
  int drawRaster(Image& img, const Raster& r, int y, int x0);
  int drawLogo(Image& img, const Logo& l, int y, int x0);
  void drawPage(Image& img, const Page& page, int y, Rendering& out);
  void drawAscii(Image& img, const std::string& text, Font font, int x, int y);

  Glyphs glyphs_;
  const Logos& logos_;
};

}  // namespace tavrosim
