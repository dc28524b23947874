// SPDX-License-Identifier: MIT
// Text, character modes, paper motion, cutter, drawer and buzzer.
#include <algorithm>

#include "CodeTables.h"
#include "CommandBytes.h"
#include "Interpreter.h"
#include "Realtime.h"
#include "SelfTest.h"

namespace tavrosim {

void Interpreter::lineFeed() { printLine(); }

void Interpreter::formFeed() {
  if (!pageMode_) {
    if (lineOpen()) printLine();  // standard mode: the line is printed
    return;
  }
  emitPage();  // page mode: the page is printed and standard mode returns
  endPageMode();
}

void Interpreter::horizontalTab() {
  // To the next tab stop; with none beyond the cursor, nothing.
  const int adv = std::max(advanceOf(modes_.style), 1);
  const int col = cursor_ / adv;
  int next = -1;
  if (!modes_.customTabs) {
    next = (col / 8 + 1) * 8;
  } else {
    for (int stop : modes_.tabStops)
      if (stop > col) {
        next = stop;
        break;
      }
  }
  if (next < 0) return;
  const std::u32string spaces(static_cast<size_t>(next - col), U' ');
  addText(spaces.data(), spaces.size());
}

// ---- text ----------------------------------------------------------------------------------------

void Interpreter::startLine() {
  line_.place = place();
  line_.upsideDown = modes_.upsideDown && !pageMode_;
  lineStarted_ = true;
}

void Interpreter::setCursor(int x) {
  if (bandPending_) printLine();
  if (!lineStarted_) startLine();
  // A position beyond the line is ignored, as a printer does.
  if (x >= 0 && x < line_.place.areaWidth) cursor_ = x;
}

void Interpreter::decodeText(const uint8_t* p, size_t n, uint64_t at) {
  decoded_.clear();
  if (!modes_.utf8) {
    for (size_t i = 0; i < n; ++i) decoded_ += p[i] < 0x80 ? char32_t{p[i]} : decodeByte(modes_.style.codeTable, p[i]);
    commandStart_ = at;
    addText(decoded_.data(), decoded_.size());
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = p[i];
    if (utf8Need_ > 0) {
      if ((b & 0xC0) == 0x80) {
        utf8Seq_[utf8Len_++] = b;
        if (--utf8Need_ > 0) continue;
        // Complete: the longest form of its length only, no surrogates, at most U+10FFFF.
        char32_t cp = utf8Seq_[0] & (0x7F >> utf8Len_);
        for (size_t k = 1; k < utf8Len_; ++k) cp = cp << 6 | (utf8Seq_[k] & 0x3F);
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[utf8Len_] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
          malformedUtf8(utf8At_, utf8Seq_, utf8Len_);
        } else {
          decoded_ += cp;
        }
        utf8Len_ = 0;
        continue;
      }
      // Cut short: the sequence is one bad character and this byte is read afresh.
      malformedUtf8(utf8At_, utf8Seq_, utf8Len_);
      utf8Len_ = utf8Need_ = 0;
    }
    if (b < 0x80) {
      decoded_ += b;
    } else if (b >= 0xC2 && b <= 0xF4) {
      utf8Seq_[0] = b;
      utf8Len_ = 1;
      utf8Need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
      utf8At_ = at + i;
    } else {
      malformedUtf8(at + i, &b, 1);
    }
  }
  commandStart_ = at;
  addText(decoded_.data(), decoded_.size());
  decoded_.clear();
}

void Interpreter::endUtf8Sequence() {
  if (utf8Need_ == 0) return;
  decoded_.clear();
  malformedUtf8(utf8At_, utf8Seq_, utf8Len_);
  utf8Len_ = utf8Need_ = 0;
  addText(decoded_.data(), decoded_.size());
  decoded_.clear();
}

void Interpreter::malformedUtf8(uint64_t at, const uint8_t* p, size_t n) {
  // The characters before it go on the line first, so the diagnostic stands where the fault is.
  addText(decoded_.data(), decoded_.size());
  decoded_.clear();
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += (i ? " " : "") + hexByte(p[i]);
  commandStart_ = at;
  diagnose("malformed UTF-8 (" + bytes + "); U+FFFD printed");
  decoded_ += U'\uFFFD';
}

void Interpreter::encoding() {
  keepData(8);
  finish_ = &Interpreter::finishEncoding;
}

void Interpreter::finishEncoding() {
  // fn 48 m: 1 the ESC t table, 2 UTF-8. fn 60 / 61 (font priority) change nothing with one font.
  if (data_.empty()) return diagnose("FS ( C: no function; ignored");
  const uint8_t fn = param(0);
  if (fn == 60 || fn == 61) return;
  if (fn != 48) return diagnose("FS ( C " + hexByte(fn) + ": not modelled; ignored");
  if (data_.size() != 2)
    return diagnose("FS ( C 30: " + std::to_string(data_.size()) + " parameter bytes, 2 expected; ignored");
  const int m = oneOf(param(1), {1, 2, 49, 50});
  if (m < 0) return diagnose("FS ( C 30: no such encoding " + std::to_string(param(1)) + "; ignored");
  modes_.utf8 = m % 2 == 1;
}

