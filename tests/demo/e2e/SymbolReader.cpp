// SPDX-License-Identifier: MIT
#include "SymbolReader.h"

#include <algorithm>

namespace tavropos::demo::test {

// White margin around the paper, as a scanner sees a receipt lying on a table.
QImage framedGrey(const QImage& paper) {
  QImage framed(paper.width() + 80, paper.height() + 80, QImage::Format_Grayscale8);
  framed.fill(255);
  const QImage g = paper.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < g.height(); ++y) std::copy_n(g.constScanLine(y), g.width(), framed.scanLine(y + 40) + 40);
  return framed;
}

}  // namespace tavropos::demo::test
