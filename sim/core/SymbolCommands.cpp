// SPDX-License-Identifier: MIT
// Barcodes (GS k), two-dimensional symbols (GS ( k, ESC Z) and their settings.
#include <algorithm>

#include "CommandBytes.h"
#include "Interpreter.h"
#include "LinearCodes.h"
#include "Symbologies.h"

namespace tavrosim {

// Turns the host's barcode and two-dimensional symbol commands into Symbol elements and keeps the
// settings they are drawn with. One-byte settings are checked and written to modes_; a rejected
// value leaves the old setting and gives a diagnostic. Commands that carry data call keepData and
// set finish_, and the finish function then works on data_. GS k and ESC Z print what they carry,
// while GS ( k goes through lookup tables to functions that set, store in buffer_ or print. Before
// a symbol is emitted the open text line is printed, and only then is place() read.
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
  // The list holds each value twice, as a number and as an ASCII digit, so the index modulo 4
  // folds both together: 50 ('2') is at index 6 and gives 2.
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
  // Both GS k numberings arrive here, so 4 and 69 each select CODE39.
  auto type = linearSystem(m);
  if (!type) return diagnose("GS k: barcode system " + std::to_string(m) + " not supported; nothing printed");
  std::string why;
  auto prepared = prepareLinear(*type, data_, why);
  if (!prepared)
    return diagnose(std::string("GS k ") + symbologyName(*type) + " \"" + printable(data_) + "\": " + why +
                    "; nothing printed");
  // Flushed only after the system and data have passed, so a rejected barcode leaves the open text
  // line as it was.
  if (lineOpen()) printLine();
  Symbol s;
  s.type = *type;
  s.data = std::move(prepared->data);
  // The transcript shows content, which can differ from the data handed on for drawing.
  s.content = std::move(prepared->content);
  s.moduleWidth = modes_.moduleWidth;
  s.barHeight = modes_.barHeight;
  s.hri = modes_.hri;
  s.hriFont = modes_.hriFont;
  s.place = place();
  emit(std::move(s));
}

void Interpreter::symbol() {
  // The 3 extra bytes are cn, fn and m, which come before the stored data. Returning here leaves
  // finish_ unset, so an oversized command never reaches finishSymbol.
  if (declared_ > kMaxSymbolData + 3)
    return diagnose("GS ( k: " + std::to_string(declared_) + " bytes exceed the symbol storage; skipped");
  keepData(kMaxSymbolData + 3);
  finish_ = &Interpreter::finishSymbol;
}

// Symbols by cn; the functions by (cn, fn): 65 'A' model or columns or mode, 66 rows, 67 module size
// or width, 68 row height, 69 error correction, 70 options, 80 'P' store, 81 'Q' print, 82 'R' size.
const Interpreter::SymbolKind* Interpreter::symbolKind(uint8_t cn) {
  static constexpr SymbolKind kKinds[] = {
      {48, Symbology::Pdf417, "PDF417"},
      {49, Symbology::Qr, "QR"},
      {50, Symbology::MaxiCode, "MaxiCode"},
  };
  for (const auto& k : kKinds)
    if (k.cn == cn) return &k;
  return nullptr;
}

// The third column is the exact length of data_, with cn and fn counted: 3 means one value after
// them. 0 leaves the length to the handler, as storing needs because its data varies.
const Interpreter::SymbolFunction* Interpreter::symbolFunction(uint8_t cn, uint8_t fn) {
  using I = Interpreter;
  constexpr uint8_t kPdf = 48, kQr = 49, kMaxi = 50;
  constexpr uint8_t kStore = 80, kPrint = 81, kSize = 82;
  // clang-format off
  static constexpr SymbolFunction kFunctions[] = {
    {kQr, 65, 4, &I::qrModel},
    {kQr, 67, 3, &I::qrModuleSize},
    {kQr, 69, 3, &I::qrErrorCorrection},
    {kPdf, 65, 3, &I::pdfColumns},
    {kPdf, 66, 3, &I::pdfRows},
    {kPdf, 67, 3, &I::pdfModuleWidth},
    {kPdf, 68, 3, &I::pdfRowHeight},
    {kPdf, 69, 4, &I::pdfErrorCorrection},
    {kPdf, 70, 3, &I::pdfOptions},
    {kMaxi, 65, 3, &I::maxiMode},
    {kQr, kStore, 0, &I::storeSymbolData}, {kPdf, kStore, 0, &I::storeSymbolData}, {kMaxi, kStore, 0, &I::storeSymbolData},
    {kQr, kPrint, 3, &I::printSymbolData}, {kPdf, kPrint, 3, &I::printSymbolData}, {kMaxi, kPrint, 3, &I::printSymbolData},
    {kQr, kSize, 3, &I::symbolSizeReport}, {kPdf, kSize, 3, &I::symbolSizeReport}, {kMaxi, kSize, 3, &I::symbolSizeReport},
  };
  // clang-format on
  for (const auto& f : kFunctions)
    if (f.cn == cn && f.fn == fn) return &f;
  return nullptr;
}

