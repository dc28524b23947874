// SPDX-License-Identifier: MIT
#include "RollPainter.h"

#include <QPainterPath>

namespace tavrosim {

// Draws the paper roll from top to bottom, or, while it is empty, a text naming where the printer
// listens. height and paint walk the same two lists and must advance by the same amounts, so a
// change of spacing in one needs the same change in the other. Otherwise the drawing no longer
// fits the height reported.
QString waitingText(const Listening& where) {
  QString s = QStringLiteral("Waiting for the first receipt.\n");
  if (!where.tcp.empty()) s += QStringLiteral("TCP: ") + QString::fromStdString(where.tcp) + "\n";
  if (!where.serial.empty()) {
    s += QStringLiteral("Serial: ") + QString::fromStdString(where.serial);
    if (!where.serialLink.empty()) s += QStringLiteral(" (link ") + QString::fromStdString(where.serialLink) + ")";
    s += "\n";
  }
  return s;
}

int RollPainter::height(const std::vector<RollSheet>& finished, const std::vector<QImage>& open) {
  // A cut sheet of 100, an uncut one of 50 and an open one of 30 give 12 + 112 + 78 + 42 = 244.
  int h = kGap;
  for (const auto& s : finished) h += s.image.height() + (s.cut ? kGap : kTornGap);
  for (const auto& i : open) h += i.height() + kGap;
  return h;
}

void RollPainter::paint(QPainter& p, QRect area, int x, int paperWidth, const std::vector<RollSheet>& finished,
                        const std::vector<QImage>& open, const QString& waiting) {
  if (finished.empty() && open.empty()) {
    p.setPen(Qt::white);
    p.drawText(area.adjusted(16, 16, -16, -16), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, waiting);
    return;
  }
  int y = kGap;
  for (const auto& s : finished) {
    p.drawImage(x, y, s.image);
    y += s.image.height();
    if (s.cut) {
      // Set for each cut, since an uncut sheet leaves the caption's pen behind.
      p.setPen(QPen(Qt::white, 1, Qt::DashLine));
      p.drawLine(x, y + kGap / 2, x + paperWidth, y + kGap / 2);
      y += kGap;
      continue;
    }
    // No cut: the paper goes on, torn off by hand; a zigzag edge in the paper's colour and a caption.
    QPainterPath torn;
    constexpr int kTooth = 8;
    torn.moveTo(x, y);
    // The last tooth is clipped to the paper: a width of 20 gives points at 8, 16 and 20, with
    // depths 4, 0 and 4.
    for (int t = 0; t * kTooth < paperWidth; ++t)
      torn.lineTo(x + std::min((t + 1) * kTooth, paperWidth), y + (t % 2 == 0 ? kTooth / 2 : 0));
    torn.lineTo(x, y);
    p.fillPath(torn, Qt::white);
    p.setPen(QColor(255, 200, 120));
    // The caption starts below the teeth and fills the other 24 of the gap's 28 pixels.
    p.drawText(QRect(x, y + kTooth / 2, paperWidth, kTornGap - kTooth / 2), Qt::AlignCenter, kNotCut);
    y += kTornGap;
  }
  for (const auto& i : open) {
    p.drawImage(x, y, i);
    y += i.height() + kGap;
  }
}

}  // namespace tavrosim
