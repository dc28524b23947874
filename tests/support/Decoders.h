/* SPDX-License-Identifier: MIT */
// Independent readers for the rendered paper: zxing-cpp for every symbology, zbar for those it reads.
#pragma once

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/Image.h"

namespace tavrotest {

struct Read {
  std::string format;
  std::string text;
  bool operator==(const Read&) const = default;
};

// Cuts the paper into bands of ink separated by white rows and reads each band on its own, so every
// symbol on a long receipt is found, in paper order.
inline std::vector<Read> zxingAll(const tavrosim::Image& img) {
  std::vector<Read> out;
  auto blank = [&](int y) {
    const uint8_t* r = img.row(y);
    for (int x = 0; x < img.width; ++x)
      if (r[x] < 128) return false;
    return true;
  };
  int y = 0;
  while (y < img.height) {
    while (y < img.height && blank(y)) ++y;
    if (y >= img.height) break;
    int end = y;
    int white = 0;
    while (end < img.height && white < 6) {
      white = blank(end) ? white + 1 : 0;
      ++end;
    }
    const int pad = 24;
    tavrosim::Image band(img.width, end - y + 2 * pad);
    for (int r = y; r < end; ++r) std::copy_n(img.row(r), img.width, band.row(r - y + pad));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setReturnCodabarStartEnd(true);
    for (const auto& res : ZXing::ReadBarcodes(
             ZXing::ImageView(band.pixels.data(), band.width, band.height, ZXing::ImageFormat::Lum), hints))
      if (res.isValid()) out.push_back({ZXing::ToString(res.format()), res.text()});
    y = end;
  }
  return out;
}

// zbarimg's readings of the PNG, one per symbol ("TYPE:data").
inline std::vector<std::string> zbarAll(const std::string& png) {
  std::vector<std::string> out;
  const std::string cmd = "zbarimg -q --nodbus -Supca.enable -Supce.enable '" + png + "' 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  ::pclose(p);
  // One symbol per line, except that data may itself hold line breaks: a new symbol starts with TYPE:
  size_t start = 0;
  while (start < all.size()) {
    size_t nl = all.find('\n', start);
    if (nl == std::string::npos) nl = all.size();
    std::string line = all.substr(start, nl - start);
    const auto colon = line.find(':');
    const bool head =
        colon != std::string::npos && colon > 0 &&
        line.substr(0, colon).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") == std::string::npos;
    if (head || out.empty())
      out.push_back(line);
    else
      out.back() += "\n" + line;
    start = nl + 1;
  }
  return out;
}

}  // namespace tavrotest
