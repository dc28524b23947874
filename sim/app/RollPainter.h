/* SPDX-License-Identifier: MIT */
// How the window draws the paper roll: the finished receipts, each followed by the edge that ended it
// (a dashed cut line after a cut; a torn, zigzag edge and a caption after a job that ended without one),
// then the receipts still open. An empty roll says where the printer listens.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <string>
#include <vector>

namespace tavrosim {

struct RollSheet {
  QImage image;
  bool cut = false;
};

// Where the printer listens, for the empty roll: its TCP address and port, its serial link.
struct Listening {
  std::string tcp;         // "127.0.0.1:9100", empty when there is no TCP endpoint
  std::string serial;      // the pseudo-terminal's path, empty when there is none
  std::string serialLink;  // the link to it, when one was asked for
};
QString waitingText(const Listening& where);

class RollPainter {
 public:
  static constexpr int kGap = 12;      // between receipts: where the cut or the torn edge is drawn
  static constexpr int kTornGap = 28;  // a torn edge's gap holds its caption too
  static constexpr const char* kNotCut = "job ended without a cut";

  // The height the roll takes.
  static int height(const std::vector<RollSheet>& finished, const std::vector<QImage>& open);
  // Draws the roll from the top, the paper `paperWidth` wide at `x`; the empty roll shows `waiting` in `area`.
  static void paint(QPainter& p, QRect area, int x, int paperWidth, const std::vector<RollSheet>& finished,
                    const std::vector<QImage>& open, const QString& waiting);
};

}  // namespace tavrosim
