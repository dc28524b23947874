// SPDX-License-Identifier: MIT
#include "Renderer.h"

#include <algorithm>

#include "core/CodeTables.h"

namespace tavrosim {
namespace {

// Where an item `width` dots wide starts on the image: the one place placement is applied. `x0` is where
// the print area's frame begins on the image.
int placed(const Placement& p, int width, int x0) {
  int offset = 0;
  switch (p.justify) {
    case Justify::Centre:
      // In a 576-dot area a 200-dot item starts 188 dots in when centred and 376 when set right.
      // One wider than the area gets 0, so it runs over on the right only.
      offset = std::max(0, (p.areaWidth - width) / 2);
      break;
    case Justify::Right:
      offset = std::max(0, p.areaWidth - width);
      break;
    default:
      break;
  }
  return x0 + p.left + offset;
}

// Blank dots between a symbol and its text. Measuring and drawing both use it, so the paper length
// and the drawn positions agree.
constexpr int kHriGap = 2;

// Dots `src` (1 ink) onto `img` at (x, y), each scaled, clipped to the image.
template <class Ink>
void blit(Image& img, int x, int y, int width, int height, Ink ink) {
  // With y = -3 the loop starts at dy = 3, so the first row touched is row 0 of the image while
  // `ink` still gets the matching source row.
  for (int dy = std::max(0, -y); dy < height && y + dy < img.height; ++dy) {
    uint8_t* row = img.row(y + dy);
    for (int dx = std::max(0, -x); dx < width && x + dx < img.width; ++dx) ink(row[x + dx], dx, dy);
  }
}

// The rendering's notes on what it could not draw.
std::string notDrawn(const Symbol& s, const SymbolDots& d) {
  return std::string(symbologyName(s.type)) + " \"" + s.content + "\" not drawn: " + d.error;
}
std::string noImage(const Logo& l) { return "logo " + std::to_string(l.number) + " has no image"; }

// A page area's image turned into the direction it is printed in: `frame` is written left to right,
// lineWidth × lineSpan; the result is width × height as printed.
Image turned(const Image& frame, PageDirection d) {
  if (d == PageDirection::LeftToRight) return frame;
  // A quarter turn swaps width and height; a half turn keeps them.
  const bool quarter = d != PageDirection::RightToLeft;
  Image out(quarter ? frame.height : frame.width, quarter ? frame.width : frame.height);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* src = frame.row(y);
    for (int x = 0; x < frame.width; ++x) {
      if (src[x] == 255) continue;
      switch (d) {
        case PageDirection::BottomToTop:  // lines run up the paper: turned 90° anticlockwise
          // For a frame 100 wide and 40 high, the dot at (0, 0) lands in row 99, column 0: the
          // text starts at the bottom left.
          out.row(frame.width - 1 - x)[y] = src[x];
          break;
        case PageDirection::RightToLeft:
          out.row(frame.height - 1 - y)[frame.width - 1 - x] = src[x];
          break;
        default:  // TopToBottom: 90° clockwise
          // The same dot lands in row 0, column 39 here: the text starts at the top right.
          out.row(x)[frame.height - 1 - y] = src[x];
          break;
      }
    }
  }
  return out;
}

}  // namespace

// Takes one cell per byte, the same rule by which drawSymbol works out the text's width for
// centring it.
void Renderer::drawAscii(Image& img, const std::string& text, Font font, int x, int y) {
  const Cell cell = cellOf(font);
  for (unsigned char ch : text) {
    drawGlyph(img, glyphs_.get(font, false, ch), x, y, 1, 1, 0);
    x += cell.width;
  }
}