void Interpreter::finishSymbol() {
  // Must come first: param(0) and param(1) are read below and again by symbolBad for its message.
  if (data_.size() < 2)
    return diagnose("GS ( k: " + std::to_string(data_.size()) + " parameter bytes, at least 2 needed; skipped");
  const uint8_t cn = param(0), fn = param(1);
  const SymbolKind* kind = symbolKind(cn);
  if (!kind) return diagnose("GS ( k: symbol " + hexByte(cn) + " not supported; skipped");
  const SymbolFunction* f = symbolFunction(cn, fn);
  if (!f) return symbolBad(std::string("unknown ") + kind->name + " function");
  // The handlers read param(2), and some param(3), without checking the length themselves; they
  // rely on this test.
  if (f->params && data_.size() != f->params)
    return diagnose("GS ( k " + hexByte(cn) + " " + hexByte(fn) + ": " + std::to_string(data_.size()) +
                    " parameter bytes, " + std::to_string(f->params) + " expected; skipped");
  (this->*f->run)();
}

void Interpreter::symbolBad(const std::string& what) {
  diagnose("GS ( k " + hexByte(param(0)) + " " + hexByte(param(1)) + ": " + what + "; ignored");
}

void Interpreter::printStoredSymbol(Symbology type) {
  // The caller must have checked that data is stored under this cn, since the pointer is
  // dereferenced without a test. The text is copied, not moved, so the stored data is left in
  // place for another print.
  const std::string* stored = buffer_.symbol(param(0));
  if (lineOpen()) printLine();
  Symbol s;
  s.type = type;
  s.data = s.content = *stored;
  s.place = place();
  // Settings are taken at print time, so a module size changed between store and print applies to
  // data already stored.
  switch (type) {
    case Symbology::Qr:
    case Symbology::MicroQr:
      if (modes_.qrModel == 49) diagnose("GS ( k QR model 1 is drawn as model 2");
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
    // Reached for MaxiCode, the remaining kind that printSymbolData can pass.
    default:
      s.mode = modes_.maxiMode;
      break;
  }
  emit(std::move(s));
}

void Interpreter::storeSymbolData() {
  // The table sets no length for this function, so the size is tested before param(2) is read. The
  // 30 in the message is hexadecimal for 48. Exactly three bytes pass, and substr(3) then gives an
  // empty string.
  if (data_.size() < 3 || param(2) != 48) return symbolBad("store needs m = 30");
  buffer_.storeSymbol(param(0), data_.substr(3));
}

void Interpreter::printSymbolData() {
  // Not null here, because finishSymbol has already looked up the same cn. Micro QR has no cn of
  // its own: it prints the data stored for QR.
  const SymbolKind* kind = symbolKind(param(0));
  if (!buffer_.symbol(kind->cn)) return symbolBad(std::string("no ") + kind->name + " data stored");
  // QR model 3 (51) is Micro QR.
  printStoredSymbol(kind->type == Symbology::Qr && modes_.qrModel == 51 ? Symbology::MicroQr : kind->type);
}

void Interpreter::symbolSizeReport() { symbolBad("symbol size report is not answered"); }

void Interpreter::qrModel() {
  if (oneOf(param(2), {49, 50, 51}) < 0) return symbolBad("no such QR model");
  // Kept as the raw byte, 49 to 51, because the printing code compares it with 49 and 51.
  modes_.qrModel = param(2);
}

void Interpreter::qrModuleSize() {
  if (param(2) < 1 || param(2) > 16) return symbolBad("module size outside 1-16");
  modes_.qrSize = param(2);
}

void Interpreter::qrErrorCorrection() {
  if (param(2) < 48 || param(2) > 51) return symbolBad("no such error-correction level");
  // Gives 0 to 3, the same scale that escZQr uses for L, M, Q and H: 50 becomes 2, which is Q.
  modes_.qrLevel = param(2) - 48;
}

void Interpreter::pdfColumns() {
  // 0 is accepted too; it is also the value escZPdf417 falls back to.
  if (param(2) > 30) return symbolBad("more than 30 columns");
  modes_.pdfColumns = param(2);
}

void Interpreter::pdfModuleWidth() {
  if (param(2) < 2 || param(2) > 8) return symbolBad("module width outside 2-8");
  modes_.pdfModule = param(2);
}

void Interpreter::pdfRowHeight() {
  if (param(2) < 2 || param(2) > 8) return symbolBad("row height outside 2-8");
  modes_.pdfRowHeight = param(2);
}

// With m 48, n 53 gives level 5. With m 49 the ratio byte must be present but its value is not
// looked at.
void Interpreter::pdfErrorCorrection() {
  // m 48: level n 48-56 (0-8); m 49: a ratio, which leaves the level to the encoder.
  if (param(2) == 48 && param(3) >= 48 && param(3) <= 56)
    modes_.pdfLevel = param(3) - 48;
  else if (param(2) == 49)
    modes_.pdfLevel = -1;
  else
    symbolBad("no such error-correction level");
}

