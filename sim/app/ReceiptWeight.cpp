// SPDX-License-Identifier: MIT
#include "ReceiptWeight.h"

#include "render/Renderer.h"

namespace tavrosim {

namespace {

// One element's paper length and paper-model bytes.
void addWeight(const Element& e, size_t& dots, size_t& model) {
  // What the allocator adds to each block, roughly.
  constexpr size_t kBlock = 16;
  if (const auto* t = std::get_if<TextLine>(&e)) {
    dots += static_cast<size_t>(t->height);
    model += t->runs.capacity() * sizeof(TextRun) + kBlock;
    // In libstdc++ a char32_t string of up to 3 characters sits inside the TextRun, which sizeof
    // already counted. A capacity of 10 adds 10 * 4 + 16 = 56 bytes.
    for (const auto& run : t->runs)
      model += run.chars.capacity() > 3 ? run.chars.capacity() * sizeof(char32_t) + kBlock : 0;
  } else if (const auto* f = std::get_if<Feed>(&e)) {
    dots += static_cast<size_t>(f->dots);
  } else if (const auto* ras = std::get_if<Raster>(&e)) {
    // Printed height, not stored rows: 100 rows at scaleY 2 take 200 dots.
    dots += static_cast<size_t>(ras->height) * ras->scaleY;
    model += ras->ink.capacity() + kBlock;
  } else if (const auto* pg = std::get_if<Page>(&e)) {
    dots += static_cast<size_t>(pg->height());
  } else if (std::holds_alternative<Symbol>(e) || std::holds_alternative<Logo>(e)) {
    dots += 600;  // the tallest a symbol or logo on this paper gets, roughly
  }
}

// The picture counts as one byte per dot across the paper and both side margins.
size_t weightOf(const Receipt& r, size_t dots, size_t model) {
  return r.elements.capacity() * sizeof(Element) + model +
         dots * static_cast<size_t>(r.paperWidth + 2 * Renderer::kSideMargin);
}

}  // namespace

size_t receiptWeight(const Receipt& r) {
  size_t dots = 0, model = 0;
  for (const auto& e : r.elements) addWeight(e, dots, model);
  return weightOf(r, dots, model);
}

size_t GrowingWeight::of(const Receipt& open) {
  // A new receipt with at least counted_ elements would go unnoticed here, so ReceiptWriter must
  // erase the endpoint's entry when a receipt ends.
  if (counted_ > open.elements.size()) *this = GrowingWeight{};  // another receipt
  const size_t final = open.elements.empty() ? 0 : open.elements.size() - 1;
  for (; counted_ < final; ++counted_) addWeight(open.elements[counted_], dots_, model_);
  // The last element goes into copies only, so its next count starts afresh. With counted_ 3 and 5
  // elements, index 3 joins the totals and index 4 the copies.
  size_t dots = dots_, model = model_;
  if (!open.elements.empty()) addWeight(open.elements.back(), dots, model);
  return weightOf(open, dots, model);
}

}  // namespace tavrosim
