// SPDX-License-Identifier: MIT
#include "Transcript.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CodeTables.h"
#include "Symbologies.h"

namespace tavrosim {
namespace {

// One character per column. A run that follows the one before it continues where that ended; a run
// placed elsewhere (ESC $, ESC \) stands at its column, counted in its font's cell width (12 dots
// for font A, whatever the character size), spaces between.
std::string lineText(const TextLine& t) {
  std::vector<std::string> cells;
  int end = 0;  // dots where the last run ended
  for (const auto& run : t.runs) {
    const int adv = std::max(advanceOf(run.style), 1);
    const int unit = std::max(cellOf(run.style.font).width + run.style.charSpacing, 1);
    size_t col = run.x == end && !cells.empty() ? cells.size() : static_cast<size_t>(run.x / unit);
    for (char32_t c : run.chars) {
      std::string ch;
      appendUtf8(ch, c);
      if (cells.size() <= col) cells.resize(col + 1, " ");
      cells[col++] = std::move(ch);
    }
    end = run.x + static_cast<int>(run.chars.size()) * adv;
  }
  std::string out;
  for (const auto& c : cells) out += c;
  return out;
}

// One line for a symbol, logo or image, as in standard mode.
std::string itemText(const Symbol& s) {
  return std::string("[") + symbologyName(s.type) + "] " + printable(s.content) + "\n";
}
std::string itemText(const Logo& l) {
  return "[logo " + std::to_string(l.number) + " " + std::to_string(l.scaleX) + "x" + std::to_string(l.scaleY) + "]\n";
}
std::string itemText(const Raster& im) {
  return "[image " + std::to_string(im.width * im.scaleX) + "x" + std::to_string(im.height * im.scaleY) + "]\n";
}
std::string itemText(const TextLine& t) { return lineText(t) + '\n'; }

// A page area: its marker, then its items from the top of the area down (an item placed after the one
// before stays after it). Text lines at the same height (columns written over one another with GS $)
// read as one line, each run at its column.
std::string pageText(const PageArea& a, const std::vector<const PageItem*>& items) {
  std::string out = "[page " + std::to_string(a.width) + "x" + std::to_string(a.height) + " dir " +
                    std::to_string(static_cast<int>(a.direction)) + "]\n";
  std::vector<std::pair<double, size_t>> order;
  double key = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    key = items[i]->afterPrevious ? key + 1e-3 + items[i]->y * 1e-6 : items[i]->y;
    order.emplace_back(key, i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  for (size_t j = 0; j < order.size();) {
    const auto* line = std::get_if<TextLine>(&items[order[j].second]->content);
    size_t k = j + 1;
    if (line) {
      TextLine merged = *line;
      for (; k < order.size() && order[k].first == order[j].first; ++k) {
        const auto* next = std::get_if<TextLine>(&items[order[k].second]->content);
        if (!next) break;
        merged.runs.insert(merged.runs.end(), next->runs.begin(), next->runs.end());
      }
      std::stable_sort(merged.runs.begin(), merged.runs.end(),
                       [](const TextRun& a, const TextRun& b) { return a.x < b.x; });
      out += itemText(merged);
    } else {
      out += std::visit([](const auto& c) { return itemText(c); }, items[order[j].second]->content);
    }
    j = k;
  }
  return out;
}

}  // namespace

std::string hexByte(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

std::string printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
    } else if (b == '\\') {
      out += "\\\\";
    } else {
      out += "\\x" + hexByte(b);
    }
  }
  return out;
}

const char* noteName(Note::Kind k) {
  static constexpr const char* kKinds[] = {"drawer", "cut", "diagnostic", "beep", "recovery", "process-id"};
  return kKinds[static_cast<size_t>(k)];
}

std::string transcript(const Receipt& r) {
  std::string out;
  for (const auto& e : r.elements) {
    if (const auto* t = std::get_if<TextLine>(&e)) {
      out += lineText(*t) + '\n';
    } else if (const auto* s = std::get_if<Symbol>(&e)) {
      out += itemText(*s);
    } else if (const auto* l = std::get_if<Logo>(&e)) {
      out += itemText(*l);
    } else if (const auto* im = std::get_if<Raster>(&e)) {
      out += itemText(*im);
    } else if (const auto* pg = std::get_if<Page>(&e)) {
      const auto items = pg->itemsByArea();
      for (size_t i = 0; i < items.size(); ++i) out += pageText((*pg->areas)[i], items[i]);
    } else if (const auto* n = std::get_if<Note>(&e)) {
      if (n->kind == Note::Kind::Cut)
        out += "[" + n->text + "]\n";
      else
        out += std::string("[") + noteName(n->kind) + "] " + n->text + "\n";
    }
  }
  return out;
}

}  // namespace tavrosim