int Renderer::drawLine(Image& img, const TextLine& line, int top, int x0) {
  // The line is placed once as a whole; each run's x counts from that origin, so justification
  // cannot pull runs apart.
  const int origin = placed(line.place, line.width, x0);
  for (const auto& run : line.runs) {
    int x = origin + run.x;
    const TextStyle& st = run.style;
    const Cell cell = cellOf(st.font);
    const int adv = advanceOf(st);
    const int wm = st.widthMul, hm = st.heightMul;
    const int ch = cell.height * hm;
    // In a line with 48-dot cells, 24-dot characters start 24 dots down.
    const int cy = top + line.cellHeight - ch;  // characters stand on the line's bottom
    for (char32_t c : run.chars) {
      const Glyph& g = glyphs_.get(st.font, st.emphasis, c);
      // The cell is blackened before the glyph is drawn in white; the other order would cover the
      // glyph.
      if (st.reverse) img.fill(x, cy, adv, ch, 0);
      drawGlyph(img, g, x, cy, wm, hm, st.reverse ? 255 : 0);
      if (st.underline && !st.reverse) img.fill(x, cy + ch - st.underline, adv, st.underline, 0);
      x += adv;
    }
  }
  if (line.upsideDown) {
    // The line turned by 180 degrees within the printable width.
    const int x1 = img.width - x0;
    // Rows are limited to the image because the loop below takes row pointers directly, without
    // blit's clipping.
    const int y0 = std::max(top, 0), y1 = std::min(img.height, top + line.cellHeight);
    // Works inward from both ends: mirroring two rows and swapping them gives the half turn. With
    // an odd number of rows the middle one is only mirrored. Everything already drawn in these
    // rows turns too, not just this line's characters.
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
  // The line's advance, not its cell height: render adds the same value when measuring.
  return line.height;
}

int Renderer::drawSymbol(Image& img, const Symbol& s, const SymbolDots& d, int y, int x0, int* symbolX) {
  if (!d.error.empty()) return 0;
  const int top = y;
  const int x = placed(s.place, d.width, x0);
  const Cell hc = cellOf(s.hriFont);
  const int hriWidth = static_cast<int>(d.hri.size()) * hc.width;
  // Centred on the symbol, not on the print area. Ten 12-dot characters under a 100-dot symbol
  // start 10 dots to its left.
  const int hriX = x + (d.width - hriWidth) / 2;
  if (s.hri == Hri::Above || s.hri == Hri::Both) {
    drawAscii(img, d.hri, s.hriFont, hriX, y);
    y += hc.height + kHriGap;
  }
  blit(img, x, y, d.width, d.height, [&](uint8_t& px, int dx, int dy) {
    if (d.ink[static_cast<size_t>(dy) * d.width + dx]) px = 0;
  });
  // Reports the left edge of the bars, even where the text reaches further left.
  if (symbolX) *symbolX = x;
  y += d.height;
  if (s.hri == Hri::Below || s.hri == Hri::Both) {
    drawAscii(img, d.hri, s.hriFont, hriX, y + kHriGap);
    y += hc.height + kHriGap;
  }
  // With 80-dot bars and 24-dot text both above and below, this is 26 + 80 + 26 = 132.
  return y - top;
}

int Renderer::drawRaster(Image& img, const Raster& r, int y, int x0) {
  // Dots beyond the print area are not printed.
  const int w = std::min(r.width * r.scaleX, r.place.areaWidth);
  // Placement uses the clipped width, so a raster wider than the area starts at its left edge and
  // loses its right part.
  const int x = placed(r.place, w, x0);
  // Each source dot covers scaleX × scaleY dots: at a scale of 2, columns 0 and 1 both read source
  // column 0.
  blit(img, x, y, w, r.height * r.scaleY, [&](uint8_t& px, int dx, int dy) {
    if (r.ink[static_cast<size_t>(dy / r.scaleY) * r.width + dx / r.scaleX]) px = 0;
  });
  return r.height * r.scaleY;
}

int Renderer::drawLogo(Image& img, const Logo& l, int y, int x0) {
  const Image* logo = logos_.find(l.number);
  if (!logo) return 0;
  const int w = std::min(logo->width * l.scaleX, l.place.areaWidth);
  const int x = placed(l.place, w, x0);
  // Taking the darker value means the white parts of a logo do not erase what is already on the
  // paper.
  blit(img, x, y, w, logo->height * l.scaleY,
       [&](uint8_t& px, int dx, int dy) { px = std::min(px, logo->row(dy / l.scaleY)[dx / l.scaleX]); });
  return logo->height * l.scaleY;
}

void Renderer::drawPage(Image& img, const Page& page, int top, Rendering& out) {
  // The lists are in the order of page.areas: index i below picks both an area and its items.
  const auto items = page.itemsByArea();
  for (size_t i = 0; i < items.size(); ++i) {
    // Each area is written left to right on an image of its own, then turned as its direction says.
    const PageArea& area = (*page.areas)[i];
    Image frame(area.lineWidth(), area.lineSpan());
    int bottom = 0;  // where the item before ends
    for (const PageItem* it : items[i]) {
      const PageItem& item = *it;
      // If the item before ended at 50, a y of 10 means 60 with afterPrevious set, and 10 without
      // it.
      const int y = item.afterPrevious ? bottom + item.y : item.y;
      int h = 0;
      if (const auto* t = std::get_if<TextLine>(&item.content)) {
        h = drawLine(frame, *t, y, 0);
      } else if (const auto* s = std::get_if<Symbol>(&item.content)) {
        // Encoded here because render's measuring pass keeps dots only for the receipt's own
        // elements, not for those inside a page.
        const SymbolDots d = tavrosim::drawSymbol(*s, s->place.areaWidth);
        if (!d.error.empty()) out.notes.push_back(notDrawn(*s, d));
        h = drawSymbol(frame, *s, d, y, 0);
      } else if (const auto* r = std::get_if<Raster>(&item.content)) {
        h = drawRaster(frame, *r, y, 0);
      } else if (const auto* l = std::get_if<Logo>(&item.content)) {
        h = drawLogo(frame, *l, y, 0);
        if (!logos_.find(l->number)) out.notes.push_back(noImage(*l));
      }
      // An item that could not be drawn has height 0, so the next relative one counts from where
      // it would have started.
      bottom = y + h;
    }
    const Image printed = turned(frame, area.direction);
    // The darker dot wins, so areas that overlap both stay visible.
    blit(img, kSideMargin + area.x, top + area.y, printed.width, printed.height,
         [&](uint8_t& px, int dx, int dy) { px = std::min(px, printed.row(dy)[dx]); });
  }
}

// Works in two passes, since the image must have its full height before anything is drawn. Both
// passes must advance by the same amount for each element: a change to a height in one needs the
// same change in the other, or the image ends up too short or too long.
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
      // Stored under the element's own index, so the drawing pass finds it again without encoding
      // twice.
      dots[i] = tavrosim::drawSymbol(*s, s->place.areaWidth);
      if (!dots[i].error.empty()) {
        out.notes.push_back(notDrawn(*s, dots[i]));
        // Adds no length; the drawing pass skips the same symbol by its error.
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
        out.notes.push_back(noImage(*l));
    } else if (const auto* pg = std::get_if<Page>(&e)) {
      // Only the height is needed now. Notes about a page's items come from drawPage, and so
      // follow all notes of this pass.
      length += pg->height();
    }
  }

  Image& img = out.image;
  img = Image(r.paperWidth + 2 * kSideMargin, kTopMargin + length + kBottomMargin);
  int y = kTopMargin;
  for (size_t i = 0; i < r.elements.size(); ++i) {
    const Element& e = r.elements[i];
    if (const auto* t = std::get_if<TextLine>(&e)) {
      y += drawLine(img, *t, y, kSideMargin);
    } else if (const auto* f = std::get_if<Feed>(&e)) {
      y += f->dots;
    } else if (const auto* s = std::get_if<Symbol>(&e)) {
      const SymbolDots& d = dots[i];
      if (!d.error.empty()) continue;
      const int hriAbove = s->hri == Hri::Above || s->hri == Hri::Both ? cellOf(s->hriFont).height + kHriGap : 0;
      int x = 0;
      const int h = drawSymbol(img, *s, d, y, kSideMargin, &x);
      // y is still the top of the whole item here, so text above the bars is added to reach the
      // bars themselves.
      out.symbols.push_back({i, x, y + hriAbove, d.width, d.height});
      y += h;
    } else if (const auto* ras = std::get_if<Raster>(&e)) {
      y += drawRaster(img, *ras, y, kSideMargin);
    } else if (const auto* l = std::get_if<Logo>(&e)) {
      y += drawLogo(img, *l, y, kSideMargin);
    } else if (const auto* pg = std::get_if<Page>(&e)) {
      drawPage(img, *pg, y, out);
      // The page takes its full height however little was drawn in it.
      y += pg->height();
    }
  }
  return out;
}

}  // namespace tavrosim
