/* SPDX-License-Identifier: MIT */
// Reads the symbols on a rendered receipt with two independent decoders, zxing-cpp and zbar.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace tavropos::demo::test {

struct Symbol {
  std::string
      format;  // zbar's names: "EAN-13", "CODE-128", "QR-Code"; zxing-cpp's for the others: "PDF417", "DataMatrix"
  std::string text;
  bool operator==(const Symbol&) const = default;
  bool operator<(const Symbol& other) const {
    return format != other.format ? format < other.format : text < other.text;
  }
};

// The paper as 8-bit grey with a white margin around it.
QImage framedGrey(const QImage& paper);

std::vector<Symbol> readWithZxing(const QImage& paper);
std::vector<Symbol> readWithZbar(const QImage& paper);

}  // namespace tavropos::demo::test
