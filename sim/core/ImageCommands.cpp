// SPDX-License-Identifier: MIT
// Bit images: raster blocks, column bands, graphics (print buffer and NV memory), stored logos.
#include <algorithm>

#include "CommandBytes.h"
#include "Interpreter.h"

namespace tavrosim {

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
  // The 8-dot modes print at a third of the vertical density: each bit three dots tall. Single density
  // (m 0, 32) draws each column two dots wide.
  const uint8_t m = head_[2];
  const int bytesPerColumn = m >= 32 ? 3 : 1;
  const int stretch = (m == 0 || m == 32) ? 2 : 1;
  const int tall = m >= 32 ? 1 : 3;
  const int columns = static_cast<int>(rows_.size()) / bytesPerColumn;
  if (arrivedNotReady_) return emit(Note{});  // not kept for a band printed once the printer is ready; discarded
  if (lineOpen()) printLine();
  Raster& b = band_;
  b = Raster{};
  b.width = columns * stretch;
  b.height = bytesPerColumn * 8 * tall;
  b.ink.assign(static_cast<size_t>(b.width) * b.height, 0);
  for (int c = 0; c < columns; ++c)
    for (int k = 0; k < bytesPerColumn; ++k) {
      const uint8_t byte = static_cast<uint8_t>(rows_[static_cast<size_t>(c) * bytesPerColumn + k]);
      for (int bit = 0; bit < 8; ++bit) {
        if (!(byte & (0x80 >> bit))) continue;
        for (int t = 0; t < tall; ++t) {
          uint8_t* row = b.ink.data() + static_cast<size_t>((k * 8 + bit) * tall + t) * b.width + c * stretch;
          std::fill_n(row, stretch, uint8_t{1});
        }
      }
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
  Raster* last = bandJoinable_ && !pageMode_ && ready() && !receipt_.elements.empty()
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

const Interpreter::GraphicsFunction* Interpreter::graphicsFunction(uint8_t fn) {
  using I = Interpreter;
  // clang-format off
  static constexpr GraphicsFunction kFunctions[] = {
    {48, 2, 0, &I::graphicsCapacity},           // NV graphics capacity
    {49, 2, 0, &I::graphicsDensity},            // reference dot density
    {50, 2, 0, &I::graphicsPrintBuffer},        // print the print buffer's graphics
    {51, 2, 0, &I::graphicsRemaining},          // NV graphics capacity left
    {52, 2, 0, &I::graphicsDownloadRemaining},  // download graphics capacity left
    {64, 4, 0, &I::graphicsKeyList},            // m fn d1 d2 ("KC"): the NV graphics key codes
    {65, 5, 0, &I::graphicsDeleteAll},          // m fn d1 d2 d3: delete all NV graphics ("CLR")
    {66, 4, 0, &I::graphicsDelete},             // m fn kc1 kc2: delete one
    {67, 11, 6, &I::graphicsDefineNv},          // m fn a kc1 kc2 b xL xH yL yH c, then rows
    {69, 6, 0, &I::graphicsPrintNv},            // m fn kc1 kc2 x y
    {112, 10, 6, &I::graphicsStore},            // m fn a bx by c xL xH yL yH, then rows
  };
  // clang-format on
  for (const auto& f : kFunctions)
    if (f.fn == fn) return &f;
  return nullptr;
}

namespace {
constexpr uint8_t kBufferStore = 112;
int graphicsScale(uint8_t v) { return v == 2 || v == 50 ? 2 : 1; }
}  // namespace

void Interpreter::graphicsHeader() {
  const GraphicsFunction* g = graphicsFunction(static_cast<uint8_t>(data_[1]));
  if (!g || !g->sizeAt) return;
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data());
  const size_t width = u16(p + g->sizeAt), height = u16(p + g->sizeAt + 2);
  const int scaleX = g->fn == kBufferStore && p[3] == 2 ? 2 : 1;
  // NV images are kept at the paper's width (they may be printed with another margin later).
  const int room = g->fn == kBufferStore ? place().areaWidth / scaleX : settings_.paperWidth;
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

std::string Interpreter::graphicsName() const {
  std::string s = name() + " " + static_cast<char>(head_[2]);
  if (data_.size() >= 2) s += " function " + std::to_string(static_cast<uint8_t>(data_[1]));
  return s;
}

void Interpreter::finishGraphics() {
  if (data_.size() < 2) {
    diagnose(graphicsName() + ": " + std::to_string(data_.size()) + " parameter bytes, at least 2 needed; skipped");
    return;
  }
  const GraphicsFunction* f = graphicsFunction(static_cast<uint8_t>(data_[1]));
  if (!f) return diagnose(graphicsName() + ": not modelled; ignored");
  if (data_.size() < f->params)
    return diagnose(graphicsName() + ": " + std::to_string(data_.size()) + " parameter bytes, " +
                    std::to_string(f->params) + " expected; skipped");
  (this->*f->run)();
}

void Interpreter::graphicsAnswer(uint8_t id, size_t value) {
  // Header 37, the function's identifier, the number in decimal digits, NUL.
  std::string r = {'\x37', static_cast<char>(id)};
  r += std::to_string(value);
  reply(reinterpret_cast<const uint8_t*>(r.c_str()), r.size() + 1);
}

std::optional<Raster> Interpreter::graphicsImage() {
  if (imageWidth_ == 0) {
    diagnose(graphicsName() + ": image of " + std::to_string(declared_) + " bytes not kept");
    return std::nullopt;
  }
  if (plan_.seen < plan_.rowLimit) {
    diagnose(graphicsName() + ": image data shorter than " + std::to_string(imageWidth_) + " x " +
             std::to_string(imageHeight_) + " dots; skipped");
    return std::nullopt;
  }
  return imageFromRows(imageWidth_, imageHeight_, plan_.rowKeep);
}

void Interpreter::printImage(Raster r, int scaleX, int scaleY) {
  if (lineOpen()) printLine();
  r.scaleX = scaleX;
  r.scaleY = scaleY;
  r.place = place();
  emit(std::move(r));
}

void Interpreter::graphicsCapacity() { graphicsAnswer(0x30, NvGraphics::kCapacity); }
void Interpreter::graphicsRemaining() { graphicsAnswer(0x31, settings_.nvGraphics->remaining()); }
// There is no download graphics memory here.
void Interpreter::graphicsDownloadRemaining() { graphicsAnswer(0x32, 0); }

void Interpreter::graphicsKeyList() {
  // 37 72, status 40 (no further block: every key in one), the key code pairs, NUL.
  if (data_.compare(2, 2, "KC") != 0) return diagnose(graphicsName() + ": d1 d2 must be \"KC\"; ignored");
  std::string r = {'\x37', '\x72', '\x40'};
  for (uint16_t k : settings_.nvGraphics->keys()) {
    r += static_cast<char>(k >> 8);
    r += static_cast<char>(k & 0xFF);
  }
  r += '\0';
  reply(reinterpret_cast<const uint8_t*>(r.data()), r.size());
}

void Interpreter::graphicsPrintBuffer() {
  auto r = buffer_.takeGraphics();
  if (!r) return diagnose(graphicsName() + ": no graphics in the print buffer; nothing printed");
  const int sx = r->scaleX, sy = r->scaleY;
  printImage(std::move(*r), sx, sy);
}

void Interpreter::graphicsDeleteAll() {
  if (data_.compare(2, 3, "CLR") == 0) settings_.nvGraphics->clear();
}

void Interpreter::graphicsDelete() { settings_.nvGraphics->erase(NvGraphics::key(param(2), param(3))); }

void Interpreter::graphicsDefineNv() {
  if (param(2) != 48) return diagnose(graphicsName() + ": only monochrome images are kept; skipped");
  auto r = graphicsImage();
  if (!r) return;
  if (!settings_.nvGraphics->define(NvGraphics::key(param(3), param(4)), std::move(*r)))
    diagnose(graphicsName() + ": NV graphics memory full; not stored");
}

void Interpreter::graphicsPrintNv() {
  const uint8_t kc1 = param(2), kc2 = param(3);
  const int sx = graphicsScale(param(4)), sy = graphicsScale(param(5));
  if (auto r = settings_.nvGraphics->find(NvGraphics::key(kc1, kc2))) return printImage(std::move(*r), sx, sy);
  // Key codes of two digits reach the stored logos (FS p) by number.
  if (kc1 >= '0' && kc1 <= '9' && kc2 >= '0' && kc2 <= '9') {
    const int number = (kc1 - '0') * 10 + (kc2 - '0');
    if (settings_.storedLogos.test(static_cast<size_t>(number))) {
      if (lineOpen()) printLine();
      Logo l;
      l.number = number;
      l.scaleX = sx;
      l.scaleY = sy;
      l.place = place();
      return emit(l);
    }
  }
  diagnose(graphicsName() + ": no NV graphics under key code " + hexByte(kc1) + " " + hexByte(kc2) +
           "; nothing printed");
}

void Interpreter::graphicsStore() {
  const uint8_t tone = param(2);
  if (tone != 48 && tone != 52)
    return diagnose(graphicsName() + ": unknown tone " + std::to_string(tone) + "; skipped");
  if (param(5) != 49) return;  // colours 2-4: this head prints one colour
  auto r = graphicsImage();
  if (!r) return;
  r->scaleX = graphicsScale(param(3));
  r->scaleY = graphicsScale(param(4));
  buffer_.storeGraphics(std::move(*r));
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

}  // namespace tavrosim
