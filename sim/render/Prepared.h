/* SPDX-License-Identifier: MIT */
// A receipt made ready for the folder: its picture rendered and encoded, its transcript written out.
#pragma once

#include <string>

#include "core/Paper.h"
#include "render/Image.h"
#include "render/Renderer.h"

namespace tavrosim {

struct PreparedReceipt {
  std::string png;
  std::string text;
  int diagnostics = 0;      // [diagnostic] and [render] lines in the transcript
  Image image;              // the picture, when asked for
  bool cut = false;         // the receipt ended with a cut (not with the end of its job)
  bool unfinished = false;  // printing stopped inside it
  std::string error;        // not empty: the picture could not be made
};

// Renders `r` with `renderer` (one per thread) and releases it as soon as its picture and text are made.
// `strict`: a transcript with diagnostics ends with a [strict] line that counts them.
PreparedReceipt prepareReceipt(Renderer& renderer, Receipt&& r, bool keepImage, bool strict = false);

}  // namespace tavrosim
