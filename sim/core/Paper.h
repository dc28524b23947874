/* SPDX-License-Identifier: MIT */
// The paper model: what the interpreter has put on the roll, element by element, in the order the
// paper leaves the printer. It knows dots and data, never pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tavrosim {

enum class Font : uint8_t { A, B };
enum class Justify : uint8_t { Left, Centre, Right };

struct Cell {
  int width;
  int height;
};
constexpr Cell cellOf(Font f) { return f == Font::A ? Cell{12, 24} : Cell{9, 17}; }

struct TextStyle {
  Font font = Font::A;
  bool emphasis = false;
  uint8_t underline = 0;  // dots: 0, 1, 2
  uint8_t widthMul = 1;   // 1..8
  uint8_t heightMul = 1;  // 1..8
  bool reverse = false;
  uint8_t codeTable = 0;    // ESC t numbering
  uint8_t charSpacing = 0;  // right-side spacing, dots (before width scaling)
  bool operator==(const TextStyle&) const = default;
};

// Dots one character of this style advances the line.
constexpr int advanceOf(const TextStyle& s) { return (cellOf(s.font).width + s.charSpacing) * s.widthMul; }

// Where an item stands across the paper: the print area (left margin and width, dots) and the
// justification within it. Every item on the paper carries one; the renderer applies it in one place.
struct Placement {
  Justify justify = Justify::Left;
  int left = 0;       // start of the print area, dots from the printable edge
  int areaWidth = 0;  // width of the print area, dots
  bool operator==(const Placement&) const = default;
};

struct TextRun {
  TextStyle style;
  std::u32string chars;  // as decoded: through style.codeTable, or as UTF-8 (FS ( C)
  int x = 0;             // dots from the print area's left edge (ESC $ / ESC \ place runs anywhere on the line)
};

struct TextLine {
  std::vector<TextRun> runs;
  Placement place;
  bool upsideDown = false;
  int width = 0;       // dots from the area's left edge to the end of the rightmost character
  int cellHeight = 0;  // tallest character on the line, dots
  int height = 0;      // paper motion: max(cellHeight, line spacing)
};

struct Feed {
  int dots = 0;
};

enum class Symbology : uint8_t {
  UpcA,
  UpcE,
  Ean13,
  Ean8,
  Code39,
  Itf,
  Codabar,
  Code93,
  Code128,
  Gs1_128,
  DataBarOmni,
  DataBarTruncated,
  DataBarLimited,
  DataBarExpanded,
  Qr,  // the linear systems come first
  MicroQr,
  Pdf417,
  DataMatrix,
  MaxiCode,
};
// The facts of each system (name, GS k codes, encoder type) are rows of one table: Symbologies.h.
const char* symbologyName(Symbology s);
constexpr bool isLinear(Symbology s) { return s < Symbology::Qr; }

enum class Hri : uint8_t { None, Above, Below, Both };

struct Symbol {
  Symbology type = Symbology::Code128;
  std::string data;     // encoder input
  std::string content;  // what a reader decodes from the symbol
  Placement place;
  // linear symbols
  int moduleWidth = 3;
  int barHeight = 162;
  Hri hri = Hri::None;
  Font hriFont = Font::A;
  // two-dimensional symbols
  int moduleSize = 3;  // dots per module
  int ecLevel = 0;     // QR 0..3 = L, M, Q, H; PDF417 0..8
  int version = 0;     // QR version, 0 automatic
  int columns = 0;     // PDF417 data columns, 0 automatic
  int rowRatio = 3;    // PDF417 row height in module widths
  int rows = 0;        // DataMatrix size, 0 automatic
  int cols = 0;
  bool truncated = false;  // PDF417 without its right row indicators and stop pattern
  int mode = 2;            // MaxiCode mode 2-6
};

struct Logo {
  int number = 1;
  int scaleX = 1;
  int scaleY = 1;
  Placement place;
};

// A bit image (GS v 0, ESC * bands, GS ( L graphics): one byte per dot, 1 = black. Dots beyond the
// print area are never stored.
struct Raster {
  int width = 0;  // dots
  int height = 0;
  std::vector<uint8_t> ink;
  int scaleX = 1;
  int scaleY = 1;
  Placement place;
};

