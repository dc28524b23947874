// SPDX-License-Identifier: MIT
// zbar in a unit of its own: zxing-cpp's error macros clash with its C++ headers.
#include <zbar.h>

#include <algorithm>
#include <string>

#include "SymbolReader.h"

namespace tavropos::demo::test {

// Reads a receipt's EAN-13, CODE-128 and QR-Code symbols with zbar, returning them sorted.
std::vector<Symbol> readWithZbar(const QImage& paper) {
  const QImage g = framedGrey(paper);
  std::string pixels;
  // Rows are copied without their padding: QImage aligns each to 4 bytes, so 597 pixels take 600,
  // while Y800 data is contiguous.
  for (int y = 0; y < g.height(); ++y)
    pixels.append(reinterpret_cast<const char*>(g.constScanLine(y)), size_t(g.width()));
  zbar::ImageScanner scanner;
  // Everything is switched off first, leaving just the three types below.
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  for (zbar::zbar_symbol_type_t type : {zbar::ZBAR_EAN13, zbar::ZBAR_CODE128, zbar::ZBAR_QRCODE})
    scanner.set_config(type, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::Image image(unsigned(g.width()), unsigned(g.height()), "Y800", pixels.data(), pixels.size());
  scanner.scan(image);
  std::vector<Symbol> symbols;
  for (auto s = image.symbol_begin(); s != image.symbol_end(); ++s)
    symbols.push_back({s->get_type_name(), s->get_data()});
  // Sorting makes results comparable whatever order zbar finds symbols in.
  std::sort(symbols.begin(), symbols.end());
  return symbols;
}

}  // namespace tavropos::demo::test