void Interpreter::addText(const char32_t* p, size_t n) {
  if (arrivedNotReady_) {
    if (n > 0) emit(Note{});  // not kept for a line that ends once the printer is ready; discarded
    return;
  }
  if (bandPending_) printLine();  // an image band and text do not share a line here
  const int adv = advanceOf(modes_.style);
  const int height = cellOf(modes_.style.font).height * modes_.style.heightMul;
  while (n > 0) {
    if (!lineStarted_) startLine();
    const int room = line_.place.areaWidth - cursor_;
    size_t fits = room >= adv ? static_cast<size_t>(room / adv) : 0;
    if (fits == 0) {
      if (!line_.runs.empty()) {
        printLine();  // the line is full: the printer wraps
        continue;
      }
      if (cursor_ > 0) {
        cursor_ = 0;  // placed too near the end for one character: it starts the line
        continue;
      }
      fits = 1;  // a character wider than the whole area still prints, alone on its line
    }
    const size_t k = std::min(n, fits);
    const TextRun* last = line_.runs.empty() ? nullptr : &line_.runs.back();
    if (!last || !(last->style == modes_.style) ||
        last->x + static_cast<int>(last->chars.size()) * advanceOf(last->style) != cursor_)
      line_.runs.push_back({modes_.style, {}, cursor_});
    line_.runs.back().chars.append(p, k);
    cursor_ += static_cast<int>(k) * adv;
    line_.width = std::max(line_.width, cursor_);
    line_.cellHeight = std::max(line_.cellHeight, height);
    p += k;
    n -= k;
  }
}

void Interpreter::printLine(int motion) {
  if (bandPending_ && line_.runs.empty()) {
    flushBand(motion);
    return;
  }
  if (!lineStarted_) startLine();
  line_.height = motion >= 0 ? motion : std::max(line_.cellHeight, modes_.spacing);
  TextLine done = std::move(line_);
  clearLine();
  emit(std::move(done));
}

void Interpreter::printEmptyLines(int n) {
  for (int i = 0; i < n; ++i) printLine();
}

// ---- handlers: modes ----------------------------------------------------------------------------------

void Interpreter::reset() { resetModes(); }

void Interpreter::justification() {
  const int j = oneOf(head_[2], {0, 1, 2, 48, 49, 50});
  if (j < 0) return bad("no such justification");
  modes_.justify = static_cast<Justify>(j % 3);
}

void Interpreter::absolutePosition() { setCursor(u16(head_ + 2)); }

void Interpreter::relativePosition() {
  if (!lineStarted_) startLine();
  setCursor(cursor_ + static_cast<int16_t>(u16(head_ + 2)));
}

void Interpreter::defaultSpacing() { modes_.spacing = 30; }
void Interpreter::lineSpacing() { modes_.spacing = head_[2]; }

void Interpreter::codeTable() {
  if (!isKnownCodeTable(head_[2])) return bad("character table not installed");
  modes_.style.codeTable = head_[2];
}

void Interpreter::emphasis() { modes_.style.emphasis = head_[2] & 1; }

void Interpreter::font() {
  const int j = oneOf(head_[2], {0, 1, 48, 49});
  if (j < 0) return bad("no such font");
  modes_.style.font = (j % 2) ? Font::B : Font::A;
}

void Interpreter::printMode() {
  const uint8_t n = head_[2];
  modes_.style.font = (n & 0x01) ? Font::B : Font::A;
  modes_.style.emphasis = n & 0x08;
  modes_.style.heightMul = (n & 0x10) ? 2 : 1;
  modes_.style.widthMul = (n & 0x20) ? 2 : 1;
  modes_.style.underline = (n & 0x80) ? 1 : 0;
}

void Interpreter::characterSize() {
  const int w = (head_[2] >> 4) + 1, h = (head_[2] & 15) + 1;
  if (w > 8 || h > 8) return bad("character size above 8");
  modes_.style.widthMul = static_cast<uint8_t>(w);
  modes_.style.heightMul = static_cast<uint8_t>(h);
}

void Interpreter::underline() {
  const int j = oneOf(head_[2], {0, 1, 2, 48, 49, 50});
  if (j < 0) return bad("no such underline");
  modes_.style.underline = static_cast<uint8_t>(j % 3);
}

void Interpreter::reverse() { modes_.style.reverse = head_[2] & 1; }
void Interpreter::upsideDown() { modes_.upsideDown = head_[2] & 1; }
void Interpreter::characterSpacing() { modes_.style.charSpacing = head_[2]; }

void Interpreter::tabStops() {
  keepData(32);
  finish_ = &Interpreter::finishTabStops;
}

void Interpreter::finishTabStops() {
  // Ascending columns; the first that is not ends the list.
  modes_.tabStops.clear();
  modes_.customTabs = true;
  for (unsigned char c : data_) {
    if (!modes_.tabStops.empty() && c <= modes_.tabStops.back()) break;
    modes_.tabStops.push_back(c);
  }
}

void Interpreter::leftMargin() { modes_.leftMargin = u16(head_ + 2); }
void Interpreter::areaWidth() { modes_.areaWidth = u16(head_ + 2); }