// Transcript-only events: nothing is drawn for them.
struct Note {
  // Recovery: what DLE ENQ, DLE DC4 8 or a power cycle dropped; ProcessId: a GS ( H process ID reached.
  enum class Kind : uint8_t { Drawer, Cut, Diagnostic, Beep, Recovery, ProcessId } kind;
  std::string text;
};

// Page mode (ESC L … FF): what is placed in a print area, each item with its top at `y` dots from the top
// of the area in the direction it is written (ESC T). Items carry their placement across the area.
using PageContent = std::variant<TextLine, Symbol, Logo, Raster>;
struct PageItem {
  // Dots from the area's top; with afterPrevious, from the end of the item before (whose height only the
  // drawing knows: a symbol, a logo).
  int y = 0;
  bool afterPrevious = false;
  PageContent content;
};

// Print direction of a page area (ESC T): where writing starts and which way the lines run.
enum class PageDirection : uint8_t {
  LeftToRight,  // 0: from the top left, as standard mode
  BottomToTop,  // 1: from the bottom left, lines turned 90° anticlockwise
  RightToLeft,  // 2: from the bottom right, turned 180°
  TopToBottom,  // 3: from the top right, turned 90° clockwise
};

// One print area of a page (ESC W): where it lies on the page and its size as printed.
struct PageArea {
  int x = 0, y = 0;           // dots from the page's top left
  int width = 0, height = 0;  // as printed (before the direction turns the writing)
  PageDirection direction = PageDirection::LeftToRight;
  // The size writing sees: width and height swap when the lines run up or down.
  bool turned() const { return direction == PageDirection::BottomToTop || direction == PageDirection::TopToBottom; }
  int lineWidth() const { return turned() ? height : width; }
  int lineSpan() const { return turned() ? width : height; }
};

// The items of a page, newest first, as an immutable list: a page printed again (ESC FF) and the page
// still being added to share them, so printing it costs nothing.
struct PageNode {
  std::shared_ptr<const PageNode> before;
  size_t area = 0;  // index into Page::areas
  PageItem item;
};

// A page printed by FF or ESC FF: its areas and their items; the paper it takes is as long as the lowest
// area reaches.
struct Page {
  std::shared_ptr<const std::vector<PageArea>> areas;
  std::shared_ptr<const PageNode> last;
  size_t items = 0;
  int height() const {
    int h = 0;
    if (areas)
      for (const auto& a : *areas) h = a.y + a.height > h ? a.y + a.height : h;
    return h;
  }
  // Each area's items in the order they were placed.
  std::vector<std::vector<const PageItem*>> itemsByArea() const {
    std::vector<std::vector<const PageItem*>> out(areas ? areas->size() : 0);
    for (const PageNode* n = last.get(); n; n = n->before.get())
      if (n->area < out.size()) out[n->area].push_back(&n->item);
    for (auto& v : out) std::reverse(v.begin(), v.end());
    return out;
  }
};

using Element = std::variant<TextLine, Feed, Symbol, Logo, Raster, Note, Page>;

struct Receipt {
  int paperWidth = 576;
  std::vector<Element> elements;
  bool cut = false;  // ended by a cut; false when the job ended with the receipt open
  // Not empty: printing stopped inside this receipt (paper out, cover open, power off) and why; the rest
  // prints on the next receipt, if at all.
  std::string unfinished;
  bool empty() const { return elements.empty(); }
  // False when no paper came out of the printer: no character, symbol, image or cut, only blank paper,
  // diagnostics, drawer pulses and beeps (a client's printer detection, status requests, mode settings,
  // the line feeds and the drawer pulse a client sends after its last cut).
  bool printed() const {
    for (const auto& e : elements) {
      if (const auto* n = std::get_if<Note>(&e)) {
        if (n->kind == Note::Kind::Cut) return true;
      } else if (const auto* t = std::get_if<TextLine>(&e)) {
        if (!t->runs.empty()) return true;
      } else if (const auto* p = std::get_if<Page>(&e)) {
        if (p->items > 0) return true;
      } else if (!std::holds_alternative<Feed>(e)) {
        return true;
      }
    }
    return false;
  }
};

}  // namespace tavrosim
