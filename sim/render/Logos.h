/* SPDX-License-Identifier: MIT */
// The images stored in the printer's non-volatile memory: five built in, any number loaded from PNG.
#pragma once

#include <bitset>
#include <map>
#include <string>

#include "Image.h"

namespace tavrosim {

class Glyphs;

class Logos {
 public:
  explicit Logos(int paperWidth = 576);
  // Loads FILE.png as logo `number` (1..255), thresholded to black and white, at most the paper's width.
  bool load(int number, const std::string& path, std::string& error);
  const Image* find(int number) const;
  std::bitset<256> numbers() const;

 private:
  void builtIn(Glyphs& glyphs, int number);
  int paperWidth_;
  std::map<int, Image> images_;
};

}  // namespace tavrosim
