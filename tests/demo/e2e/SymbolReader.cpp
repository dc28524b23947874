#include "SymbolReader.h"

#include <ZXing/ReadBarcode.h>
#include <zbar.h>

#include <algorithm>

namespace tavropos::demo::test {
namespace {

// White margin around the paper, as a scanner sees a receipt lying on a table.
QImage grey(const QImage& paper) {
  QImage framed(paper.width() + 80, paper.height() + 80, QImage::Format_Grayscale8);
  framed.fill(255);
  const QImage g = paper.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < g.height(); ++y) std::copy_n(g.constScanLine(y), g.width(), framed.scanLine(y + 40) + 40);
  return framed;
}

}  // namespace

std::vector<Symbol> readWithZxing(const QImage& paper) {
  const QImage g = grey(paper);
  ZXing::ImageView view(g.constBits(), g.width(), g.height(), ZXing::ImageFormat::Lum, int(g.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  std::vector<Symbol> symbols;
  for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
    if (!r.isValid()) continue;
    symbols.push_back({r.format() == ZXing::BarcodeFormat::QRCode ? "QRCODE" : "CODE128", r.utf8()});
  }
  std::sort(symbols.begin(), symbols.end());
  return symbols;
}

std::vector<Symbol> readWithZbar(const QImage& paper) {
  const QImage g = grey(paper);
  std::string pixels;
  for (int y = 0; y < g.height(); ++y)
    pixels.append(reinterpret_cast<const char*>(g.constScanLine(y)), size_t(g.width()));
  zbar::ImageScanner scanner;
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  scanner.set_config(zbar::ZBAR_CODE128, zbar::ZBAR_CFG_ENABLE, 1);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::Image image(unsigned(g.width()), unsigned(g.height()), "Y800", pixels.data(), pixels.size());
  scanner.scan(image);
  std::vector<Symbol> symbols;
  for (auto s = image.symbol_begin(); s != image.symbol_end(); ++s)
    symbols.push_back({s->get_type() == zbar::ZBAR_QRCODE ? "QRCODE" : "CODE128", s->get_data()});
  std::sort(symbols.begin(), symbols.end());
  return symbols;
}

}  // namespace tavropos::demo::test
