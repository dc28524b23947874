// SPDX-License-Identifier: MIT
#include "Symbols.h"

#include <zint.h>

#include <array>
#include <memory>
#include <utility>

#include "core/Symbologies.h"

namespace tavrosim {
namespace {

struct ZintDeleter {
  void operator()(zint_symbol* z) const { ZBarcode_Delete(z); }
};
using Zint = std::unique_ptr<zint_symbol, ZintDeleter>;

// zint's size index for a DataMatrix of rows × columns: its option_2 numbers them in the order of the list.
int dataMatrixIndex(int rows, int cols) {
  const auto sizes = dataMatrixSizes();
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i].first == rows && sizes[i].second == cols) return static_cast<int>(i) + 1;
  return 0;
}

// The encoder's number for each system, in the order of Symbology.
int zintSymbology(Symbology s) {
  static constexpr std::pair<Symbology, int> kNumbers[] = {
      {Symbology::UpcA, BARCODE_UPCA},
      {Symbology::UpcE, BARCODE_UPCE},
      {Symbology::Ean13, BARCODE_EANX_CHK},
      {Symbology::Ean8, BARCODE_EANX_CHK},
      {Symbology::Code39, BARCODE_CODE39},
      {Symbology::Itf, BARCODE_C25INTER},
      {Symbology::Codabar, BARCODE_CODABAR},
      {Symbology::Code93, BARCODE_CODE93},
      {Symbology::Code128, BARCODE_CODE128},
      {Symbology::Gs1_128, BARCODE_GS1_128},
      {Symbology::DataBarOmni, BARCODE_DBAR_OMN},
      {Symbology::DataBarTruncated, BARCODE_DBAR_OMN},
      {Symbology::DataBarLimited, BARCODE_DBAR_LTD},
      {Symbology::DataBarExpanded, BARCODE_DBAR_EXP},
      {Symbology::Qr, BARCODE_QRCODE},
      {Symbology::MicroQr, BARCODE_MICROQR},
      {Symbology::Pdf417, BARCODE_PDF417},
      {Symbology::DataMatrix, BARCODE_DATAMATRIX},
      {Symbology::MaxiCode, BARCODE_MAXICODE},
  };
  static_assert(std::size(kNumbers) == static_cast<size_t>(Symbology::MaxiCode) + 1, "one number per system");
  static_assert(
      [] {
        for (size_t i = 0; i < std::size(kNumbers); ++i)
          if (static_cast<size_t>(kNumbers[i].first) != i) return false;
        return true;
      }(),
      "in the order of Symbology");
  return kNumbers[static_cast<size_t>(s)].second;
}

bool isSet(const zint_symbol* z, int row, int col) { return (z->encoded_data[row][col >> 3] >> (col & 7)) & 1; }

// GS1 application identifiers: how many digits the AI has (by its first two digits), and how long the
// data of the predefined-length ones is (those need no FNC1 after them). From the GS1 standard's tables.
struct AiPrefix {
  char first, second;
  int digits;     // digits of the AI
  int dataFixed;  // data length, 0 when variable (ended by FNC1 or the end)
};
constexpr AiPrefix kAiPrefixes[] = {
    {'0', '0', 2, 18}, {'0', '1', 2, 14}, {'0', '2', 2, 14}, {'0', '3', 2, 14}, {'0', '4', 2, 16}, {'1', '1', 2, 6},
    {'1', '2', 2, 6},  {'1', '3', 2, 6},  {'1', '4', 2, 6},  {'1', '5', 2, 6},  {'1', '6', 2, 6},  {'1', '7', 2, 6},
    {'1', '8', 2, 6},  {'1', '9', 2, 6},  {'2', '0', 2, 2},  {'2', '3', 3, 0},  {'2', '4', 3, 0},  {'2', '5', 3, 0},
    {'3', '1', 4, 6},  {'3', '2', 4, 6},  {'3', '3', 4, 6},  {'3', '4', 4, 6},  {'3', '5', 4, 6},  {'3', '6', 4, 6},
    {'3', '9', 4, 0},  {'4', '0', 3, 0},  {'4', '1', 3, 13}, {'4', '2', 3, 0},  {'4', '3', 4, 0},  {'7', '0', 4, 0},
    {'7', '1', 3, 0},  {'7', '2', 4, 0},  {'8', '0', 4, 0},  {'8', '1', 4, 0},  {'8', '2', 4, 0},
};
AiPrefix aiPrefix(const std::string& s, size_t at) {
  for (const auto& p : kAiPrefixes)
    if (s[at] == p.first && s[at + 1] == p.second) return p;
  return {s[at], s[at + 1], 2, 0};  // 10, 21, 22, 30, 37, 90-99 and the rest: two digits, variable data
}

// GS1 data as zint takes it: element strings in brackets. Data written with parentheses is passed on
// as it is; otherwise the AIs are read from the digits, FNC1 (1D) ending each variable-length field.
std::string gs1Input(const std::string& content, int& mode) {
  if (content.find('(') != std::string::npos) {
    mode |= GS1PARENS_MODE;
    return content;
  }
  std::string out;
  size_t i = 0;
  while (i + 2 <= content.size()) {
    if (content[i] == '\x1D') {
      ++i;
      continue;
    }
    const AiPrefix ai = aiPrefix(content, i);
    const size_t digits = std::min(static_cast<size_t>(ai.digits), content.size() - i);
    out += "[" + content.substr(i, digits) + "]";
    i += digits;
    size_t end = ai.dataFixed ? std::min(content.size(), i + ai.dataFixed) : content.find('\x1D', i);
    if (end == std::string::npos) end = content.size();
    out += content.substr(i, end - i);
    i = end;
  }
  return out;
}