// ---- handlers: paper, cutter, drawer, buzzer ----------------------------------------------------------------

void Interpreter::feedLines() {
  if (lineOpen()) printLine();
  printEmptyLines(head_[2]);
}

void Interpreter::feedDots() {
  // The paper moves n dots from the line's top (a shorter move lets the next line overlap).
  if (lineOpen())
    printLine(head_[2]);
  else if (head_[2])
    emit(Feed{head_[2]});
}

void Interpreter::cutPaper() {
  const int j = oneOf(head_[2], {0, 1, 48, 49, 65, 66, 97, 98, 103, 104});
  if (j < 0) return bad("no such cut");
  if (headLen_ == 4 && head_[3]) {
    if (lineOpen()) printLine();
    emit(Feed{head_[3]});
  }
  cut(j % 2 == 0);
}

void Interpreter::partialCut() { cut(false); }

void Interpreter::signal(Note::Kind kind, std::string text) {
  // A pulse or beep is noted on the paper's transcript and reported on its own, so one that leaves no
  // paper (after the last cut) is still seen.
  if (!ready()) return emit(Note{});  // counted as discarded
  const bool pulse = kind == Note::Kind::Drawer;
  const auto& hook = pulse ? events_.pulse : events_.beep;
  if (hook) hook(text);
  if (events_.log) events_.log(pulse ? text : "beep " + text);
  note(kind, std::move(text));
}

void Interpreter::drawerPulse() {
  const int pin = oneOf(head_[2], {0, 1, 48, 49});
  if (pin < 0) return bad("no such drawer pin");
  signal(Note::Kind::Drawer, "drawer pulse pin " + std::to_string(pin % 2 ? 5 : 2) + ": on " +
                                 std::to_string(head_[3] * 2) + " ms, off " + std::to_string(head_[4] * 2) + " ms");
  if (ready()) state_.drawerOpen = true;  // the kick opens the drawer
}

void Interpreter::realtimeFunction() {
  if (head_[2] == 7 && head_[3] == 1) {
    // The automatic status block, once; the reader sends it on arrival when there is one.
    if (settings_.realtimeAnsweredByReader) return;
    const auto block = automaticStatusBlock(state_);
    return reply(block.data(), block.size());
  }
  if (head_[2] != 1) {
    diagnose(name() + " " + hexByte(head_[2]) + ": real-time function not modelled; ignored");
    return;
  }
  const int pin = oneOf(head_[3], {0, 1});
  if (pin < 0) return bad("no such drawer pin");
  signal(Note::Kind::Drawer,
         "drawer pulse pin " + std::to_string(pin ? 5 : 2) + ": on " + std::to_string(head_[4] * 100) + " ms");
  // The reader, when there is one, opened the drawer as the pulse arrived.
  if (ready() && !settings_.realtimeAnsweredByReader) state_.drawerOpen = true;
}

namespace {
std::string times(int n) { return std::to_string(n) + (n == 1 ? " time" : " times"); }
}  // namespace

void Interpreter::buzzer() {
  // ESC B n t: n beeps of t × 50 ms (n 0 is silent).
  const uint8_t n = head_[2], length = head_[3];
  if (n == 0) return;
  signal(Note::Kind::Beep, times(n) + ", " + std::to_string(length * 50) + " ms");
}

void Interpreter::beeper() {
  keepData(8);
  finish_ = &Interpreter::finishBeeper;
}

void Interpreter::finishBeeper() {
  // fn 48: pattern n, c times, t × 100 ms; fn 97: m times, t × 100 ms. A count of 0 is silent.
  const size_t want = !data_.empty() && param(0) == 48 ? 4 : 3;
  if (data_.empty() || (param(0) != 48 && param(0) != 97))
    return diagnose("ESC ( A: beeper function " + (data_.empty() ? std::string("missing") : hexByte(param(0))) +
                    " not modelled; ignored");
  if (data_.size() != want)
    return diagnose("ESC ( A " + hexByte(param(0)) + ": " + std::to_string(data_.size()) + " parameter bytes, " +
                    std::to_string(want) + " expected; ignored");
  const int count = param(want - 2), length = param(want - 1) * 100;
  if (count == 0) return;
  signal(Note::Kind::Beep, (want == 4 ? "pattern " + std::to_string(param(1)) + ", " : std::string()) + times(count) +
                               ", " + std::to_string(length) + " ms");
}

void Interpreter::selfTest() {
  if (selfTestDepth_ > 0) return;
  if (pageMode_) return diagnose("DC2 T: the self-test is not printed in page mode");
  ++selfTestDepth_;
  const Modes saved = modes_;
  const uint64_t start = commandStart_;
  if (lineOpen()) printLine();
  const std::string page = selfTestPage(settings_, state_);
  Framer inner;  // the page is read as its own stream, never mixed with the host's
  inner.feed(reinterpret_cast<const uint8_t*>(page.data()), page.size(), *this);
  modes_ = saved;
  commandStart_ = start;
  --selfTestDepth_;
  cut(false);
}

}  // namespace tavrosim
