// SPDX-License-Identifier: MIT
// The window's roll as it is painted: a receipt that a cut ended and one whose job ended without a cut
// leave different edges, and the empty roll says where the printer listens.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "RollPainter.h"

using namespace tavrosim;

namespace {

constexpr int kPaper = 200;

// A blank sheet of paper 40 dots long.
QImage sheet() {
  QImage i(kPaper, 40, QImage::Format_Grayscale8);
  i.fill(Qt::white);
  return i;
}

// The roll painted on the window's grey, with one finished receipt.
QImage paintOne(bool cut) {
  std::vector<RollSheet> finished{{sheet(), cut}};
  QImage out(kPaper, RollPainter::height(finished, {}), QImage::Format_RGB32);
  out.fill(QColor(90, 90, 96));
  QPainter p(&out);
  RollPainter::paint(p, out.rect(), 0, kPaper, finished, {}, QString());
  return out;
}

// Pixels of the gap after the sheet that are not the window's grey.
int marked(const QImage& roll) {
  int n = 0;
  for (int y = RollPainter::kGap + 40; y < roll.height(); ++y)
    for (int x = 0; x < roll.width(); ++x) n += roll.pixelColor(x, y) != QColor(90, 90, 96);
  return n;
}

}  // namespace

TEST(Window, ACutAndAJobWithoutACutEndDifferently) {
  const QImage cut = paintOne(true), torn = paintOne(false);
  EXPECT_GT(torn.height(), cut.height());  // the torn edge's gap holds its caption
  // The cut: one dashed line across the gap, half its dots drawn.
  const int dashed = marked(cut);
  EXPECT_GT(dashed, kPaper / 4);
  EXPECT_LT(dashed, kPaper + 1);
  // Without a cut: a zigzag edge of paper and a caption, far more than one line's dots, and none of the gap's
  // rows is the cut's dashed line.
  EXPECT_GT(marked(torn), 2 * kPaper);
  const int cutRow = 40 + RollPainter::kGap + RollPainter::kGap / 2;
  EXPECT_NE(cut.pixelColor(0, cutRow), torn.pixelColor(0, cutRow));
}

TEST(Window, TheEmptyRollSaysWhereThePrinterListens) {
  const QString both = waitingText({"127.0.0.1:9100", "/dev/pts/7", "/tmp/printer"});
  EXPECT_TRUE(both.contains("127.0.0.1:9100")) << both.toStdString();
  EXPECT_TRUE(both.contains("/dev/pts/7")) << both.toStdString();
  EXPECT_TRUE(both.contains("/tmp/printer")) << both.toStdString();
  const QString tcpOnly = waitingText({"127.0.0.1:9100", "", ""});
  EXPECT_FALSE(tcpOnly.contains("Serial")) << tcpOnly.toStdString();
  // Painted on the empty roll (and not once a receipt is there).
  QImage empty(400, 200, QImage::Format_RGB32), full(400, 200, QImage::Format_RGB32);
  for (QImage* img : {&empty, &full}) {
    img->fill(QColor(90, 90, 96));
    QPainter p(img);
    std::vector<RollSheet> finished;
    if (img == &full) finished.push_back({sheet(), true});
    RollPainter::paint(p, img->rect(), 300, kPaper, finished, {}, both);
  }
  int written = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 290; ++x) written += empty.pixelColor(x, y) != QColor(90, 90, 96);
  EXPECT_GT(written, 50);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 290; ++x) ASSERT_EQ(full.pixelColor(x, y), QColor(90, 90, 96)) << x << "," << y;
}

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