Zint encode(const Symbol& s, const std::string& data, int option1, int option2, int option3, std::string& error) {
  Zint z(ZBarcode_Create());
  z->symbology = zintSymbology(s.type);
  if (s.type == Symbology::Pdf417 && s.truncated) z->symbology = BARCODE_PDF417COMP;
  z->input_mode = DATA_MODE;
  z->option_1 = option1;
  z->option_2 = option2;
  z->option_3 = option3;
  std::string input = data;
  if (s.type == Symbology::Gs1_128 || s.type == Symbology::DataBarExpanded) {
    z->input_mode = GS1_MODE | GS1NOCHECK_MODE;
    input = gs1Input(data, z->input_mode);
  }
  const int rc =
      ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size()));
  if (rc >= ZINT_ERROR) {
    error = z->errtxt;
    return nullptr;
  }
  return z;
}

// MaxiCode's hexagons need the encoder's own drawing: its bitmap at the scale that gives the
// symbol's fixed size (about 1.1 inch, 225 dots at 203 dpi), thresholded to dots.
SymbolDots drawMaxiCode(const Symbol& s, int maxWidth) {
  SymbolDots out;
  int mode = s.mode;
  if (mode == 2 || mode == 3) {
    // Modes 2 and 3 carry a structured carrier message (postcode, country, service) this data lacks.
    out.remark = "mode " + std::to_string(mode) + " needs a structured carrier message; drawn in mode 4";
    mode = 4;
  }
  Zint z(ZBarcode_Create());
  z->symbology = BARCODE_MAXICODE;
  z->input_mode = DATA_MODE;
  z->option_1 = mode;
  z->scale = 0.75f;  // about 300 dots at scale 1
  const int rc = ZBarcode_Encode_and_Buffer(z.get(), reinterpret_cast<const unsigned char*>(s.data.data()),
                                            static_cast<int>(s.data.size()), 0);
  if (rc >= ZINT_ERROR) {
    out.error = z->errtxt;
    return out;
  }
  if (z->bitmap_width > maxWidth) {
    out.error = "symbol " + std::to_string(z->bitmap_width) + " dots wide does not fit the " +
                std::to_string(maxWidth) + "-dot print area";
    return out;
  }
  out.width = z->bitmap_width;
  out.height = z->bitmap_height;
  out.ink.resize(static_cast<size_t>(out.width) * out.height);
  for (size_t i = 0; i < out.ink.size(); ++i) out.ink[i] = z->bitmap[i * 3] < 128;
  return out;
}

}  // namespace

SymbolDots drawSymbol(const Symbol& s, int maxWidth) {
  if (s.type == Symbology::MaxiCode) return drawMaxiCode(s, maxWidth);
  SymbolDots out;
  Zint z;
  int module = 1, rowHeight = 1;
  if (isLinear(s.type)) {
    z = encode(s, s.data, -1, 0, 0, out.error);
    module = s.moduleWidth;
  } else if (s.type == Symbology::Qr || s.type == Symbology::MicroQr) {
    z = encode(s, s.data, s.ecLevel + 1, s.version, 0, out.error);
    if (!z && s.version != 0) {
      out.error.clear();
      out.remark = "version " + std::to_string(s.version) + " cannot hold the data; automatic version used";
      z = encode(s, s.data, s.ecLevel + 1, 0, 0, out.error);
    }
    module = s.moduleSize;
  } else if (s.type == Symbology::Pdf417) {
    z = encode(s, s.data, s.ecLevel, s.columns, 0, out.error);
    module = s.moduleSize;
  } else {
    const int index = dataMatrixIndex(s.rows, s.cols);
    z = encode(s, s.data, -1, index, 0, out.error);
    if (!z && index != 0) {
      out.error.clear();
      out.remark = std::to_string(s.rows) + "x" + std::to_string(s.cols) + " cannot hold the data; automatic size used";
      z = encode(s, s.data, -1, 0, 0, out.error);
    }
    module = s.moduleSize;
  }
  if (!z) return out;

  if (s.type == Symbology::Pdf417) {
    // The widest module width (from the one asked for down to 1 dot) that fits the area.
    while (module > 1 && z->width * module > maxWidth) --module;
    rowHeight = s.rowRatio * module;
  }
  if (z->width * module > maxWidth) {
    out.error = "symbol " + std::to_string(z->width * module) + " dots wide does not fit the " +
                std::to_string(maxWidth) + "-dot print area";
    return out;
  }
  out.width = z->width * module;
  if (isLinear(s.type)) {
    out.height = s.barHeight;
    out.ink.assign(static_cast<size_t>(out.width) * out.height, 0);
    std::vector<uint8_t> bars(out.width, 0);
    for (int c = 0; c < z->width; ++c)
      for (int d = 0; d < module; ++d) bars[c * module + d] = isSet(z.get(), 0, c);
    for (int y = 0; y < out.height; ++y) std::copy(bars.begin(), bars.end(), out.ink.begin() + y * out.width);
    out.hri = reinterpret_cast<const char*>(z->text);
    if (out.hri.empty()) out.hri = s.content;
  } else {
    const int perRow = s.type == Symbology::Pdf417 ? rowHeight : module;
    out.height = z->rows * perRow;
    out.ink.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int r = 0; r < z->rows; ++r)
      for (int c = 0; c < z->width; ++c)
        if (isSet(z.get(), r, c))
          for (int dy = 0; dy < perRow; ++dy)
            std::fill_n(out.ink.begin() + static_cast<size_t>(r * perRow + dy) * out.width + c * module, module, 1);
  }
  return out;
}

}  // namespace tavrosim
