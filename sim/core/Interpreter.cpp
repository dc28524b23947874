// SPDX-License-Identifier: MIT
#include "Interpreter.h"

#include <algorithm>
#include <cstdio>

#include "CodeTables.h"
#include "LinearCodes.h"
#include "Realtime.h"
#include "SelfTest.h"
#include "Symbologies.h"
#include "Transcript.h"

namespace tavrosim {
namespace {

std::string commandName(const uint8_t* h, size_t n) {
  std::string s = introducerName(h[0]);
  if (n > 1) {
    s += ' ';
    if (h[1] > 0x20 && h[1] < 0x7F)
      s += static_cast<char>(h[1]);
    else
      s += hexByte(h[1]);
  }
  return s;
}

constexpr int oneOf(uint8_t n, std::initializer_list<uint8_t> values) {
  int i = 0;
  for (uint8_t v : values) {
    if (v == n) return i;
    ++i;
  }
  return -1;
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// GS ( L functions whose parameters are followed by raster rows: the parameter bytes (m fn … up to
// the first colour's c) and where xL xH yL yH stand.
struct GraphicsLayout {
  uint8_t fn;
  size_t params;
  size_t size;  // offset of xL
};
constexpr GraphicsLayout kGraphicsImages[] = {
    {112, 10, 6},  // m fn a bx by c xL xH yL yH
    {67, 11, 6},   // m fn a kc1 kc2 b xL xH yL yH c
};
const GraphicsLayout* graphicsImage(uint8_t fn) {
  for (const auto& g : kGraphicsImages)
    if (g.fn == fn) return &g;
  return nullptr;
}
constexpr size_t kMaxGraphicsParams = 64;

}  // namespace

Interpreter::Interpreter(PrinterState& state, PrinterSettings settings, Events events)
    : state_(state), settings_(std::move(settings)), events_(std::move(events)) {
  receipt_.paperWidth = settings_.paperWidth;
  if (!settings_.nvGraphics) settings_.nvGraphics = std::make_shared<NvGraphics>();
}

Placement Interpreter::place() const {
  Placement p;
  p.justify = modes_.justify;
  p.left = std::min(modes_.leftMargin, settings_.paperWidth - 24);
  const int room = settings_.paperWidth - p.left;
  p.areaWidth = modes_.areaWidth > 0 ? std::min(modes_.areaWidth, room) : room;
  return p;
}

std::string Interpreter::name() const { return commandName(head_, 2); }

void Interpreter::resetModes() {
  modes_ = Modes{};
  line_ = TextLine{};
  lineStarted_ = false;
  cursor_ = 0;
  bandPending_ = false;
  buffer_.clear();
}

void Interpreter::diagnose(std::string text) {
  std::string msg = "at byte " + std::to_string(commandStart_) + ": " + text;
  ++diagnosticCount_;
  if (diagnostics_.size() < kMaxDiagnostics) diagnostics_.push_back(msg);
  if (events_.log) events_.log("diagnostic " + msg);
  note(Note::Kind::Diagnostic, std::move(msg));
}

void Interpreter::bad(const char* what) {
  diagnose(name() + " " + hexByte(headLen_ > 2 ? head_[2] : 0) + ": " + what + "; ignored");
}

void Interpreter::reply(const uint8_t* p, size_t n) {
  if (events_.reply) events_.reply(p, n);
}

void Interpreter::note(Note::Kind kind, std::string text) { emit(Note{kind, std::move(text)}); }

void Interpreter::emit(Element e) {
  if (!state_.ready()) {
    // A printer that is offline, open or out of paper prints nothing.
    if (discarded_++ == 0 && events_.log) events_.log("printer not ready (" + state_.describe() + "): nothing printed");
    return;
  }
  // Every item counts at least one dot towards the receipt's bound, so no stream of empty lines,
  // zero feeds or notes can grow one receipt without limit.
  int dots = 1;
  if (const auto* t = std::get_if<TextLine>(&e)) {
    dots = t->height;
  } else if (const auto* f = std::get_if<Feed>(&e)) {
    dots = f->dots;
  } else if (const auto* s = std::get_if<Symbol>(&e)) {
    dots = isLinear(s->type) ? s->barHeight : 200;
  } else if (const auto* r = std::get_if<Raster>(&e)) {
    dots = r->height * r->scaleY;
  } else if (const auto* l = std::get_if<Logo>(&e)) {
    const int h = settings_.logoHeights[static_cast<size_t>(l->number) & 255];
    dots = (h > 0 ? h : kUnknownLogoDots) * l->scaleY;
  } else if (std::holds_alternative<Note>(e)) {
    if (receiptNotes_ >= kMaxDiagnostics) {
      ++notesDropped_;
      return;
    }
    ++receiptNotes_;
  }
  receiptDots_ += std::max(dots, 1);
  bandJoinable_ = false;
  receipt_.elements.push_back(std::move(e));
  ++revision_;
  if (receiptDots_ > kMaxReceiptDots) {
    receipt_.elements.push_back(
        Note{Note::Kind::Diagnostic, "receipt longer than the roll limit: continued on the next"});
    finishReceipt(false);
  }
}

void Interpreter::finishReceipt(bool byCut) {
  if (notesDropped_)
    receipt_.elements.insert(receipt_.elements.end() - (byCut ? 1 : 0),
                             Note{Note::Kind::Diagnostic, std::to_string(notesDropped_) +
                                                              " further notes (diagnostics, pulses, beeps) not kept"});
  receiptNotes_ = notesDropped_ = 0;
  Receipt done = std::move(receipt_);
  done.cut = byCut;
  receipt_ = Receipt{};
  receipt_.paperWidth = settings_.paperWidth;
  receiptDots_ = 0;
  ++revision_;
  if (events_.receipt) events_.receipt(std::move(done));
}

void Interpreter::cut(bool full) {
  if (lineOpen()) printLine();
  if (!state_.ready()) {
    emit(Note{});  // counted as discarded
    return;
  }
  receipt_.elements.push_back(Note{Note::Kind::Cut, full ? "cut full" : "cut partial"});
  finishReceipt(true);
}

// ---- the byte stream ----------------------------------------------------------------------------------

void Interpreter::feed(const uint8_t* p, size_t n) {
  bytesSeen_ += n;
  framer_.feed(p, n, *this);
}

void Interpreter::text(const uint8_t* p, size_t n, uint64_t at) {
  commandStart_ = at;
  addText(p, n);
}

void Interpreter::control(uint8_t b, uint64_t at) {
  commandStart_ = at;
  if (const ControlEntry* c = findControl(b))
    (this->*c->handler)();
  else
    diagnose("control byte " + hexByte(b) + " ignored");
}

void Interpreter::lineFeed() { printLine(); }

void Interpreter::formFeed() {
  if (lineOpen()) printLine();  // standard mode: the line is printed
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
  const std::string spaces(static_cast<size_t>(next - col), ' ');
  addText(reinterpret_cast<const uint8_t*>(spaces.data()), spaces.size());
}

void Interpreter::command(const CommandEntry* entry, const uint8_t* head, size_t n, const Span& span, uint64_t at) {
  commandStart_ = at;
  std::copy_n(head, n, head_);
  headLen_ = n;
  entry_ = entry;
  plan_ = DataPlan{};
  data_.clear();
  declared_ = span.kind == Span::Kind::Counted ? span.data : 0;
  finish_ = nullptr;
  if (!entry) {
    diagnose("unknown command " + name() + " (" + hexByte(head[0]) + " " + hexByte(head[1]) + "), 2 bytes skipped");
    return;
  }
  (this->*entry->handler)();
}

void Interpreter::keepData(size_t limit) {
  plan_.use = DataUse::Keep;
  plan_.keepLimit = limit;
}

void Interpreter::keepRows(DataUse use, size_t rowBytes, size_t rowKeep) {
  plan_.use = use;
  plan_.rowBytes = std::max<size_t>(rowBytes, 1);
  plan_.rowKeep = rowKeep;
}

void Interpreter::data(const uint8_t* p, size_t n) {
  auto takeRows = [&](const uint8_t* q, size_t k) {
    // Only the part of each row that lands on the paper is kept; the rest is counted off.
    while (k > 0) {
      if (plan_.seen >= plan_.rowLimit) {
        plan_.seen += k;
        return;
      }
      const size_t col = static_cast<size_t>(plan_.seen % plan_.rowBytes);
      const size_t inRow = static_cast<size_t>(
          std::min<uint64_t>({static_cast<uint64_t>(k), plan_.rowBytes - col, plan_.rowLimit - plan_.seen}));
      if (col < plan_.rowKeep) rows_.append(reinterpret_cast<const char*>(q), std::min(inRow, plan_.rowKeep - col));
      plan_.seen += inRow;
      q += inRow;
      k -= inRow;
    }
  };
  switch (plan_.use) {
    case DataUse::None:
      return;
    case DataUse::Keep: {
      const size_t room = plan_.keepLimit > data_.size() ? plan_.keepLimit - data_.size() : 0;
      data_.append(reinterpret_cast<const char*>(p), std::min(n, room));
      return;
    }
    case DataUse::Raster:
    case DataUse::ColumnImage:
      takeRows(p, n);
      return;
    case DataUse::Graphics:
      while (n > 0 && !graphicsRows_) {
        // The parameters first: m fn, then as many as the function has.
        const size_t need = data_.size() < 2 ? 2 : paramNeed_;
        if (data_.size() >= need) {
          // Parameters beyond what is kept (a long function of no interest) are counted off.
          return;
        }
        const size_t k = std::min(n, need - data_.size());
        data_.append(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        if (data_.size() == 2) {
          const GraphicsLayout* g = graphicsImage(static_cast<uint8_t>(data_[1]));
          paramNeed_ = g ? g->params : static_cast<size_t>(std::min<uint64_t>(declared_, kMaxGraphicsParams));
        }
        if (data_.size() >= 2 && data_.size() == paramNeed_) graphicsHeader();
      }
      if (graphicsRows_) takeRows(p, n);
      return;
  }
}

void Interpreter::dataEnd(Framer::DataEnd how) {
  const auto finish = finish_;
  finish_ = nullptr;
  if (how == Framer::DataEnd::Broken) {
    diagnose(name() + ": data not terminated by NUL within " + std::to_string(data_.size()) +
             " bytes; command dropped");
  } else if (how == Framer::DataEnd::Complete && finish) {
    (this->*finish)();
  }
  plan_ = DataPlan{};
  data_.clear();
  rows_.clear();
  rows_.shrink_to_fit();
  graphicsRows_ = false;
}

// ---- text ----------------------------------------------------------------------------------------

void Interpreter::startLine() {
  line_.place = place();
  line_.upsideDown = modes_.upsideDown;
  lineStarted_ = true;
}

void Interpreter::setCursor(int x) {
  if (bandPending_) printLine();
  if (!lineStarted_) startLine();
  // A position beyond the line is ignored, as a printer does.
  if (x >= 0 && x < line_.place.areaWidth) cursor_ = x;
}

void Interpreter::addText(const uint8_t* p, size_t n) {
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
        last->x + static_cast<int>(last->bytes.size()) * advanceOf(last->style) != cursor_)
      line_.runs.push_back({modes_.style, {}, cursor_});
    line_.runs.back().bytes.append(reinterpret_cast<const char*>(p), k);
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
  line_ = TextLine{};
  lineStarted_ = false;
  cursor_ = 0;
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

void Interpreter::drawerPulse() {
  const int pin = oneOf(head_[2], {0, 1, 48, 49});
  if (pin < 0) return bad("no such drawer pin");
  note(Note::Kind::Drawer, "drawer pulse pin " + std::to_string(pin % 2 ? 5 : 2) + ": on " +
                               std::to_string(head_[3] * 2) + " ms, off " + std::to_string(head_[4] * 2) + " ms");
  if (state_.ready()) state_.drawerOpen = true;  // the kick opens the drawer
}

void Interpreter::realtimeFunction() {
  if (head_[2] != 1) {
    diagnose(name() + " " + hexByte(head_[2]) + ": real-time function not modelled; ignored");
    return;
  }
  const int pin = oneOf(head_[3], {0, 1});
  if (pin < 0) return bad("no such drawer pin");
  note(Note::Kind::Drawer,
       "drawer pulse pin " + std::to_string(pin ? 5 : 2) + ": on " + std::to_string(head_[4] * 100) + " ms");
  if (state_.ready()) state_.drawerOpen = true;
}

void Interpreter::buzzer() {
  // ESC B n t: n beeps of t × 50 ms (n 0 is silent).
  const uint8_t times = head_[2], length = head_[3];
  if (times == 0) return;
  note(Note::Kind::Beep,
       std::to_string(times) + (times == 1 ? " time, " : " times, ") + std::to_string(length * 50) + " ms");
}

void Interpreter::selfTest() {
  if (selfTestDepth_ > 0) return;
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

// ---- handlers: status ----------------------------------------------------------------------------------

void Interpreter::realtimeStatus() {
  const uint8_t n = head_[2];
  if (n < 1 || n > 4) return bad("no such real-time status");
  if (settings_.realtimeAnsweredByReader) return;
  const uint8_t r = state_.realTimeStatus(n);
  reply(&r, 1);
}

void Interpreter::automaticStatus() {
  // Without a reader to watch the state, the block goes out once, when enabled.
  if (settings_.realtimeAnsweredByReader || head_[2] == 0) return;
  const auto block = automaticStatusBlock(state_);
  reply(block.data(), block.size());
}

void Interpreter::transmitStatus() {
  if (oneOf(head_[2], {1, 2, 49, 50}) < 0) return bad("no such status");
  const uint8_t r = state_.transmitStatus(head_[2]);
  reply(&r, 1);
}

void Interpreter::paperSensor() {
  const uint8_t r = state_.paperSensorStatus();
  reply(&r, 1);
}

void Interpreter::printerId() {
  // Printer identification: single bytes for the classic requests, "_text\0" for the named ones.
  const uint8_t n = head_[2];
  static constexpr std::pair<uint8_t, const char*> kIds[] = {
      {65, "1.0"}, {66, "TavroPos"}, {67, "tavropos-sim"}, {68, "SIM0001"}};
  if (oneOf(n, {1, 2, 3, 49, 50, 51}) >= 0) {
    static constexpr uint8_t kBytes[] = {0x20, 0x02, 0x10};
    const uint8_t r = kBytes[(n - 1) % 48];
    return reply(&r, 1);
  }
  for (auto [k, text] : kIds) {
    if (k == n) {
      const std::string r = std::string("_") + text;
      reply(reinterpret_cast<const uint8_t*>(r.c_str()), r.size() + 1);
    }
  }
}

// ---- handlers: what is read and skipped ---------------------------------------------------------------

void Interpreter::notModelled() { diagnose(name() + ": not modelled; ignored"); }

void Interpreter::rotation() {
  if (head_[2] & 1) bad("90-degree rotation is not modelled");
}

void Interpreter::imageNotDrawn() {
  diagnose(name() + ": bit image of " + std::to_string(declared_) + " bytes not drawn");
}

void Interpreter::notSupported() {
  diagnose(name() + " " + static_cast<char>(head_[2]) + " not supported; " + std::to_string(declared_) +
           " bytes skipped");
}

// ---- images ----------------------------------------------------------------------------------------------

Raster Interpreter::imageFromRows(int width, int height, size_t rowBytes) const {
  Raster r;
  r.width = width;
  r.height = height;
  r.ink.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(rows_.data()) + static_cast<size_t>(y) * rowBytes;
    uint8_t* out = r.ink.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
  return r;
}

void Interpreter::raster() {
  const int mode = oneOf(head_[3], {0, 1, 2, 3, 48, 49, 50, 51});
  const size_t bytesPerRow = u16(head_ + 4), rows = u16(head_ + 6);
  const int scaleX = mode >= 0 && (mode % 4) & 1 ? 2 : 1;
  // Only the dots on the paper are kept.
  const size_t dots = std::min<size_t>(bytesPerRow * 8, static_cast<size_t>(place().areaWidth / scaleX));
  const size_t keep = (dots + 7) / 8;
  if (mode < 0 || declared_ == 0 || keep * rows > kMaxRasterBytes) return imageNotDrawn();
  keepRows(DataUse::Raster, bytesPerRow, keep);
  plan_.rowLimit = declared_;
  imageWidth_ = static_cast<int>(dots);
  finish_ = &Interpreter::finishRaster;
}

void Interpreter::finishRaster() {
  const int mode = oneOf(head_[3], {0, 1, 2, 3, 48, 49, 50, 51}) % 4;
  const int rows = u16(head_ + 6);
  if (lineOpen()) printLine();
  Raster r = imageFromRows(imageWidth_, rows, plan_.rowKeep);
  r.scaleX = (mode & 1) ? 2 : 1;
  r.scaleY = (mode & 2) ? 2 : 1;
  r.place = place();
  emit(std::move(r));
}

void Interpreter::columnImage() {
  // ESC * m nL nH: one band of 8 or 24 dots, one column after the other, top dot in bit 7.
  const uint8_t m = head_[2];
  const int columns = u16(head_ + 3);
  if (oneOf(m, {0, 1, 32, 33}) < 0 || columns == 0) return imageNotDrawn();
  const int bytesPerColumn = m >= 32 ? 3 : 1;
  const int stretch = (m == 0 || m == 32) ? 2 : 1;  // single density: each column two dots wide
  const int kept = std::min(columns, place().areaWidth / stretch);
  keepRows(DataUse::ColumnImage, declared_, static_cast<size_t>(kept) * bytesPerColumn);
  plan_.rowLimit = declared_;
  finish_ = &Interpreter::finishColumnImage;
}

void Interpreter::finishColumnImage() {
  const uint8_t m = head_[2];
  const int bytesPerColumn = m >= 32 ? 3 : 1;
  const int stretch = (m == 0 || m == 32) ? 2 : 1;
  const int columns = static_cast<int>(rows_.size()) / bytesPerColumn;
  if (lineOpen()) printLine();
  Raster& b = band_;
  b = Raster{};
  b.width = columns * stretch;
  b.height = bytesPerColumn * 8;
  b.ink.assign(static_cast<size_t>(b.width) * b.height, 0);
  for (int c = 0; c < columns; ++c)
    for (int k = 0; k < bytesPerColumn; ++k) {
      const uint8_t byte = static_cast<uint8_t>(rows_[static_cast<size_t>(c) * bytesPerColumn + k]);
      for (int bit = 0; bit < 8; ++bit)
        if (byte & (0x80 >> bit))
          for (int d = 0; d < stretch; ++d) b.ink[static_cast<size_t>(k * 8 + bit) * b.width + c * stretch + d] = 1;
    }
  b.place = place();
  bandPending_ = true;
}

void Interpreter::flushBand(int motion) {
  bandPending_ = false;
  Raster band = std::move(band_);
  band_ = Raster{};
  const int height = band.height;
  const int move = motion >= 0 ? motion : std::max(height, modes_.spacing);
  // Bands printed one under the other without a gap make one picture.
  Raster* last = bandJoinable_ && state_.ready() && !receipt_.elements.empty()
                     ? std::get_if<Raster>(&receipt_.elements.back())
                     : nullptr;
  if (last && last->width == band.width && last->place == band.place && last->scaleX == 1 && last->scaleY == 1) {
    last->ink.insert(last->ink.end(), band.ink.begin(), band.ink.end());
    last->height += height;
    receiptDots_ += height;
    ++revision_;
    if (receiptDots_ > kMaxReceiptDots) {
      emit(Feed{0});  // ends the receipt at the roll limit
      return;
    }
  } else {
    emit(std::move(band));
  }
  if (move > height) emit(Feed{move - height});
  bandJoinable_ = move == height;
}

// GS ( L / GS 8 L: m fn and the function's parameters, then (for the image functions) raster rows.
void Interpreter::graphics() {
  plan_.use = DataUse::Graphics;
  paramNeed_ = 2;
  graphicsRows_ = false;
  finish_ = &Interpreter::finishGraphics;
}

void Interpreter::graphicsHeader() {
  const GraphicsLayout* g = graphicsImage(static_cast<uint8_t>(data_[1]));
  if (!g) return;
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data());
  const size_t width = u16(p + g->size), height = u16(p + g->size + 2);
  const int scaleX = g->fn == 112 && p[3] == 2 ? 2 : 1;
  // NV images are kept at the paper's width (they may be printed with another margin later).
  const int room = g->fn == 112 ? place().areaWidth / scaleX : settings_.paperWidth;
  const size_t dots = std::min<size_t>(width, static_cast<size_t>(room));
  const size_t rowBytes = (width + 7) / 8, keep = (dots + 7) / 8;
  imageWidth_ = static_cast<int>(dots);
  imageHeight_ = static_cast<int>(height);
  if (keep * height > kMaxRasterBytes || width == 0 || height == 0) {
    imageWidth_ = 0;  // too big: its rows are counted off
    return;
  }
  keepRows(DataUse::Graphics, rowBytes, keep);
  plan_.rowLimit = rowBytes * height;  // the first colour's rows; further colours are not kept
  graphicsRows_ = true;
}

void Interpreter::finishGraphics() {
  const std::string gname = name() + " " + static_cast<char>(head_[2]);
  if (data_.size() < 2) {
    diagnose(gname + ": " + std::to_string(data_.size()) + " parameter bytes, at least 2 needed; skipped");
    return;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data());
  const uint8_t fn = p[1];
  const std::string fname = gname + " function " + std::to_string(fn);
  auto needs = [&](size_t n) {
    if (data_.size() >= n) return true;
    diagnose(fname + ": " + std::to_string(data_.size()) + " parameter bytes, " + std::to_string(n) +
             " expected; skipped");
    return false;
  };
  auto answer = [&](uint8_t id, size_t value) {
    // Header 37, the function's identifier, the number in decimal digits, NUL.
    std::string r = {'\x37', static_cast<char>(id)};
    r += std::to_string(value);
    reply(reinterpret_cast<const uint8_t*>(r.c_str()), r.size() + 1);
  };
  auto image = [&]() -> std::optional<Raster> {
    if (imageWidth_ == 0) {
      diagnose(fname + ": image of " + std::to_string(declared_) + " bytes not kept");
      return std::nullopt;
    }
    if (plan_.seen < plan_.rowLimit) {
      diagnose(fname + ": image data shorter than " + std::to_string(imageWidth_) + " x " +
               std::to_string(imageHeight_) + " dots; skipped");
      return std::nullopt;
    }
    return imageFromRows(imageWidth_, imageHeight_, plan_.rowKeep);
  };
  auto printImage = [&](Raster r, int sx, int sy) {
    if (lineOpen()) printLine();
    r.scaleX = sx;
    r.scaleY = sy;
    r.place = place();
    emit(std::move(r));
  };
  auto scale = [](uint8_t v) { return v == 2 || v == 50 ? 2 : 1; };
  NvGraphics& nv = *settings_.nvGraphics;

  switch (fn) {
    case 48:  // NV graphics capacity
      if (needs(2)) answer(0x30, NvGraphics::kCapacity);
      return;
    case 49:  // reference dot density: this head has one (203 dpi)
      return;
    case 50:  // print the print buffer's graphics
    {
      auto r = buffer_.takeGraphics();
      if (!r) return diagnose(fname + ": no graphics in the print buffer; nothing printed");
      const int sx = r->scaleX, sy = r->scaleY;
      return printImage(std::move(*r), sx, sy);
    }
    case 51:  // NV graphics capacity left
      if (needs(2)) answer(0x31, nv.remaining());
      return;
    case 52:  // download graphics capacity left: there is no download memory here
      if (needs(2)) answer(0x32, 0);
      return;
    case 65:  // delete all NV graphics ("CLR")
      if (needs(5) && data_.compare(2, 3, "CLR") == 0) nv.clear();
      return;
    case 66:  // delete one
      if (needs(4)) nv.erase(NvGraphics::key(p[2], p[3]));
      return;
    case 67: {  // define NV graphics
      if (!needs(11)) return;
      if (p[2] != 48) return diagnose(fname + ": only monochrome images are kept; skipped");
      auto r = image();
      if (!r) return;
      if (!nv.define(NvGraphics::key(p[3], p[4]), std::move(*r)))
        diagnose(fname + ": NV graphics memory full; not stored");
      return;
    }
    case 69: {  // print NV graphics
      if (!needs(6)) return;
      if (auto r = nv.find(NvGraphics::key(p[2], p[3]))) return printImage(std::move(*r), scale(p[4]), scale(p[5]));
      // Key codes of two digits reach the stored logos (FS p) by number.
      if (p[2] >= '0' && p[2] <= '9' && p[3] >= '0' && p[3] <= '9') {
        const int number = (p[2] - '0') * 10 + (p[3] - '0');
        if (settings_.storedLogos.test(static_cast<size_t>(number))) {
          if (lineOpen()) printLine();
          Logo l;
          l.number = number;
          l.scaleX = scale(p[4]);
          l.scaleY = scale(p[5]);
          l.place = place();
          return emit(l);
        }
      }
      return diagnose(fname + ": no NV graphics under key code " + hexByte(p[2]) + " " + hexByte(p[3]) +
                      "; nothing printed");
    }
    case 112: {  // store raster graphics in the print buffer
      if (!needs(10)) return;
      if (p[2] != 48 && p[2] != 52) return diagnose(fname + ": unknown tone " + std::to_string(p[2]) + "; skipped");
      if (p[5] != 49) return;  // colours 2-4: this head prints one colour
      auto r = image();
      if (!r) return;
      r->scaleX = scale(p[3]);
      r->scaleY = scale(p[4]);
      buffer_.storeGraphics(std::move(*r));
      return;
    }
    default:
      diagnose(fname + ": not modelled; ignored");
      return;
  }
}

void Interpreter::storedLogo() {
  const uint8_t n = head_[2];
  const int mode = oneOf(head_[3], {0, 1, 2, 3, 48, 49, 50, 51});
  if (mode < 0) return bad("no such logo size");
  if (!settings_.storedLogos.test(n))
    return diagnose("FS p: no image stored under number " + std::to_string(n) + "; nothing printed");
  if (lineOpen()) printLine();
  Logo l;
  l.number = n;
  l.scaleX = (mode % 4) & 1 ? 2 : 1;
  l.scaleY = (mode % 4) & 2 ? 2 : 1;
  l.place = place();
  emit(l);
}

// ---- symbols ----------------------------------------------------------------------------------------------

void Interpreter::barHeight() {
  if (head_[2] == 0) return bad("bar height 0");
  modes_.barHeight = head_[2];
}

void Interpreter::moduleWidth() {
  const uint8_t n = head_[2];
  if (n == 1)
    modes_.moduleWidth = 2;  // below the smallest module: the smallest is used
  else if (n >= 2 && n <= 6)
    modes_.moduleWidth = n;
  else
    bad("module width outside 2-6");
}

void Interpreter::hriPosition() {
  const int j = oneOf(head_[2], {0, 1, 2, 3, 48, 49, 50, 51});
  if (j < 0) return bad("no such HRI position");
  modes_.hri = static_cast<Hri>(j % 4);
}

void Interpreter::hriFont() {
  const int j = oneOf(head_[2], {0, 1, 48, 49});
  if (j < 0) return bad("no such HRI font");
  modes_.hriFont = j % 2 ? Font::B : Font::A;
}

void Interpreter::barcode() {
  keepData(255);
  finish_ = &Interpreter::finishBarcode;
}

void Interpreter::finishBarcode() {
  const uint8_t m = head_[2];
  auto type = linearSystem(m);
  if (!type) return diagnose("GS k: barcode system " + std::to_string(m) + " not supported; nothing printed");
  std::string why;
  auto prepared = prepareLinear(*type, data_, why);
  if (!prepared)
    return diagnose(std::string("GS k ") + symbologyName(*type) + " \"" + printable(data_) + "\": " + why +
                    "; nothing printed");
  if (lineOpen()) printLine();
  Symbol s;
  s.type = *type;
  s.data = std::move(prepared->data);
  s.content = std::move(prepared->content);
  s.moduleWidth = modes_.moduleWidth;
  s.barHeight = modes_.barHeight;
  s.hri = modes_.hri;
  s.hriFont = modes_.hriFont;
  s.place = place();
  emit(std::move(s));
}

void Interpreter::symbol() {
  if (declared_ > kMaxSymbolData + 3)
    return diagnose("GS ( k: " + std::to_string(declared_) + " bytes exceed the symbol storage; skipped");
  keepData(kMaxSymbolData + 3);
  finish_ = &Interpreter::finishSymbol;
}

void Interpreter::finishSymbol() {
  if (data_.size() < 2)
    return diagnose("GS ( k: " + std::to_string(data_.size()) + " parameter bytes, at least 2 needed; skipped");
  const uint8_t cn = data_[0], fn = data_[1];
  switch (cn) {
    case 0x31:
      return qrFunction(fn);
    case 0x30:
      return pdf417Function(fn);
    case 0x32:
      return maxiCodeFunction(fn);
    default:
      return diagnose("GS ( k: symbol " + hexByte(cn) + " not supported; skipped");
  }
}

namespace {
// The GS ( k parameter checks every symbol shares.
struct SymbolParams {
  const std::string& data;
  uint8_t cn, fn;
  std::function<void(std::string)> diagnose;
  uint8_t p(size_t i) const { return static_cast<uint8_t>(data[i]); }
  bool wrongLength(size_t want) const {
    if (data.size() == want) return false;
    diagnose("GS ( k " + hexByte(cn) + " " + hexByte(fn) + ": " + std::to_string(data.size()) + " parameter bytes, " +
             std::to_string(want) + " expected; skipped");
    return true;
  }
  void out(const char* what) const {
    diagnose("GS ( k " + hexByte(cn) + " " + hexByte(fn) + ": " + what + "; ignored");
  }
};
}  // namespace

void Interpreter::printStoredSymbol(Symbology type) {
  const uint8_t cn = static_cast<uint8_t>(data_[0]);
  const std::string* stored = buffer_.symbol(cn);
  if (lineOpen()) printLine();
  Symbol s;
  s.type = type;
  s.data = s.content = *stored;
  s.place = place();
  switch (type) {
    case Symbology::Qr:
    case Symbology::MicroQr:
      if (modes_.qrModel == 0x31) diagnose("GS ( k QR model 1 is drawn as model 2");
      s.moduleSize = modes_.qrSize;
      s.ecLevel = modes_.qrLevel;
      break;
    case Symbology::Pdf417:
      s.moduleSize = modes_.pdfModule;
      s.rowRatio = modes_.pdfRowHeight;
      s.columns = modes_.pdfColumns;
      s.ecLevel = modes_.pdfLevel;
      s.truncated = modes_.pdfTruncated;
      break;
    default:
      s.mode = modes_.maxiMode;
      break;
  }
  emit(std::move(s));
}

void Interpreter::qrFunction(uint8_t fn) {
  const SymbolParams k{data_, 0x31, fn, [this](std::string t) { diagnose(std::move(t)); }};
  switch (fn) {
    case 0x41:
      if (k.wrongLength(4)) return;
      if (oneOf(k.p(2), {0x31, 0x32, 0x33}) < 0) return k.out("no such QR model");
      modes_.qrModel = k.p(2);
      return;
    case 0x43:
      if (k.wrongLength(3)) return;
      if (k.p(2) < 1 || k.p(2) > 16) return k.out("module size outside 1-16");
      modes_.qrSize = k.p(2);
      return;
    case 0x45:
      if (k.wrongLength(3)) return;
      if (k.p(2) < 0x30 || k.p(2) > 0x33) return k.out("no such error-correction level");
      modes_.qrLevel = k.p(2) - 0x30;
      return;
    case 0x50:
      if (data_.size() < 3 || k.p(2) != 0x30) return k.out("store needs m = 30");
      buffer_.storeSymbol(0x31, data_.substr(3));
      return;
    case 0x51:
      if (k.wrongLength(3)) return;
      if (!buffer_.symbol(0x31)) return k.out("no QR data stored");
      return printStoredSymbol(modes_.qrModel == 0x33 ? Symbology::MicroQr : Symbology::Qr);
    case 0x52:
      if (k.wrongLength(3)) return;
      return k.out("symbol size report is not answered");
    default:
      return k.out("unknown QR function");
  }
}

void Interpreter::pdf417Function(uint8_t fn) {
  const SymbolParams k{data_, 0x30, fn, [this](std::string t) { diagnose(std::move(t)); }};
  switch (fn) {
    case 0x41:
      if (k.wrongLength(3)) return;
      if (k.p(2) > 30) return k.out("more than 30 columns");
      modes_.pdfColumns = k.p(2);
      return;
    case 0x42:
      if (k.wrongLength(3)) return;
      return;  // rows: the encoder chooses them
    case 0x43:
      if (k.wrongLength(3)) return;
      if (k.p(2) < 2 || k.p(2) > 8) return k.out("module width outside 2-8");
      modes_.pdfModule = k.p(2);
      return;
    case 0x44:
      if (k.wrongLength(3)) return;
      if (k.p(2) < 2 || k.p(2) > 8) return k.out("row height outside 2-8");
      modes_.pdfRowHeight = k.p(2);
      return;
    case 0x45:
      if (k.wrongLength(4)) return;
      if (k.p(2) == 0x30 && k.p(3) >= 0x30 && k.p(3) <= 0x38)
        modes_.pdfLevel = k.p(3) - 0x30;
      else if (k.p(2) == 0x31)
        modes_.pdfLevel = -1;
      else
        k.out("no such error-correction level");
      return;
    case 0x46: {
      if (k.wrongLength(3)) return;
      const int j = oneOf(k.p(2), {0, 1, 48, 49});
      if (j < 0) return k.out("no such option");
      modes_.pdfTruncated = j % 2;
      return;
    }
    case 0x50:
      if (data_.size() < 3 || k.p(2) != 0x30) return k.out("store needs m = 30");
      buffer_.storeSymbol(0x30, data_.substr(3));
      return;
    case 0x51:
      if (k.wrongLength(3)) return;
      if (!buffer_.symbol(0x30)) return k.out("no PDF417 data stored");
      return printStoredSymbol(Symbology::Pdf417);
    case 0x52:
      if (k.wrongLength(3)) return;
      return k.out("symbol size report is not answered");
    default:
      return k.out("unknown PDF417 function");
  }
}

void Interpreter::maxiCodeFunction(uint8_t fn) {
  const SymbolParams k{data_, 0x32, fn, [this](std::string t) { diagnose(std::move(t)); }};
  switch (fn) {
    case 0x41:
      if (k.wrongLength(3)) return;
      if (k.p(2) < 50 || k.p(2) > 54) return k.out("no such MaxiCode mode");
      modes_.maxiMode = k.p(2) - 48;
      return;
    case 0x50:
      if (data_.size() < 3 || k.p(2) != 0x30) return k.out("store needs m = 30");
      buffer_.storeSymbol(0x32, data_.substr(3));
      return;
    case 0x51:
      if (k.wrongLength(3)) return;
      if (!buffer_.symbol(0x32)) return k.out("no MaxiCode data stored");
      return printStoredSymbol(Symbology::MaxiCode);
    case 0x52:
      if (k.wrongLength(3)) return;
      return k.out("symbol size report is not answered");
    default:
      return k.out("unknown MaxiCode function");
  }
}

void Interpreter::twoDimensionalType() {
  const int j = oneOf(head_[2], {0, 1, 2, 48, 49, 50});
  if (j < 0) return bad("no such two-dimensional symbol");
  modes_.twoDType = static_cast<uint8_t>(j % 3);
}

void Interpreter::twoDimensionalSymbol() {
  if (declared_ > kMaxSymbolData)
    return diagnose("ESC Z: " + std::to_string(declared_) + " bytes exceed the symbol capacity; skipped");
  keepData(kMaxSymbolData);
  finish_ = &Interpreter::finishTwoDimensional;
}

void Interpreter::finishTwoDimensional() {
  const uint8_t m = head_[2], n = head_[3], k = head_[4];
  if (data_.empty()) return diagnose("ESC Z: no data; nothing printed");
  if (lineOpen()) printLine();
  Symbol s;
  s.data = s.content = data_;
  s.place = place();
  switch (modes_.twoDType) {
    case 0:  // PDF417: m columns, n level, k row height in module widths
      s.type = Symbology::Pdf417;
      s.columns = m <= 30 ? m : 0;
      s.ecLevel = n <= 8 ? n : -1;
      if (n > 8) diagnose("ESC Z PDF417 level " + std::to_string(n) + " outside 0-8; automatic");
      s.rowRatio = k >= 1 && k <= 6 ? k : 3;
      if (k < 1 || k > 6) diagnose("ESC Z PDF417 ratio " + std::to_string(k) + " outside 1-6; 3 used");
      s.moduleSize = 2;
      break;
    case 1: {  // DataMatrix: m rows, n columns, k module size
      s.type = Symbology::DataMatrix;
      s.rows = s.cols = 0;
      if (m != 0) {
        for (auto [r, c] : dataMatrixSizes()) {
          if (r == m && c == (n ? n : m)) {
            s.rows = r;
            s.cols = c;
          }
        }
      }
      s.moduleSize = k >= 1 && k <= 7 ? k : 3;
      if (k < 1 || k > 7) diagnose("ESC Z DataMatrix module size " + std::to_string(k) + " outside 1-7; 3 used");
      break;
    }
    default: {  // QR: m version, n level, k module size
      s.type = Symbology::Qr;
      s.version = m >= 1 && m <= 40 ? m : 0;
      int level = oneOf(n, {'L', 'M', 'Q', 'H'});
      if (level < 0) level = oneOf(n, {0, 1, 2, 3});
      if (level < 0) level = oneOf(n, {0x30, 0x31, 0x32, 0x33});
      if (level < 0) {
        diagnose("ESC Z QR level " + hexByte(n) + " unknown; L used");
        level = 0;
      }
      s.ecLevel = level;
      s.moduleSize = k >= 1 && k <= 8 ? k : 3;
      if (k < 1 || k > 8) diagnose("ESC Z QR module size " + std::to_string(k) + " outside 1-8; 3 used");
      break;
    }
  }
  emit(std::move(s));
}

// ---- end of a job ----------------------------------------------------------------------------------

void Interpreter::endOfJob() {
  commandStart_ = framer_.offset();
  const bool inside = framer_.inCommand();
  const uint8_t* h = framer_.head();
  const size_t hl = framer_.headLength();
  if (inside) {
    // Report first (the name comes from the head), then let the framer end any data.
    finish_ = nullptr;
    const std::string what = commandName(h, hl > 1 ? 2 : 1);
    framer_.endOfJob(*this);
    diagnose("job ended inside " + what + ": truncated command dropped");
  } else {
    framer_.endOfJob(*this);
  }
  if (lineOpen()) {
    printLine();
    diagnose("job ended with an unterminated line; printed");
  }
  if (!receipt_.empty()) finishReceipt(false);
  discarded_ = 0;
}

}  // namespace tavrosim
