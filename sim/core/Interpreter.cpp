#include "Interpreter.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "CodeTables.h"
#include "LinearCodes.h"

namespace tavrosim {
namespace {

constexpr uint8_t DLE = 0x10, DC2 = 0x12, ESC = 0x1B, FS = 0x1C, GS = 0x1D, EOT = 0x04, ENQ = 0x05, DC4 = 0x14;

// Commands of a fixed length: introducer, command byte, total length. Those whose length depends on
// their own bytes are decided in stepHead().
struct FixedCommand {
  uint8_t intro;
  uint8_t code;
  uint8_t length;
};
constexpr FixedCommand kFixed[] = {
    {ESC, '@', 2}, {ESC, 'a', 3}, {ESC, '2', 2}, {ESC, '3', 3}, {ESC, 't', 3}, {ESC, 'E', 3},  {ESC, 'G', 3},
    {ESC, 'M', 3}, {ESC, '!', 3}, {ESC, '-', 3}, {ESC, '{', 3}, {ESC, 'd', 3}, {ESC, 'J', 3},  {ESC, 'p', 5},
    {ESC, ' ', 3}, {ESC, 'R', 3}, {ESC, '=', 3}, {ESC, 'V', 3}, {ESC, '$', 4}, {ESC, '\\', 4}, {ESC, 'r', 3},
    {ESC, '%', 3}, {ESC, 'i', 2}, {ESC, 'm', 2}, {ESC, 'e', 3}, {ESC, 'U', 3}, {ESC, 'c', 4},  {ESC, '<', 2},
    {ESC, 'S', 2}, {ESC, 'T', 3}, {ESC, 'L', 2}, {ESC, '?', 3}, {GS, '!', 3},  {GS, 'B', 3},   {GS, 'h', 3},
    {GS, 'w', 3},  {GS, 'H', 3},  {GS, 'f', 3},  {GS, 'r', 3},  {GS, 'a', 3},  {GS, 'L', 4},   {GS, 'W', 4},
    {GS, 'P', 4},  {GS, 'Z', 3},  {GS, 'b', 3},  {GS, 'I', 3},  {GS, 'E', 3},  {GS, '^', 5},   {GS, ':', 2},
    {GS, '/', 3},  {GS, '$', 4},  {GS, '\\', 4}, {FS, 'p', 4},  {FS, '.', 2},  {FS, '&', 2},   {FS, 'C', 3},
    {FS, '!', 3},  {FS, '-', 3},  {FS, 'S', 4},  {FS, 'W', 3},  {DLE, EOT, 3}, {DLE, ENQ, 3},  {DC2, 'T', 2},
};

// Accepted and without effect on this paper model (they are about hardware the simulation has not).
constexpr std::array<std::pair<uint8_t, uint8_t>, 20> kNoEffect{{
    {ESC, 'R'}, {ESC, '='}, {ESC, 'r'}, {ESC, '%'}, {ESC, 'U'}, {ESC, 'c'}, {ESC, '<'},
    {ESC, 'L'}, {ESC, 'S'}, {ESC, 'T'}, {ESC, '?'}, {GS, 'P'},  {GS, 'b'},  {FS, '.'},
    {FS, '&'},  {FS, 'C'},  {FS, '!'},  {FS, '-'},  {FS, 'S'},  {FS, 'W'},
}};

std::string hex(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

std::string commandName(const uint8_t* h, size_t n) {
  static constexpr std::pair<uint8_t, const char*> kIntro[] = {
      {ESC, "ESC"}, {GS, "GS"}, {FS, "FS"}, {DLE, "DLE"}, {DC2, "DC2"}};
  std::string s;
  for (auto [b, name] : kIntro)
    if (h[0] == b) s = name;
  if (n > 1) {
    s += ' ';
    if (h[1] > 0x20 && h[1] < 0x7F)
      s += static_cast<char>(h[1]);
    else
      s += hex(h[1]);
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

// DataMatrix sizes (rows, columns), square and rectangular.
constexpr std::pair<int, int> kDataMatrixSizes[] = {
    {10, 10},   {12, 12},   {14, 14},   {16, 16},   {18, 18}, {20, 20}, {22, 22}, {24, 24}, {26, 26}, {32, 32},
    {36, 36},   {40, 40},   {44, 44},   {48, 48},   {52, 52}, {64, 64}, {72, 72}, {80, 80}, {88, 88}, {96, 96},
    {104, 104}, {120, 120}, {132, 132}, {144, 144}, {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36}, {16, 48},
};

}  // namespace

std::string printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
    } else if (b == '\\') {
      out += "\\\\";
    } else {
      out += "\\x" + hex(b);
    }
  }
  return out;
}

Interpreter::Interpreter(PrinterState& state, PrinterSettings settings, Events events)
    : state_(state), settings_(std::move(settings)), events_(std::move(events)) {
  receipt_.paperWidth = settings_.paperWidth;
}

int Interpreter::areaLeft() const { return std::min(modes_.leftMargin, settings_.paperWidth - 24); }

int Interpreter::areaWidth() const {
  int room = settings_.paperWidth - areaLeft();
  return modes_.areaWidth > 0 ? std::min(modes_.areaWidth, room) : room;
}

void Interpreter::resetModes() {
  modes_ = Modes{};
  line_ = TextLine{};
  bandPending_ = false;
  qrStore_.clear();
  pdfStore_.clear();
  qrStored_ = pdfStored_ = false;
}

void Interpreter::diagnose(std::string text) {
  std::string msg = "at byte " + std::to_string(commandStart_) + ": " + text;
  ++diagnosticCount_;
  if (diagnostics_.size() < kMaxDiagnostics) diagnostics_.push_back(msg);
  if (events_.log) events_.log("diagnostic " + msg);
  note(Note::Kind::Diagnostic, std::move(msg));
}

void Interpreter::note(Note::Kind kind, std::string text) { emit(Note{kind, std::move(text)}); }

void Interpreter::emit(Element e) {
  if (!state_.ready()) {
    // A printer that is offline, open or out of paper prints nothing.
    if (discarded_++ == 0 && events_.log) events_.log("printer not ready (" + state_.describe() + "): nothing printed");
    return;
  }
  if (const auto* t = std::get_if<TextLine>(&e))
    receiptDots_ += t->height;
  else if (const auto* f = std::get_if<Feed>(&e))
    receiptDots_ += f->dots;
  else if (const auto* s = std::get_if<Symbol>(&e))
    receiptDots_ += isLinear(s->type) ? s->barHeight : 200;
  else if (const auto* r = std::get_if<Raster>(&e))
    receiptDots_ += r->height * r->scaleY;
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

// ---- text ----------------------------------------------------------------------------------------

void Interpreter::startLine() {
  line_.justify = modes_.justify;
  line_.upsideDown = modes_.upsideDown;
  line_.left = areaLeft();
  line_.areaWidth = areaWidth();
}

void Interpreter::addText(const uint8_t* p, size_t n) {
  if (bandPending_) printLine();  // an image band and text do not share a line here
  const int adv = advanceOf(modes_.style);
  const int height = cellOf(modes_.style.font).height * modes_.style.heightMul;
  while (n > 0) {
    if (line_.runs.empty() && line_.width == 0) startLine();
    int room = line_.areaWidth - line_.width;
    size_t fits = room >= adv ? static_cast<size_t>(room / adv) : 0;
    if (fits == 0) {
      if (!line_.runs.empty()) {
        printLine();  // the line is full: the printer wraps
        continue;
      }
      fits = 1;  // a character wider than the whole area still prints, alone on its line
    }
    size_t k = std::min(n, fits);
    if (line_.runs.empty() || !(line_.runs.back().style == modes_.style)) line_.runs.push_back({modes_.style, {}});
    line_.runs.back().bytes.append(reinterpret_cast<const char*>(p), k);
    line_.width += static_cast<int>(k) * adv;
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
  if (line_.runs.empty()) startLine();
  line_.height = motion >= 0 ? motion : std::max(line_.cellHeight, modes_.spacing);
  TextLine done = std::move(line_);
  line_ = TextLine{};
  emit(std::move(done));
}

void Interpreter::printEmptyLines(int n) {
  for (int i = 0; i < n; ++i) printLine();
}

// ---- the byte loop ---------------------------------------------------------------------------------

void Interpreter::feed(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    switch (phase_) {
      case Phase::Text: {
        if (p[i] >= 0x20) {
          size_t j = i;
          while (j < n && p[j] >= 0x20) ++j;
          commandStart_ = offset_;
          addText(p + i, j - i);
          offset_ += j - i;
          i = j;
        } else {
          commandStart_ = offset_++;
          control(p[i++]);
        }
        break;
      }
      case Phase::Head: {
        head_[headLen_++] = p[i++];
        ++offset_;
        Step s = stepHead();
        if (s == Step::DoneRefeedLast) {
          --i;
          --offset_;
        }
        break;
      }
      case Phase::Data:
      case Phase::Skip: {
        size_t take = std::min(n - i, dataLeft_);
        if (phase_ == Phase::Data) data_.append(reinterpret_cast<const char*>(p + i), take);
        i += take;
        offset_ += take;
        dataLeft_ -= take;
        if (dataLeft_ == 0) finishData();
        break;
      }
      case Phase::UntilNul: {
        uint8_t b = p[i];
        if (b == 0) {
          ++i;
          ++offset_;
          finishData();
          break;
        }
        const bool tabs = use_ == DataUse::TabStops;
        const size_t cap = tabs ? 32 : kMaxBarcodeData;
        if ((!tabs && (b < 0x20 || b > 0x7E)) || data_.size() >= cap) {
          // Malformed: the data did not end where it must. Drop the command and read this byte afresh.
          diagnose(commandName(head_, 2) + ": data not terminated by NUL within " + std::to_string(data_.size()) +
                   " bytes; command dropped");
          phase_ = Phase::Text;
          data_.clear();
          break;
        }
        data_ += static_cast<char>(b);
        ++i;
        ++offset_;
        break;
      }
    }
  }
}

void Interpreter::control(uint8_t b) {
  switch (b) {
    case 0x0A:
      printLine();
      break;
    case 0x0D:
    case 0x00:
    case 0x18:  // CAN: page mode only
      break;
    case 0x0C:  // FF in standard mode: print the line
      if (lineOpen()) printLine();
      break;
    case 0x09: {  // HT: next tab stop, every 8 columns
      const int adv = advanceOf(modes_.style);
      const int col = line_.width / std::max(adv, 1);
      static const uint8_t kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
      addText(kSpaces, static_cast<size_t>(8 - col % 8));
      break;
    }
    case ESC:
    case GS:
    case FS:
    case DLE:
    case DC2:
      head_[0] = b;
      headLen_ = 1;
      phase_ = Phase::Head;
      break;
    default:
      diagnose("control byte " + hex(b) + " ignored");
      break;
  }
}

Interpreter::Step Interpreter::stepHead() {
  const uint8_t intro = head_[0];
  if (headLen_ < 2) return Step::Need;
  const uint8_t code = head_[1];
  auto need = [&](size_t length) { return headLen_ < length; };

  // Commands whose length depends on their own bytes.
  if (intro == ESC && code == 'v') {
    if (need(3)) return Step::Need;
    // The parameter byte is optional: 00 or 01 is taken as it, anything else starts the next command.
    bool hasParam = head_[2] <= 1;
    if (!hasParam) headLen_ = 2;
    Step s = execute();
    return hasParam ? s : Step::DoneRefeedLast;
  }
  if (intro == GS && code == 'V') {
    if (need(3)) return Step::Need;
    if (oneOf(head_[2], {65, 66, 97, 98, 103, 104}) >= 0 && need(4)) return Step::Need;
    return execute();
  }
  if (intro == GS && code == 'k') {
    if (need(3)) return Step::Need;
    const uint8_t m = head_[2];
    if (m >= 65) {
      if (need(4)) return Step::Need;
      data_.clear();
      use_ = DataUse::BarcodeB;
      dataLeft_ = head_[3];
      phase_ = dataLeft_ ? Phase::Data : Phase::Text;
      if (!dataLeft_) finishData();
    } else {
      data_.clear();
      use_ = DataUse::BarcodeA;
      phase_ = Phase::UntilNul;
    }
    return Step::Done;
  }
  if ((intro == GS || intro == FS) && code == '(') {
    if (need(5)) return Step::Need;
    const size_t len = head_[3] + 256u * head_[4];
    data_.clear();
    const bool keep = intro == GS && head_[2] == 'k' && len <= kMaxSymbolData + 3;
    if (intro == GS && head_[2] == 'k' && !keep)
      diagnose("GS ( k: " + std::to_string(len) + " bytes exceed the symbol storage; skipped");
    else if (!keep)
      diagnose(commandName(head_, 2) + " " + static_cast<char>(head_[2]) + " not supported; " + std::to_string(len) +
               " bytes skipped");
    use_ = keep ? DataUse::GsParenK : DataUse::None;
    dataLeft_ = len;
    phase_ = keep ? Phase::Data : Phase::Skip;
    if (len == 0) finishData();
    return Step::Done;
  }
  if (intro == ESC && code == 'Z') {
    if (need(7)) return Step::Need;
    const size_t len = head_[5] + 256u * head_[6];
    data_.clear();
    const bool keep = len <= kMaxSymbolData;
    if (!keep) diagnose("ESC Z: " + std::to_string(len) + " bytes exceed the symbol capacity; skipped");
    use_ = keep ? DataUse::EscZ : DataUse::None;
    dataLeft_ = len;
    phase_ = keep ? Phase::Data : Phase::Skip;
    if (len == 0) finishData();
    return Step::Done;
  }
  // Bit images: their length is known, their dots are not drawn.
  size_t imageBytes = 0;
  bool image = false;
  if (intro == ESC && code == '*') {
    if (need(5)) return Step::Need;
    const size_t dots = head_[3] + 256u * head_[4];
    imageBytes = (head_[2] == 32 || head_[2] == 33) ? 3 * dots : dots;
    if (oneOf(head_[2], {0, 1, 32, 33}) >= 0 && imageBytes > 0) {
      data_.clear();
      use_ = DataUse::ColumnImage;
      dataLeft_ = imageBytes;
      phase_ = Phase::Data;
      return Step::Done;
    }
    image = true;
  } else if (intro == GS && code == 'v') {
    if (need(8)) return Step::Need;
    imageBytes = (head_[4] + 256u * head_[5]) * static_cast<size_t>(head_[6] + 256u * head_[7]);
    const bool drawn = head_[2] == '0' && oneOf(head_[3], {0, 1, 2, 3, 48, 49, 50, 51}) >= 0;
    if (drawn && imageBytes > 0 && imageBytes <= kMaxRasterBytes) {
      data_.clear();
      use_ = DataUse::Raster;
      dataLeft_ = imageBytes;
      phase_ = Phase::Data;
      return Step::Done;
    }
    image = true;
  } else if (intro == GS && code == '*') {
    if (need(4)) return Step::Need;
    imageBytes = static_cast<size_t>(head_[2]) * head_[3] * 8;
    image = true;
  } else if (intro == GS && code == '8') {
    if (need(7)) return Step::Need;
    imageBytes = head_[3] + (size_t{head_[4]} << 8) + (size_t{head_[5]} << 16) + (size_t{head_[6]} << 24);
    image = true;
  }
  if (image) {
    diagnose(commandName(head_, 2) + ": bit image of " + std::to_string(imageBytes) + " bytes not drawn");
    use_ = DataUse::None;
    dataLeft_ = imageBytes;
    phase_ = imageBytes ? Phase::Skip : Phase::Text;
    return Step::Done;
  }
  if (intro == ESC && code == 'D') {
    data_.clear();
    use_ = DataUse::TabStops;
    phase_ = Phase::UntilNul;
    return Step::Done;
  }
  if (intro == DLE && code == DC4) {
    if (need(3)) return Step::Need;
    if (need(head_[2] == 8 ? 10 : 5)) return Step::Need;
    return execute();
  }

  for (const auto& c : kFixed) {
    if (c.intro == intro && c.code == code) {
      if (need(c.length)) return Step::Need;
      return execute();
    }
  }
  // Unknown: skip the introducer and the command byte; what follows is read as usual.
  diagnose("unknown command " + commandName(head_, 2) + " (" + hex(intro) + " " + hex(code) + "), 2 bytes skipped");
  phase_ = Phase::Text;
  return Step::Done;
}

Interpreter::Step Interpreter::execute() {
  phase_ = Phase::Text;
  const uint8_t intro = head_[0], code = head_[1];
  const uint8_t n = headLen_ > 2 ? head_[2] : 0;
  const std::string name = commandName(head_, 2);
  auto bad = [&](const char* what) { diagnose(name + " " + hex(n) + ": " + what + "; ignored"); };

  for (auto [i, c] : kNoEffect)
    if (i == intro && c == code) return Step::Done;

  if (intro == ESC) {
    switch (code) {
      case '@':
        resetModes();
        break;
      case 'a': {
        int j = oneOf(n, {0, 1, 2, 48, 49, 50});
        if (j < 0) {
          bad("no such justification");
          break;
        }
        modes_.justify = static_cast<Justify>(j % 3);
        break;
      }
      case '2':
        modes_.spacing = 30;
        break;
      case '3':
        modes_.spacing = n;
        break;
      case 't':
        if (!isKnownCodeTable(n)) {
          bad("character table not installed");
          break;
        }
        modes_.style.codeTable = n;
        break;
      case 'E':
      case 'G':
        modes_.style.emphasis = n & 1;
        break;
      case 'M': {
        int j = oneOf(n, {0, 1, 48, 49});
        if (j < 0) {
          bad("no such font");
          break;
        }
        modes_.style.font = (j % 2) ? Font::B : Font::A;
        break;
      }
      case '!':
        modes_.style.font = (n & 0x01) ? Font::B : Font::A;
        modes_.style.emphasis = n & 0x08;
        modes_.style.heightMul = (n & 0x10) ? 2 : 1;
        modes_.style.widthMul = (n & 0x20) ? 2 : 1;
        modes_.style.underline = (n & 0x80) ? 1 : 0;
        break;
      case '-': {
        int j = oneOf(n, {0, 1, 2, 48, 49, 50});
        if (j < 0) {
          bad("no such underline");
          break;
        }
        modes_.style.underline = static_cast<uint8_t>(j % 3);
        break;
      }
      case '{':
        modes_.upsideDown = n & 1;
        break;
      case 'd':
        if (lineOpen()) printLine();
        printEmptyLines(n);
        break;
      case 'J':
        // The paper moves n dots from the line's top (a shorter move lets the next line overlap).
        if (lineOpen())
          printLine(n);
        else if (n)
          emit(Feed{n});
        break;
      case 'p': {
        int pin = oneOf(n, {0, 1, 48, 49});
        if (pin < 0) {
          bad("no such drawer pin");
          break;
        }
        note(Note::Kind::Drawer, "drawer pulse pin " + std::to_string(pin % 2 ? 5 : 2) + ": on " +
                                     std::to_string(head_[3] * 2) + " ms, off " + std::to_string(head_[4] * 2) + " ms");
        if (state_.ready()) state_.drawerOpen = true;  // the kick opens the drawer
        break;
      }
      case ' ':
        modes_.style.charSpacing = n;
        break;
      case 'i':
      case 'm':
        cut(false);
        break;
      case 'v':
        if (events_.reply) {
          uint8_t r = state_.paperSensorStatus();
          events_.reply(&r, 1);
        }
        break;
      case 'V':
        if (n & 1) bad("90-degree rotation is not modelled");
        break;
      case '$':
      case '\\':
      case 'e':
        diagnose(name + ": horizontal/vertical positioning is not modelled; ignored");
        break;
      default:
        break;
    }
    return Step::Done;
  }

  if (intro == GS) {
    switch (code) {
      case '!': {
        const int w = (n >> 4) + 1, h = (n & 15) + 1;
        if (w > 8 || h > 8) {
          bad("character size above 8");
          break;
        }
        modes_.style.widthMul = static_cast<uint8_t>(w);
        modes_.style.heightMul = static_cast<uint8_t>(h);
        break;
      }
      case 'B':
        modes_.style.reverse = n & 1;
        break;
      case 'h':
        if (n == 0) {
          bad("bar height 0");
          break;
        }
        modes_.barHeight = n;
        break;
      case 'w':
        if (n == 1) {
          modes_.moduleWidth = 2;  // below the smallest module: the smallest is used
        } else if (n >= 2 && n <= 6) {
          modes_.moduleWidth = n;
        } else {
          bad("module width outside 2-6");
        }
        break;
      case 'H': {
        int j = oneOf(n, {0, 1, 2, 3, 48, 49, 50, 51});
        if (j < 0) {
          bad("no such HRI position");
          break;
        }
        modes_.hri = static_cast<Hri>(j % 4);
        break;
      }
      case 'f': {
        int j = oneOf(n, {0, 1, 48, 49});
        if (j < 0) {
          bad("no such HRI font");
          break;
        }
        modes_.hriFont = j % 2 ? Font::B : Font::A;
        break;
      }
      case 'r': {
        if (oneOf(n, {1, 2, 49, 50}) < 0) {
          bad("no such status");
          break;
        }
        if (events_.reply) {
          uint8_t r = state_.transmitStatus(n);
          events_.reply(&r, 1);
        }
        break;
      }
      case 'I': {
        if (!events_.reply) break;
        // Printer identification: single bytes for the classic requests, "_text\0" for the named ones.
        static constexpr std::pair<uint8_t, const char*> kIds[] = {
            {65, "1.0"}, {66, "TavroPos"}, {67, "tavropos-sim"}, {68, "SIM0001"}};
        if (oneOf(n, {1, 2, 3, 49, 50, 51}) >= 0) {
          static constexpr uint8_t kBytes[] = {0x20, 0x02, 0x10};
          uint8_t r = kBytes[(n - 1) % 48];
          events_.reply(&r, 1);
          break;
        }
        for (auto [k, text] : kIds) {
          if (k == n) {
            std::string r = std::string("_") + text;
            events_.reply(reinterpret_cast<const uint8_t*>(r.c_str()), r.size() + 1);
          }
        }
        break;
      }
      case 'L':
        modes_.leftMargin = head_[2] + 256 * head_[3];
        break;
      case 'W':
        modes_.areaWidth = head_[2] + 256 * head_[3];
        break;
      case 'Z': {
        int j = oneOf(n, {0, 1, 2, 48, 49, 50});
        if (j < 0) {
          bad("no such two-dimensional symbol");
          break;
        }
        modes_.twoDType = static_cast<uint8_t>(j % 3);
        break;
      }
      case 'V': {
        int j = oneOf(n, {0, 1, 48, 49, 65, 66, 97, 98, 103, 104});
        if (j < 0) {
          bad("no such cut");
          break;
        }
        if (headLen_ == 4 && head_[3]) {
          if (lineOpen()) printLine();
          emit(Feed{head_[3]});
        }
        cut(j % 2 == 0);
        break;
      }
      case 'a':
        break;  // automatic status back is not sent; the host asks instead
      case 'E':
        modes_.style.emphasis = n & 1;
        break;
      default:
        diagnose(name + ": not modelled; ignored");
        break;
    }
    return Step::Done;
  }

  if (intro == FS && code == 'p') {
    const uint8_t m = head_[3];
    int mode = oneOf(m, {0, 1, 2, 3, 48, 49, 50, 51});
    if (mode < 0) {
      bad("no such logo size");
    } else if (!settings_.storedLogos.test(n)) {
      diagnose("FS p: no image stored under number " + std::to_string(n) + "; nothing printed");
    } else {
      if (lineOpen()) printLine();
      Logo l;
      l.number = n;
      l.scaleX = (mode % 4) & 1 ? 2 : 1;
      l.scaleY = (mode % 4) & 2 ? 2 : 1;
      l.justify = modes_.justify;
      l.left = areaLeft();
      l.areaWidth = areaWidth();
      emit(l);
    }
    return Step::Done;
  }

  if (intro == DLE) {
    if (code == EOT) {
      if (n < 1 || n > 4) {
        bad("no such real-time status");
      } else if (events_.reply && !settings_.realtimeAnsweredByReader) {
        uint8_t r = state_.realTimeStatus(n);
        events_.reply(&r, 1);
      }
    } else if (code == DC4 && n == 1) {
      int pin = oneOf(head_[3], {0, 1});
      if (pin < 0) {
        bad("no such drawer pin");
      } else {
        note(Note::Kind::Drawer,
             "drawer pulse pin " + std::to_string(pin ? 5 : 2) + ": on " + std::to_string(head_[4] * 100) + " ms");
        if (state_.ready()) state_.drawerOpen = true;
      }
    } else if (code == DC4) {
      diagnose(name + " " + hex(n) + ": real-time function not modelled; ignored");
    }
    return Step::Done;
  }

  if (intro == DC2 && code == 'T') selfTest();
  return Step::Done;
}

// ---- data of the commands that carry it ---------------------------------------------------------------

void Interpreter::finishData() {
  phase_ = Phase::Text;
  const DataUse use = use_;
  use_ = DataUse::None;
  switch (use) {
    case DataUse::GsParenK:
      executeGsParenK();
      break;
    case DataUse::EscZ:
      escZ();
      break;
    case DataUse::BarcodeA:
    case DataUse::BarcodeB:
      finishBarcode(head_[2]);
      break;
    case DataUse::Raster:
      raster();
      break;
    case DataUse::ColumnImage:
      columnImage();
      break;
    case DataUse::TabStops:
    case DataUse::None:
      break;
  }
  data_.clear();
}

void Interpreter::placeSymbol(Symbol& s) const {
  s.justify = modes_.justify;
  s.left = areaLeft();
  s.areaWidth = areaWidth();
}

void Interpreter::finishBarcode(uint8_t m) {
  auto type = linearSystem(m);
  if (!type) {
    diagnose("GS k: barcode system " + std::to_string(m) + " not supported; nothing printed");
    return;
  }
  std::string why;
  auto prepared = prepareLinear(*type, data_, why);
  if (!prepared) {
    diagnose(std::string("GS k ") + symbologyName(*type) + " \"" + printable(data_) + "\": " + why +
             "; nothing printed");
    return;
  }
  if (lineOpen()) printLine();
  Symbol s;
  s.type = *type;
  s.data = std::move(prepared->data);
  s.content = std::move(prepared->content);
  s.moduleWidth = modes_.moduleWidth;
  s.barHeight = modes_.barHeight;
  s.hri = modes_.hri;
  s.hriFont = modes_.hriFont;
  placeSymbol(s);
  emit(std::move(s));
}

void Interpreter::executeGsParenK() {
  if (data_.size() < 2) {
    diagnose("GS ( k: " + std::to_string(data_.size()) + " parameter bytes, at least 2 needed; skipped");
    return;
  }
  const uint8_t cn = data_[0], fn = data_[1];
  const size_t len = data_.size();
  auto p = [&](size_t i) { return static_cast<uint8_t>(data_[i]); };
  auto wrongLength = [&](size_t want) {
    if (len == want) return false;
    diagnose("GS ( k " + hex(cn) + " " + hex(fn) + ": " + std::to_string(len) + " parameter bytes, " +
             std::to_string(want) + " expected; skipped");
    return true;
  };
  auto out = [&](const char* what) { diagnose("GS ( k " + hex(cn) + " " + hex(fn) + ": " + what + "; ignored"); };

  if (cn == 0x31) {  // QR code
    switch (fn) {
      case 0x41:
        if (wrongLength(4)) return;
        if (oneOf(p(2), {0x31, 0x32, 0x33}) < 0) return out("no such QR model");
        modes_.qrModel = p(2);
        return;
      case 0x43:
        if (wrongLength(3)) return;
        if (p(2) < 1 || p(2) > 16) return out("module size outside 1-16");
        modes_.qrSize = p(2);
        return;
      case 0x45:
        if (wrongLength(3)) return;
        if (p(2) < 0x30 || p(2) > 0x33) return out("no such error-correction level");
        modes_.qrLevel = p(2) - 0x30;
        return;
      case 0x50:
        if (len < 3 || p(2) != 0x30) return out("store needs m = 30");
        qrStore_.assign(data_, 3);
        qrStored_ = true;
        return;
      case 0x51: {
        if (wrongLength(3)) return;
        if (!qrStored_ || qrStore_.empty()) return out("no QR data stored");
        if (lineOpen()) printLine();
        Symbol s;
        s.type = modes_.qrModel == 0x33 ? Symbology::MicroQr : Symbology::Qr;
        if (modes_.qrModel == 0x31) diagnose("GS ( k QR model 1 is drawn as model 2");
        s.data = qrStore_;
        s.content = qrStore_;
        s.moduleSize = modes_.qrSize;
        s.ecLevel = modes_.qrLevel;
        placeSymbol(s);
        emit(std::move(s));
        return;
      }
      case 0x52:
        if (wrongLength(3)) return;
        return out("symbol size report is not answered");
      default:
        return out("unknown QR function");
    }
  }
  if (cn == 0x30) {  // PDF417
    switch (fn) {
      case 0x41:
        if (wrongLength(3)) return;
        if (p(2) > 30) return out("more than 30 columns");
        modes_.pdfColumns = p(2);
        return;
      case 0x42:
        if (wrongLength(3)) return;
        return;  // rows: the encoder chooses them
      case 0x43:
        if (wrongLength(3)) return;
        if (p(2) < 2 || p(2) > 8) return out("module width outside 2-8");
        modes_.pdfModule = p(2);
        return;
      case 0x44:
        if (wrongLength(3)) return;
        if (p(2) < 2 || p(2) > 8) return out("row height outside 2-8");
        modes_.pdfRowHeight = p(2);
        return;
      case 0x45:
        if (wrongLength(4)) return;
        if (p(2) == 0x30 && p(3) >= 0x30 && p(3) <= 0x38)
          modes_.pdfLevel = p(3) - 0x30;
        else if (p(2) == 0x31)
          modes_.pdfLevel = -1;
        else
          out("no such error-correction level");
        return;
      case 0x46:
        if (wrongLength(3)) return;
        return;  // standard or truncated: standard is always drawn
      case 0x50:
        if (len < 3 || p(2) != 0x30) return out("store needs m = 30");
        pdfStore_.assign(data_, 3);
        pdfStored_ = true;
        return;
      case 0x51: {
        if (wrongLength(3)) return;
        if (!pdfStored_ || pdfStore_.empty()) return out("no PDF417 data stored");
        if (lineOpen()) printLine();
        Symbol s;
        s.type = Symbology::Pdf417;
        s.data = s.content = pdfStore_;
        s.moduleSize = modes_.pdfModule;
        s.rowRatio = modes_.pdfRowHeight;
        s.columns = modes_.pdfColumns;
        s.ecLevel = modes_.pdfLevel;
        placeSymbol(s);
        emit(std::move(s));
        return;
      }
      case 0x52:
        if (wrongLength(3)) return;
        return out("symbol size report is not answered");
      default:
        return out("unknown PDF417 function");
    }
  }
  diagnose("GS ( k: symbol " + hex(cn) + " not supported; skipped");
}

void Interpreter::escZ() {
  const uint8_t m = head_[2], n = head_[3], k = head_[4];
  if (data_.empty()) {
    diagnose("ESC Z: no data; nothing printed");
    return;
  }
  if (lineOpen()) printLine();
  Symbol s;
  s.data = s.content = data_;
  placeSymbol(s);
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
        for (auto [r, c] : kDataMatrixSizes) {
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
        diagnose("ESC Z QR level " + hex(n) + " unknown; L used");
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

void Interpreter::columnImage() {
  // ESC * m nL nH: one band of 8 or 24 dots, one column after the other, top dot in bit 7.
  const uint8_t m = head_[2];
  const int columns = head_[3] + 256 * head_[4];
  const int bytesPerColumn = m >= 32 ? 3 : 1;
  const int stretch = (m == 0 || m == 32) ? 2 : 1;  // single density: each column two dots wide
  if (lineOpen()) printLine();
  Raster& b = band_;
  b = Raster{};
  b.width = columns * stretch;
  b.height = bytesPerColumn * 8;
  b.ink.assign(static_cast<size_t>(b.width) * b.height, 0);
  for (int c = 0; c < columns; ++c)
    for (int k = 0; k < bytesPerColumn; ++k) {
      const uint8_t byte = static_cast<uint8_t>(data_[static_cast<size_t>(c) * bytesPerColumn + k]);
      for (int bit = 0; bit < 8; ++bit)
        if (byte & (0x80 >> bit))
          for (int d = 0; d < stretch; ++d) b.ink[static_cast<size_t>(k * 8 + bit) * b.width + c * stretch + d] = 1;
    }
  b.justify = modes_.justify;
  b.left = areaLeft();
  b.areaWidth = areaWidth();
  bandPending_ = true;
}

void Interpreter::flushBand(int motion) {
  bandPending_ = false;
  Raster band = std::move(band_);
  const int height = band.height;
  const int move = motion >= 0 ? motion : std::max(height, modes_.spacing);
  // Bands printed one under the other without a gap make one picture.
  Raster* last = bandJoinable_ && state_.ready() && !receipt_.elements.empty()
                     ? std::get_if<Raster>(&receipt_.elements.back())
                     : nullptr;
  if (last && last->width == band.width && last->justify == band.justify && last->left == band.left &&
      last->scaleX == 1 && last->scaleY == 1) {
    last->ink.insert(last->ink.end(), band.ink.begin(), band.ink.end());
    last->height += height;
    receiptDots_ += height;
    ++revision_;
  } else {
    emit(std::move(band));
  }
  if (move > height) emit(Feed{move - height});
  bandJoinable_ = move == height;
}

void Interpreter::raster() {
  const int bytesPerRow = head_[4] + 256 * head_[5];
  const int rows = head_[6] + 256 * head_[7];
  const int mode = head_[3] % 48;
  if (lineOpen()) printLine();
  Raster r;
  r.width = bytesPerRow * 8;
  r.height = rows;
  r.ink.resize(static_cast<size_t>(r.width) * rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < r.width; ++x)
      r.ink[static_cast<size_t>(y) * r.width + x] =
          (static_cast<uint8_t>(data_[static_cast<size_t>(y) * bytesPerRow + x / 8]) >> (7 - x % 8)) & 1;
  r.scaleX = (mode & 1) ? 2 : 1;
  r.scaleY = (mode & 2) ? 2 : 1;
  r.justify = modes_.justify;
  r.left = areaLeft();
  r.areaWidth = areaWidth();
  emit(std::move(r));
}

// ---- end of a job and the self-test page ------------------------------------------------------------------

void Interpreter::endOfJob() {
  commandStart_ = offset_;
  if (phase_ != Phase::Text) {
    diagnose("job ended inside " + commandName(head_, headLen_ > 1 ? 2 : 1) + ": truncated command dropped");
    phase_ = Phase::Text;
    use_ = DataUse::None;
    data_.clear();
  }
  if (lineOpen()) {
    printLine();
    diagnose("job ended with an unterminated line; printed");
  }
  if (!receipt_.empty()) finishReceipt(false);
  discarded_ = 0;
}

void Interpreter::selfTest() {
  if (selfTestDepth_ > 0) return;
  ++selfTestDepth_;
  const Modes saved = modes_;
  const uint64_t offset = offset_;
  if (lineOpen()) printLine();
  std::string page;
  auto line = [&](const std::string& s) { page += s + "\n"; };
  const int w = settings_.paperWidth;
  page += "\x1b@\x1b\x61\x01\x1b!\x38";
  line("TavroPos");
  page += std::string("\x1b!\0", 3);
  line("Virtual printer tavropos-sim");
  line("*** SELF-TEST ***");
  page += std::string("\x1b\x61\0\x1b\x4d\x01", 6);
  line("Firmware: tavropos-sim 1.0");
  line("Paper: " + std::to_string(w) + " dots (" + std::to_string(w / 8) + " mm), 203 dpi");
  line("Font A 12x24: " + std::to_string(w / 12) + " columns");
  line("Font B 9x17: " + std::to_string(w / 9) + " columns");
  line("Line spacing: 30 dots");
  line("Code tables: 0 PC437, 2 PC850, 3 PC860, 16 WPC1252, 19 PC858");
  std::string logos;
  for (int i = 1; i < 256; ++i)
    if (settings_.storedLogos.test(i)) logos += " " + std::to_string(i);
  line("Stored logos:" + (logos.empty() ? std::string(" none") : logos));
  line("State: " + state_.describe());
  for (const auto& s : settings_.selfTestInfo) line(s);
  if (settings_.liveInfo)
    for (const auto& s : settings_.liveInfo()) line(s);
  page += std::string("\x1b\x74\x10", 3);
  std::string chars;
  for (int c = 0x20; c < 0x100; ++c) {
    chars += static_cast<char>(c);
    if (chars.size() == 32) {
      line(chars);
      chars.clear();
    }
  }
  page += std::string("\x1b\x4d\x00\x1b\x61\x01", 6);
  line("*** COMPLETED ***");
  page += "\x1b\x64\x03";
  feed(page);
  modes_ = saved;
  offset_ = offset;
  --selfTestDepth_;
  cut(false);
}

// ---- transcript ----------------------------------------------------------------------------------------

std::string transcript(const Receipt& r) {
  std::string out;
  for (const auto& e : r.elements) {
    if (const auto* t = std::get_if<TextLine>(&e)) {
      for (const auto& run : t->runs) out += toUtf8(run.style.codeTable, run.bytes);
      out += '\n';
    } else if (const auto* s = std::get_if<Symbol>(&e)) {
      out += std::string("[") + symbologyName(s->type) + "] " + printable(s->content) + "\n";
    } else if (const auto* l = std::get_if<Logo>(&e)) {
      out += "[logo " + std::to_string(l->number) + " " + std::to_string(l->scaleX) + "x" + std::to_string(l->scaleY) +
             "]\n";
    } else if (const auto* r = std::get_if<Raster>(&e)) {
      out += "[image " + std::to_string(r->width * r->scaleX) + "x" + std::to_string(r->height * r->scaleY) + "]\n";
    } else if (const auto* n = std::get_if<Note>(&e)) {
      static constexpr const char* kKinds[] = {"drawer", "cut", "diagnostic"};
      if (n->kind == Note::Kind::Cut)
        out += "[" + n->text + "]\n";
      else
        out += std::string("[") + kKinds[static_cast<int>(n->kind)] + "] " + n->text + "\n";
    }
  }
  return out;
}

}  // namespace tavrosim
