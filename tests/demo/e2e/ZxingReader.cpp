// SPDX-License-Identifier: MIT
// zxing-cpp in a unit of its own: its error macros clash with zbar's C++ headers.
#define ZX_USE_UTF8 1  // Result::text() as UTF-8
#include <ZXing/ReadBarcode.h>

#include <algorithm>

#include "SymbolReader.h"

namespace tavropos::demo::test {
namespace {

// zbar's names for the symbologies both read.
std::string formatName(ZXing::BarcodeFormat format) {
  switch (format) {
    case ZXing::BarcodeFormat::EAN13:
      return "EAN-13";
    case ZXing::BarcodeFormat::Code128:
      return "CODE-128";
    case ZXing::BarcodeFormat::QRCode:
      return "QR-Code";
    default:
      return ZXing::ToString(format);
  }
}

}  // namespace

std::vector<Symbol> readWithZxing(const QImage& paper) {
  const QImage g = framedGrey(paper);
  ZXing::ImageView view(g.constBits(), g.width(), g.height(), ZXing::ImageFormat::Lum, int(g.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::QRCode |
                   ZXing::BarcodeFormat::PDF417 | ZXing::BarcodeFormat::DataMatrix);
  hints.setTryHarder(true);
  std::vector<Symbol> symbols;
  for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
    if (!r.isValid()) continue;
    symbols.push_back({formatName(r.format()), r.text()});
  }
  std::sort(symbols.begin(), symbols.end());
  return symbols;
}

}  // namespace tavropos::demo::test
