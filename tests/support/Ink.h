/* SPDX-License-Identifier: MIT */
// Where the ink is on a rendered picture: the box around its dark dots.
#pragma once

#include <algorithm>

#include "render/Image.h"

namespace tavrotest {

struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; left -1: no ink
};

// Where the ink is, in dots from the print area's left edge (the picture has blank edges on both sides);
// `paperWidth` the picture's own width: in dots from the picture's left edge.
inline Box inkBox(const tavrosim::Image& img, int paperWidth = 576) {
  const int edge = (img.width - paperWidth) / 2;
  Box b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.row(y)[x] < 128) {
        if (b.left < 0 || x - edge < b.left) b.left = x - edge;
        b.right = std::max(b.right, x - edge);
        if (b.top < 0) b.top = y;
        b.bottom = y;
      }
  return b;
}

}  // namespace tavrotest