void Interpreter::pdfOptions() {
  const int j = oneOf(param(2), {0, 1, 48, 49});
  if (j < 0) return symbolBad("no such option");
  modes_.pdfTruncated = j % 2;
}

void Interpreter::maxiMode() {
  if (param(2) < 50 || param(2) > 54) return symbolBad("no such MaxiCode mode");
  // Bytes 50 to 54 become modes 2 to 6.
  modes_.maxiMode = param(2) - 48;
}

void Interpreter::twoDimensionalType() {
  const int j = oneOf(head_[2], {0, 1, 2, 48, 49, 50});
  if (j < 0) return bad("no such two-dimensional symbol");
  // Folds numbers and ASCII digits to 0, 1 or 2, the keys finishTwoDimensional searches for; 49 is
  // at index 4 and gives 1, DataMatrix.
  modes_.twoDType = static_cast<uint8_t>(j % 3);
}

void Interpreter::twoDimensionalSymbol() {
  // No 3 is added here, unlike in symbol(): m, n and k are read from head_, so data_ holds symbol
  // data alone.
  if (declared_ > kMaxSymbolData)
    return diagnose("ESC Z: " + std::to_string(declared_) + " bytes exceed the symbol capacity; skipped");
  keepData(kMaxSymbolData);
  finish_ = &Interpreter::finishTwoDimensional;
}

void Interpreter::finishTwoDimensional() {
  using I = Interpreter;
  // GS Z n: 0 PDF417, 1 DataMatrix, 2 QR.
  static constexpr TwoDimensionalKind kKinds[] = {{0, &I::escZPdf417}, {1, &I::escZDataMatrix}, {2, &I::escZQr}};
  if (data_.empty()) return diagnose("ESC Z: no data; nothing printed");
  if (lineOpen()) printLine();
  for (const auto& k : kKinds)
    if (k.type == modes_.twoDType) return (this->*k.run)();
}

// Shared start of the three ESC Z symbols. Call it after the open line has been printed, because
// it reads place().
Symbol Interpreter::twoDimensional(Symbology type) const {
  Symbol s;
  s.type = type;
  s.data = s.content = data_;
  s.place = place();
  return s;
}

void Interpreter::escZPdf417() {
  // m columns, n level, k row height in module widths
  const uint8_t m = head_[2], n = head_[3], k = head_[4];
  Symbol s = twoDimensional(Symbology::Pdf417);
  // More than 30 columns becomes 0 without a diagnostic, whereas a bad level or ratio is reported.
  s.columns = m <= 30 ? m : 0;
  s.ecLevel = n <= 8 ? n : -1;
  if (n > 8) diagnose("ESC Z PDF417 level " + std::to_string(n) + " outside 0-8; automatic");
  s.rowRatio = k >= 1 && k <= 6 ? k : 3;
  if (k < 1 || k > 6) diagnose("ESC Z PDF417 ratio " + std::to_string(k) + " outside 1-6; 3 used");
  // Fixed: ESC Z has no byte for it here, and the GS ( k module width is not consulted.
  s.moduleSize = 2;
  emit(std::move(s));
}

void Interpreter::escZDataMatrix() {
  // m rows, n columns (0: square), k module size
  const uint8_t m = head_[2], n = head_[3], k = head_[4];
  Symbol s = twoDimensional(Symbology::DataMatrix);
  // Both stay 0 when m is 0 or the requested size is not in the table; no diagnostic is given for
  // that.
  s.rows = s.cols = 0;
  if (m != 0) {
    for (auto [r, c] : dataMatrixSizes()) {
      // With n 0 the columns equal the rows: m 20 finds 20 x 20, while m 8 finds nothing, as 8
      // rows exist only with 18 or 32 columns.
      if (r == m && c == (n ? n : m)) {
        s.rows = r;
        s.cols = c;
      }
    }
  }
  s.moduleSize = k >= 1 && k <= 7 ? k : 3;
  if (k < 1 || k > 7) diagnose("ESC Z DataMatrix module size " + std::to_string(k) + " outside 1-7; 3 used");
  emit(std::move(s));
}

void Interpreter::escZQr() {
  // m version, n level, k module size
  const uint8_t m = head_[2], n = head_[3], k = head_[4];
  Symbol s = twoDimensional(Symbology::Qr);
  s.version = m >= 1 && m <= 40 ? m : 0;
  // The level may be a letter, a number or an ASCII digit. The three sets share no byte, and each
  // gives an index from 0 to 3, so 'Q', 2 and '2' all mean 2.
  int level = oneOf(n, {'L', 'M', 'Q', 'H'});
  if (level < 0) level = oneOf(n, {0, 1, 2, 3});
  if (level < 0) level = oneOf(n, {'0', '1', '2', '3'});
  if (level < 0) {
    diagnose("ESC Z QR level " + hexByte(n) + " unknown; L used");
    level = 0;
  }
  s.ecLevel = level;
  s.moduleSize = k >= 1 && k <= 8 ? k : 3;
  if (k < 1 || k > 8) diagnose("ESC Z QR module size " + std::to_string(k) + " outside 1-8; 3 used");
  emit(std::move(s));
}

}  // namespace tavrosim
