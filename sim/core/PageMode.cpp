// SPDX-License-Identifier: MIT
// Page mode: ESC L … FF. What the printer would print is placed in a print area (ESC W) in a direction
// (ESC T) at a vertical position (GS $, GS \ and line feeds) and printed as one page.
#include <algorithm>

#include "CommandBytes.h"
#include "Interpreter.h"

namespace tavrosim {
namespace {
// The vertical position moved by `dots`, held within a bound far beyond any area (no stream of feeds can
// overflow it).
int moved(int top, int dots) { return std::clamp(top + dots, -kMaxPageDots, 4 * kMaxPageDots); }

// What a page item holds, towards the page's memory bound.
size_t pageItemBytes(const PageContent& content) {
  size_t bytes = sizeof(PageNode);
  if (const auto* t = std::get_if<TextLine>(&content))
    for (const auto& run : t->runs) bytes += sizeof run + run.chars.size() * sizeof(char32_t);
  else if (const auto* r = std::get_if<Raster>(&content))
    bytes += r->ink.size();
  else if (const auto* s = std::get_if<Symbol>(&content))
    bytes += s->data.size() + s->content.size();
  return bytes;
}

}  // namespace

void Interpreter::beginPageArea() {
  // Areas are shared with the pages already printed: they change on a copy. A new area once the current
  // one holds items (at most kMaxPageAreas; then the last is reused).
  const size_t n = page_.areas ? page_.areas->size() : 0;
  const bool used = page_.last && n > 0 && page_.last->area == n - 1;
  auto areas = std::make_shared<std::vector<PageArea>>(page_.areas ? *page_.areas : std::vector<PageArea>{});
  if (areas->empty() || (used && areas->size() < kMaxPageAreas)) areas->emplace_back();
  page_.areas = areas;
  PageArea& a = areas->back();
  a.x = std::min(modes_.pageX, settings_.paperWidth - 1);
  a.y = modes_.pageY;
  a.width = std::min(modes_.pageWidth > 0 ? modes_.pageWidth : settings_.paperWidth, settings_.paperWidth - a.x);
  a.height = std::min(modes_.pageHeight, kMaxPageDots - a.y);
  a.direction = modes_.pageDirection;
  pageTop_ = 0;
  pageAfter_ = false;
  clearLine();
}

void Interpreter::endPageMode() {
  pageMode_ = false;
  page_ = Page{};
  pageDropped_ = pageOutside_ = pageBytes_ = 0;
  clearLine();
  bandPending_ = false;
}

bool Interpreter::toPage(Element& e) {
  if (!pageMode_) return false;
  // Paper motion moves the vertical position; items land at it and move it by their height when that
  // is known here (text, images), otherwise the next item follows the one before.
  if (const auto* f = std::get_if<Feed>(&e)) {
    pageTop_ = moved(pageTop_, f->dots);
    return true;
  }
  if (std::holds_alternative<Note>(e) || std::holds_alternative<Page>(e)) return false;
  const PageArea& a = currentArea();
  int height = -1;
  PageContent content;
  if (auto* t = std::get_if<TextLine>(&e)) {
    height = t->height;
    if (t->runs.empty()) {
      pageTop_ = moved(pageTop_, height);
      return true;
    }
    content = std::move(*t);
  } else if (auto* r = std::get_if<Raster>(&e)) {
    height = r->height * r->scaleY;
    content = std::move(*r);
  } else if (auto* s = std::get_if<Symbol>(&e)) {
    content = std::move(*s);
  } else if (auto* l = std::get_if<Logo>(&e)) {
    const int h = settings_.logoHeights[static_cast<size_t>(l->number) & 255];
    if (h > 0) height = h * l->scaleY;
    content = std::move(*l);
  }
  const size_t bytes = pageItemBytes(content);
  const bool outside = !pageAfter_ && pageTop_ >= a.lineSpan();
  if (outside || page_.items >= kMaxPageItems || pageBytes_ + bytes > kMaxPageBytes) {
    // Beyond the area's end nothing prints; a page holds a bounded number of items. Said when the page
    // prints (a line may end here in the middle of a text piece).
    ++(outside ? pageOutside_ : pageDropped_);
  } else {
    pageBytes_ += bytes;
    page_.last = std::make_shared<const PageNode>(
        PageNode{page_.last, page_.areas->size() - 1, PageItem{pageTop_, pageAfter_, std::move(content)}});
    ++page_.items;
    ++revision_;
  }
  if (!std::holds_alternative<TextLine>(e)) {
    // After an image or symbol the next line begins at the area's left edge.
    clearLine();
  }
  if (height >= 0) {
    pageTop_ = moved(pageTop_, height);
  } else {
    pageTop_ = 0;
    pageAfter_ = true;
  }
  return true;
}

void Interpreter::emitPage() {
  if (lineOpen()) printLine();
  if (pageOutside_)
    diagnose("page mode: " + std::to_string(pageOutside_) + " item(s) beyond the print area not printed");
  if (pageDropped_)
    diagnose("page mode: the page is full (" + std::to_string(kMaxPageItems) + " items or " +
             std::to_string(kMaxPageBytes >> 20) + " MiB); " + std::to_string(pageDropped_) + " item(s) dropped");
  pageOutside_ = pageDropped_ = 0;
  Page page = page_;  // shares the items and areas
  pageMode_ = false;  // the page itself goes on the paper
  emit(std::move(page));
  pageMode_ = true;
}

void Interpreter::pageMode() {
  if (pageMode_) return;
  if (lineOpen()) printLine();
  pageMode_ = true;
  page_ = Page{};
  pageDropped_ = pageOutside_ = pageBytes_ = 0;
  beginPageArea();
}

void Interpreter::standardMode() {
  if (pageMode_) endPageMode();  // the page's data is dropped
}

void Interpreter::printArea() {
  const int x = u16(head_ + 2), y = u16(head_ + 4), dx = u16(head_ + 6), dy = u16(head_ + 8);
  if (dx == 0 || dy == 0) return bad("print area of no size");
  if (x >= settings_.paperWidth || y >= kMaxPageDots) return bad("print area beyond the paper");
  modes_.pageX = x;
  modes_.pageY = y;
  modes_.pageWidth = std::min(dx, settings_.paperWidth - x);
  modes_.pageHeight = std::min(dy, kMaxPageDots - y);
  if (!pageMode_) return;
  if (lineOpen()) printLine();
  beginPageArea();
}

void Interpreter::printDirection() {
  const int d = oneOf(head_[2], {0, 1, 2, 3, 48, 49, 50, 51});
  if (d < 0) return bad("no such direction");
  modes_.pageDirection = static_cast<PageDirection>(d % 4);
  if (!pageMode_) return;
  if (lineOpen()) printLine();
  beginPageArea();
}

void Interpreter::absoluteVertical() {
  if (!pageMode_) return;
  if (lineOpen()) printLine(0);  // the line stays where it is; the next begins at the new position
  pageTop_ = u16(head_ + 2);
  pageAfter_ = false;
}

void Interpreter::relativeVertical() {
  if (!pageMode_) return;
  if (lineOpen()) printLine(0);
  pageTop_ = std::max(pageAfter_ ? -kMaxPageDots : 0, moved(pageTop_, static_cast<int16_t>(u16(head_ + 2))));
}

void Interpreter::printPage() {
  if (pageMode_) emitPage();  // the page stays, to be printed again or added to
}

void Interpreter::cancelPage() {
  if (!pageMode_) return;
  // The current area's items are the newest.
  const size_t current = page_.areas->size() - 1;
  while (page_.last && page_.last->area == current) {
    pageBytes_ -= pageItemBytes(page_.last->item.content);
    page_.last = page_.last->before;
    --page_.items;
  }
  clearLine();
  bandPending_ = false;
}

}  // namespace tavrosim
