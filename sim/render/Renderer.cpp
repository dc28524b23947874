// SPDX-License-Identifier: MIT
#include "Renderer.h"

#include <algorithm>

#include "Symbols.h"
#include "core/CodeTables.h"

namespace tavrosim {
namespace {

// Where an item `width` dots wide starts on the image: the one place placement is applied.
int placed(const Placement& p, int width) {
  int offset = 0;
  switch (p.justify) {
    case Justify::Centre:
      offset = std::max(0, (p.areaWidth - width) / 2);
      break;
    case Justify::Right:
      offset = std::max(0, p.areaWidth - width);
      break;
    default:
      break;
  }
  return Renderer::kSideMargin + p.left + offset;
}

constexpr int kHriGap = 2;

}  // namespace

void Renderer::drawAscii(Image& img, const std::string& text, Font font, int x, int y) {
  const Cell cell = cellOf(font);
  for (unsigned char ch : text) {
    drawGlyph(img, glyphs_.get(font, false, ch), x, y, 1, 1, 0);
    x += cell.width;
  }
}

void Renderer::drawLine(Image& img, const TextLine& line, int top) {
  const int origin = placed(line.place, line.width);
  for (const auto& run : line.runs) {
    int x = origin + run.x;
    const TextStyle& st = run.style;
    const Cell cell = cellOf(st.font);
    const int adv = advanceOf(st);
    const int wm = st.widthMul, hm = st.heightMul;
    const int ch = cell.height * hm;
    const int cy = top + line.cellHeight - ch;  // characters stand on the line's bottom
    for (char32_t c : run.chars) {
      const Glyph& g = glyphs_.get(st.font, st.emphasis, c);
      if (st.reverse) img.fill(x, cy, adv, ch, 0);
      drawGlyph(img, g, x, cy, wm, hm, st.reverse ? 255 : 0);
      if (st.underline && !st.reverse) img.fill(x, cy + ch - st.underline, adv, st.underline, 0);
      x += adv;
    }
  }
  if (line.upsideDown) {
    // The line turned by 180 degrees within the printable width.
    const int x0 = kSideMargin, x1 = img.width - kSideMargin;
    const int y0 = top, y1 = std::min(img.height, top + line.cellHeight);
    for (int y = y0, yy = y1 - 1; y <= yy; ++y, --yy) {
      uint8_t* a = img.row(y);
      uint8_t* b = img.row(yy);
      if (y == yy) {
        std::reverse(a + x0, a + x1);
        break;
      }
      std::reverse(a + x0, a + x1);
      std::reverse(b + x0, b + x1);
      std::swap_ranges(a + x0, a + x1, b + x0);
    }
  }
}

Rendering Renderer::render(const Receipt& r) {
  Rendering out;
  // Measure: encode every symbol once, add up the paper's length.
  std::vector<SymbolDots> dots(r.elements.size());
  int length = 0;
  for (size_t i = 0; i < r.elements.size(); ++i) {
    const Element& e = r.elements[i];
    if (const auto* t = std::get_if<TextLine>(&e)) {
      length += t->height;
    } else if (const auto* f = std::get_if<Feed>(&e)) {
      length += f->dots;
    } else if (const auto* s = std::get_if<Symbol>(&e)) {
      dots[i] = drawSymbol(*s, s->place.areaWidth);
      if (!dots[i].error.empty()) {
        out.notes.push_back(std::string(symbologyName(s->type)) + " \"" + s->content +
                            "\" not drawn: " + dots[i].error);
        continue;
      }
      if (!dots[i].remark.empty()) out.notes.push_back(std::string(symbologyName(s->type)) + ": " + dots[i].remark);
      length += dots[i].height;
      const int hriHeight = cellOf(s->hriFont).height + kHriGap;
      if (s->hri == Hri::Above || s->hri == Hri::Both) length += hriHeight;
      if (s->hri == Hri::Below || s->hri == Hri::Both) length += hriHeight;
    } else if (const auto* ras = std::get_if<Raster>(&e)) {
      length += ras->height * ras->scaleY;
    } else if (const auto* l = std::get_if<Logo>(&e)) {
      if (const Image* img = logos_.find(l->number))
        length += img->height * l->scaleY;
      else
        out.notes.push_back("logo " + std::to_string(l->number) + " has no image");
    }
  }

  Image& img = out.image;
  img = Image(r.paperWidth + 2 * kSideMargin, kTopMargin + length + kBottomMargin);
  int y = kTopMargin;
  for (size_t i = 0; i < r.elements.size(); ++i) {
    const Element& e = r.elements[i];
    if (const auto* t = std::get_if<TextLine>(&e)) {
      drawLine(img, *t, y);
      y += t->height;
    } else if (const auto* f = std::get_if<Feed>(&e)) {
      y += f->dots;
    } else if (const auto* s = std::get_if<Symbol>(&e)) {
      const SymbolDots& d = dots[i];
      if (!d.error.empty()) continue;
      const int x = placed(s->place, d.width);
      const Cell hc = cellOf(s->hriFont);
      const int hriWidth = static_cast<int>(d.hri.size()) * hc.width;
      const int hriX = x + (d.width - hriWidth) / 2;
      if (s->hri == Hri::Above || s->hri == Hri::Both) {
        drawAscii(img, d.hri, s->hriFont, hriX, y);
        y += hc.height + kHriGap;
      }
      for (int dy = 0; dy < d.height; ++dy) {
        uint8_t* row = img.row(y + dy);
        const uint8_t* src = d.ink.data() + static_cast<size_t>(dy) * d.width;
        for (int dx = 0; dx < d.width; ++dx)
          if (src[dx]) row[x + dx] = 0;
      }
      out.symbols.push_back({i, x, y, d.width, d.height});
      y += d.height;
      if (s->hri == Hri::Below || s->hri == Hri::Both) {
        drawAscii(img, d.hri, s->hriFont, hriX, y + kHriGap);
        y += hc.height + kHriGap;
      }
    } else if (const auto* ras = std::get_if<Raster>(&e)) {
      // Dots beyond the print area are not printed.
      const int w = std::min(ras->width * ras->scaleX, ras->place.areaWidth);
      const int x = placed(ras->place, w);
      for (int dy = 0; dy < ras->height * ras->scaleY; ++dy) {
        uint8_t* row = img.row(y + dy);
        const uint8_t* src = ras->ink.data() + static_cast<size_t>(dy / ras->scaleY) * ras->width;
        for (int dx = 0; dx < w; ++dx)
          if (src[dx / ras->scaleX]) row[x + dx] = 0;
      }
      y += ras->height * ras->scaleY;
    } else if (const auto* l = std::get_if<Logo>(&e)) {
      const Image* logo = logos_.find(l->number);
      if (!logo) continue;
      const int w = std::min(logo->width * l->scaleX, l->place.areaWidth);
      const int x = placed(l->place, w);
      for (int dy = 0; dy < logo->height * l->scaleY; ++dy) {
        uint8_t* row = img.row(y + dy);
        const uint8_t* src = logo->row(dy / l->scaleY);
        for (int dx = 0; dx < w; ++dx) row[x + dx] = std::min(row[x + dx], src[dx / l->scaleX]);
      }
      y += logo->height * l->scaleY;
    }
  }
  return out;
}

}  // namespace tavrosim
