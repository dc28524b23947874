// SPDX-License-Identifier: MIT
// Pictures on printer handles: tall pictures through the virtual printer, dot for dot (its PNG against the
// expected dots, also as raw bands in page mode); each format and option on a small fixture, the paper-width
// bound and the text size on the wire of a loopback peer; the Floyd-Steinberg dots against Pillow's own, Atkinson
// and ordered dithering against references written here; picture files, hostile ones refused with nothing sent;
// a link torn in the middle of a picture. Addresses 127.0.125.x.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TavroPos.h"
#include "last_error.h"
#include "render/Image.h"
#include "support/SimProcess.h"
#include "support/peers.h"

namespace {

using tavrotest::Bytes;

// A picture of dots, 1 black.
struct Dots {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> ink;
  uint8_t at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Dots&) const = default;
};

// A printable pattern: a black dot top left (where the picture begins), the rest from a fixed pseudo-random walk.
Dots pattern(int width, int height, unsigned seed = 1) {
  Dots d{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
  unsigned s = seed;
  for (auto& dot : d.ink) {
    s = s * 1103515245u + 12345u;
    dot = (s >> 16) % 3 == 0;
  }
  d.ink[0] = 1;
  return d;
}

// The dots as pixels of each format, on white (RGBA: black opaque, white transparent, as it is on paper).
std::vector<uint8_t> pixelsOf(const Dots& d, int32_t format, int32_t& stride) {
  const size_t n = static_cast<size_t>(d.width) * d.height;
  std::vector<uint8_t> out;
  if (format == TAVROPOS_IMAGE_MONO) {
    stride = (d.width + 7) / 8;
    out.assign(static_cast<size_t>(stride) * d.height, 0);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        if (d.at(x, y)) out[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return out;
  }
  const int bytes = format == TAVROPOS_IMAGE_GREY ? 1 : format == TAVROPOS_IMAGE_RGB ? 3 : 4;
  stride = d.width * bytes;
  out.resize(n * bytes);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t v = d.ink[i] ? 0 : 255;
    for (int c = 0; c < bytes; ++c) out[i * bytes + c] = v;
    if (bytes == 4) out[i * 4 + 3] = d.ink[i] ? 255 : 0;
  }
  return out;
}

Dots inverted(Dots d) {
  for (auto& dot : d.ink) dot ^= 1;
  return d;
}

// What a picture call sent: ESC @, ESC a n, then GS v 0 bands; the bands joined into one picture.
struct Sent {
  int alignment = -1;
  int bands = 0;
  Dots dots;
  std::string error;  // what did not parse
};

// `width` dots across: a band left narrower (the white on its right left out) is white beyond its bytes; ESC J n
// (a white band) is n white rows.
Sent parse(const Bytes& b, int width) {
  Sent s;
  if (b.size() < 5 || b[0] != 0x1B || b[1] != 0x40 || b[2] != 0x1B || b[3] != 0x61)
    return s.error = "no ESC @ ESC a", s;
  s.alignment = b[4];
  s.dots.width = width;
  size_t i = 5;
  while (i < b.size()) {
    if (b.size() - i >= 3 && b[i] == 0x1B && b[i + 1] == 0x4A) {
      s.dots.ink.insert(s.dots.ink.end(), static_cast<size_t>(b[i + 2]) * width, 0);
      s.dots.height += b[i + 2];
      i += 3;
      continue;
    }
    if (b.size() - i < 8 || b[i] != 0x1D || b[i + 1] != 0x76 || b[i + 2] != 0x30 || b[i + 3] != 0)
      return s.error = "no GS v 0 at byte " + std::to_string(i), s;
    const int rowBytes = b[i + 4] | b[i + 5] << 8, rows = b[i + 6] | b[i + 7] << 8;
    i += 8;
    if (rowBytes * 8 > (width + 7) / 8 * 8) return s.error = "a band wider than the picture", s;
    if (b.size() - i < static_cast<size_t>(rowBytes) * rows) return s.error = "band cut short", s;
    for (int r = 0; r < rows; ++r, i += static_cast<size_t>(rowBytes))
      for (int x = 0; x < width; ++x) s.dots.ink.push_back(x < rowBytes * 8 && (b[i + x / 8] >> (7 - x % 8)) & 1);
    s.dots.height += rows;
    ++s.bands;
  }
  return s;
}

// Bytes a picture of width x height dots takes on the wire.
size_t wireSize(int width, int height) {
  const size_t rowBytes = (width + 7) / 8, bandRows = (TAVROPOS_IMAGE_FRAME_CAPACITY - 13) / rowBytes;
  const size_t bands = (height + bandRows - 1) / bandRows;
  return 5 + bands * 8 + rowBytes * height;
}

// A handle on a loopback peer that reads what each call sends.
struct WirePrinter {
  tavrotest::Listener peer;
  TavroPos_Printer* printer = nullptr;
  explicit WirePrinter(const std::string& address, int32_t family = 0, int receiveBuffer = 0)
      : peer(address, 9100, receiveBuffer) {
    printer = TavroPos_Open(address.c_str(), family);
    if (printer && !peer.accept()) printer = nullptr;
  }
  ~WirePrinter() {
    if (printer) TavroPos_Close(printer);
  }
  Sent print(const Dots& d, int32_t format, int32_t options, int fittedWidth, int fittedHeight) {
    int32_t stride = 0;
    const auto pixels = pixelsOf(d, format, stride);
    if (TavroPos_PrintImage(printer, pixels.data(), d.width, d.height, stride, format, options) != 1) {
      std::string words;
      lastError(&words);
      Sent s;
      s.error = "refused: " + words;
      return s;
    }
    return parse(peer.read(wireSize(fittedWidth, fittedHeight)), fittedWidth);
  }
};

// ---- Every band through the virtual printer -------------------------------------------------------------------

struct SimPrinter {
  tavrotest::SimProcess sim;
  TavroPos_Printer* printer = nullptr;
  explicit SimPrinter(const std::string& address) : sim({"--listen", address + ":9100", "--no-serial", "--no-web"}) {
    if (sim.waitReady()) printer = TavroPos_Open(address.c_str(), 0);
  }
  ~SimPrinter() {
    if (printer) TavroPos_Close(printer);
  }
  // The dots of receipt n's print area, rows from its first ink on, as tall as `height`; empty when unreadable.
  Dots printed(int n, int width, int height, std::string& why) {
    if (!sim.waitReceipt(n)) return why = "no receipt " + std::to_string(n) + "\n" + sim.log(), Dots{};
    tavrosim::Image png;
    if (!tavrosim::readPng(sim.receiptPath(n, "png"), png, why)) return {};
    const int edge = (png.width - TAVROPOS_PAPER_WIDTH_DEFAULT) / 2;
    int top = 0;
    while (top < png.height && png.row(top)[edge] >= 128) ++top;
    Dots d{width, height, {}};
    long outside = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        const uint8_t dot = png.row(y)[x] < 128;
        const bool inside = y >= top && y < top + height && x >= edge && x < edge + width;
        if (inside) d.ink.push_back(dot);
        outside += !inside && dot;
      }
    if (static_cast<int>(d.ink.size()) != width * height) why = "the picture runs off the receipt";
    if (outside) why = std::to_string(outside) + " dots outside the picture";
    return d;
  }
};

struct BandCase {
  int host;  // 127.0.125.host
  int width;
  int height;  // more rows than one band holds
  // Rows whiteFrom..whiteTo - 1 are white from column whiteLeft on: whole white bands go out as paper feed,
  // white on the right of a band is left out.
  int whiteFrom = 0, whiteTo = 0, whiteLeft = 0;
};

class Bands : public ::testing::TestWithParam<BandCase> {};

// A picture taller than a band is one picture, dot for dot, whatever its width (also none a multiple of 8).
TEST_P(Bands, PrintAsOnePictureDotForDot) {
  const BandCase c = GetParam();
  SimPrinter p("127.0.125." + std::to_string(c.host));
  ASSERT_NE(p.printer, nullptr) << p.sim.log();
  Dots want = pattern(c.width, c.height, static_cast<unsigned>(c.width));
  for (int y = c.whiteFrom; y < c.whiteTo; ++y)
    std::fill_n(want.ink.begin() + y * c.width + c.whiteLeft, c.width - c.whiteLeft, uint8_t{0});
  int32_t stride = 0;
  const auto pixels = pixelsOf(want, TAVROPOS_IMAGE_GREY, stride);
  ASSERT_EQ(TavroPos_PrintImage(p.printer, pixels.data(), c.width, c.height, stride, TAVROPOS_IMAGE_GREY,
                                TAVROPOS_DITHER_THRESHOLD),
            1);
  ASSERT_EQ(TavroPos_Cut(p.printer, 0, 0), 1);
  std::string why;
  const Dots got = p.printed(1, c.width, c.height, why);
  EXPECT_EQ(why, "");
  EXPECT_TRUE(got == want) << c.width << " x " << c.height;
}

INSTANTIATE_TEST_SUITE_P(Widths, Bands,
                         ::testing::Values(BandCase{11, 203, 300}, BandCase{12, 576, 130}, BandCase{13, 13, 2100},
                                           BandCase{14, 384, 200}, BandCase{15, 576, 300, 50, 180},
                                           BandCase{16, 100, 900, 0, 900, 37}));

// Raw GS v 0 bands in page mode (ESC L ... FF) join without a seam too.
TEST(Bands, JoinInPageMode) {
  SimPrinter p("127.0.125.20");
  ASSERT_NE(p.printer, nullptr) << p.sim.log();
  const Dots want = pattern(96, 150, 7);
  Bytes job = {0x1B, 0x40, 0x1B, 0x4C};
  for (int top = 0; top < want.height; top += 50) {
    const Bytes head = {0x1D, 0x76, 0x30, 0x00, 12, 0, 50, 0};
    job.insert(job.end(), head.begin(), head.end());
    for (int y = top; y < top + 50; ++y)
      for (int b = 0; b < 12; ++b) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) byte = static_cast<uint8_t>(byte << 1 | want.at(b * 8 + bit, y));
        job.push_back(byte);
      }
  }
  job.push_back(0x0C);
  ASSERT_EQ(TavroPos_Write(p.printer, job.data(), static_cast<int32_t>(job.size())), 1);
  ASSERT_EQ(TavroPos_Cut(p.printer, 1, 0), 1);
  std::string why;
  const Dots got = p.printed(1, want.width, want.height, why);
  EXPECT_EQ(why, "");
  EXPECT_TRUE(got == want);
}

// ---- Formats, options, paper width on the wire ----------------------------------------------------------------

TEST(Formats, EachGivesTheSameDots) {
  WirePrinter w("127.0.125.30");
  ASSERT_NE(w.printer, nullptr);
  const Dots want = pattern(21, 9, 3);
  for (int32_t format : {TAVROPOS_IMAGE_GREY, TAVROPOS_IMAGE_RGB, TAVROPOS_IMAGE_RGBA, TAVROPOS_IMAGE_MONO})
    for (int32_t dither : {TAVROPOS_DITHER_FLOYD_STEINBERG, TAVROPOS_DITHER_ATKINSON, TAVROPOS_DITHER_ORDERED,
                           TAVROPOS_DITHER_THRESHOLD}) {
      SCOPED_TRACE("format " + std::to_string(format) + ", dithering " + std::to_string(dither));
      // Black and white need no dithering: every method keeps them as they are.
      const Sent s = w.print(want, format, dither, 21, 9);
      ASSERT_EQ(s.error, "");
      EXPECT_EQ(s.alignment, 0);
      EXPECT_TRUE(s.dots == want);
      const Sent i = w.print(want, format, dither | TAVROPOS_IMAGE_INVERT, 21, 9);
      EXPECT_TRUE(i.dots == inverted(want));
    }
  EXPECT_TRUE(w.peer.drain().empty());
}

// Row padding beyond the width (a stride larger than the row) is never read as dots.
TEST(Formats, StrideSkipsPadding) {
  WirePrinter w("127.0.125.31");
  ASSERT_NE(w.printer, nullptr);
  const std::vector<uint8_t> pixels = {0, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};  // 3 x 2, stride 6
  ASSERT_EQ(TavroPos_PrintImage(w.printer, pixels.data(), 3, 2, 6, TAVROPOS_IMAGE_GREY, TAVROPOS_DITHER_THRESHOLD), 1);
  const Sent s = parse(w.peer.read(wireSize(3, 2)), 3);
  EXPECT_TRUE(s.dots == (Dots{3, 2, {1, 0, 1, 0, 1, 0}}));
}

// White on the right of a left-aligned picture is left out, its white bands are paper feed; a centred picture keeps
// its width, which places it.
TEST(Formats, WhiteLeftOutOnlyWhereItKeepsThePlace) {
  WirePrinter w("127.0.125.34");
  ASSERT_NE(w.printer, nullptr);
  Dots d{64, 120, std::vector<uint8_t>(64 * 120)};
  for (int y = 0; y < 10; ++y) d.ink[static_cast<size_t>(y) * 64 + 3] = 1;  // a dot in byte 0 of the first rows
  int32_t stride = 0;
  const auto pixels = pixelsOf(d, TAVROPOS_IMAGE_GREY, stride);
  ASSERT_EQ(TavroPos_PrintImage(w.printer, pixels.data(), 64, 120, stride, TAVROPOS_IMAGE_GREY, 0), 1);
  // One band of 120 rows of one byte each (64 dots: 508 rows to a band).
  const Bytes left = w.peer.drain();
  EXPECT_EQ(tavrotest::hex(Bytes(left.begin(), left.begin() + 13)), "1B 40 1B 61 00 1D 76 30 00 01 00 78 00");
  EXPECT_EQ(left.size(), 13u + 120u);
  EXPECT_TRUE(parse(left, 64).dots == d);
  ASSERT_EQ(TavroPos_PrintImage(w.printer, pixels.data(), 64, 120, stride, TAVROPOS_IMAGE_GREY, TAVROPOS_IMAGE_CENTER),
            1);
  const Bytes centred = w.peer.drain();
  EXPECT_EQ(centred.size(), 13u + 120u * 8);
  EXPECT_TRUE(parse(centred, 64).dots == d);
  // A white picture is paper feed alone.
  const std::vector<uint8_t> white(64 * 300, 255);
  ASSERT_EQ(TavroPos_PrintImage(w.printer, white.data(), 64, 300, 64, TAVROPOS_IMAGE_GREY, 0), 1);
  EXPECT_EQ(tavrotest::hex(w.peer.drain()), "1B 40 1B 61 00 1B 4A FF 1B 4A 2D");
}

struct FitCase {
  int paper;  // 0: the default
  int width, height;
  int32_t options;
  int fittedWidth, fittedHeight;  // 0: refused
  int alignment;
};

const FitCase kFits[] = {
    {0, 600, 10, 0, 576, 10, 0},                          // wider than the paper: scaled down
    {0, 1152, 40, TAVROPOS_IMAGE_CENTER, 576, 20, 1},     // to half
    {0, 600, 10, TAVROPOS_IMAGE_NO_SCALE, 0, 0, 0},       // never scaled: refused
    {0, 100, 10, TAVROPOS_IMAGE_RIGHT, 100, 10, 2},       // narrower: as it is
    {0, 100, 10, TAVROPOS_IMAGE_SCALE_UP, 576, 58, 0},    // unless asked
    {384, 576, 30, 0, 384, 20, 0},                        // 58 mm paper
    {384, 384, 30, TAVROPOS_IMAGE_NO_SCALE, 384, 30, 0},  // just fits
    {384, 385, 30, TAVROPOS_IMAGE_NO_SCALE, 0, 0, 0},     // one dot too wide
    {TAVROPOS_PAPER_WIDTH_MAX, 2000, 10, 0, 832, 4, 0},   // the widest paper
};

TEST(PaperWidth, PicturesFitTheirPaper) {
  WirePrinter w("127.0.125.32");
  ASSERT_NE(w.printer, nullptr);
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " on " + std::to_string(c.paper));
    ASSERT_EQ(TavroPos_SetPaperWidth(w.printer, c.paper ? c.paper : TAVROPOS_PAPER_WIDTH_DEFAULT), 1);
    const Dots black{c.width, c.height, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height, 1)};
    const Sent s = w.print(black, TAVROPOS_IMAGE_GREY, c.options, c.fittedWidth, c.fittedHeight);
    if (c.fittedWidth == 0) {
      std::string words;
      EXPECT_EQ(lastError(&words), TAVROPOS_E_IMAGE_TOO_LARGE);
      EXPECT_NE(words.find("wider than the paper's " + std::to_string(c.paper ? c.paper : 576)), std::string::npos);
      EXPECT_TRUE(w.peer.drain().empty());
      continue;
    }
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.alignment, c.alignment);
    EXPECT_EQ(s.dots.width, c.fittedWidth);
    EXPECT_EQ(s.dots.height, c.fittedHeight);
    EXPECT_EQ(std::count(s.dots.ink.begin(), s.dots.ink.end(), 1), c.fittedWidth * c.fittedHeight);
  }
  // A new handle on the same slot starts from 80 mm paper again.
  TavroPos_Close(w.printer);
  w.printer = TavroPos_Open("127.0.125.32", 0);
  ASSERT_TRUE(w.peer.accept());
  const Dots wide{600, 1, std::vector<uint8_t>(600, 1)};
  EXPECT_EQ(w.print(wide, TAVROPOS_IMAGE_GREY, 0, 576, 1).dots.height, 1);
}

// ---- Text size, feed and cut ----------------------------------------------------------------------------------

TEST(TextSize, TheTwinsTextKeepsIt) {
  WirePrinter w("127.0.125.33");
  ASSERT_NE(w.printer, nullptr);
  const std::string header(tavrotest::kTextHeader.substr(0, 11));
  const std::string style(tavrotest::kTextHeader.substr(11));
  const auto asBytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  ASSERT_EQ(TavroPos_SetTextSize(w.printer, 2, 3), 1);
  ASSERT_EQ(TavroPos_ImprimeTexto(w.printer, "AB", 0, 0, 0, 0), 1);
  EXPECT_EQ(tavrotest::hex(w.peer.drain()),
            tavrotest::hex(asBytes(std::string("\x1D\x21\x12", 3) + header + "\x1D\x21\x12" + style + "AB\n")));
  // Back to the normal size: the text frames are the flat exports' again.
  ASSERT_EQ(TavroPos_SetTextSize(w.printer, 1, 1), 1);
  ASSERT_EQ(TavroPos_ImprimeTexto(w.printer, "AB", 0, 0, 0, 0), 1);
  EXPECT_EQ(tavrotest::hex(w.peer.drain()),
            tavrotest::hex(asBytes(std::string("\x1D\x21\x00", 3) + tavrotest::kTextHeader + "AB\n")));
  // The longest text still fits while no size is set; with one, its 3 bytes are the text's.
  const std::string longest(TAVROPOS_IMPRIMETEXTO_MAX, 'a');
  ASSERT_EQ(TavroPos_SetTextSize(w.printer, 1, 2), 1);
  EXPECT_EQ(TavroPos_ImprimeTexto(w.printer, longest.c_str(), 0, 0, 0, 0), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_ARGUMENT);
  EXPECT_EQ(TavroPos_ImprimeTexto(w.printer, longest.substr(3).c_str(), 0, 0, 0, 0), 1);
  EXPECT_EQ(w.peer.read(3 + TAVROPOS_TEXT_FRAME_CAPACITY).size(), 3u + TAVROPOS_TEXT_FRAME_CAPACITY);
}

// ---- Dithering against independent references -----------------------------------------------------------------

constexpr int kGreyWidth = 256, kGreyHeight = 192;

// A smooth grey picture with every level: a ramp across, waves on it, and a flat band of each of a few greys.
std::vector<uint8_t> greyPicture() {
  std::vector<uint8_t> g(kGreyWidth * kGreyHeight);
  for (int y = 0; y < kGreyHeight; ++y)
    for (int x = 0; x < kGreyWidth; ++x) {
      double v = x + 40 * std::sin(y / 9.0) * std::cos(x / 13.0);
      if (y >= 160) v = 32 * ((x / 32) % 8) + 16;
      g[static_cast<size_t>(y) * kGreyWidth + x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  return g;
}

// Mean absolute difference between the grey picture and dots (black 0, white 255) seen through a light blur
// (the eye at reading distance): a 5 x 5 binomial kernel, over the rows and columns it covers whole.
double blurredError(const std::vector<uint8_t>& grey, const Dots& dots) {
  static const double k[5] = {1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0};
  double sum = 0;
  int n = 0;
  for (int y = 2; y < kGreyHeight - 2; ++y)
    for (int x = 2; x < kGreyWidth - 2; ++x) {
      double seen = 0;
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) seen += k[j] * k[i] * (dots.at(x + i - 2, y + j - 2) ? 0 : 255);
      sum += std::abs(seen - grey[static_cast<size_t>(y) * kGreyWidth + x]);
      ++n;
    }
  return sum / n;
}

std::string scratchDir() {
  const std::string dir = std::filesystem::temp_directory_path() / ("tavropos-images-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Pillow's own Floyd-Steinberg: Image.convert("1") of the same grey picture, read back from a PBM.
Dots pillowDots(const std::vector<uint8_t>& grey) {
  const std::string dir = scratchDir(), in = dir + "/grey.pgm", out = dir + "/pillow.pbm";
  {
    std::ofstream f(in, std::ios::binary);
    f << "P5\n" << kGreyWidth << " " << kGreyHeight << "\n255\n";
    f.write(reinterpret_cast<const char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
  }
  const std::string cmd = TAVROPOS_PYTHON
                          " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert(\"1\")"
                          ".save(sys.argv[2])' " +
                          in + " " + out;
  if (std::system(cmd.c_str()) != 0) return {};
  const std::string pbm = tavrotest::readFile(out);
  // P4, width, height, one white-space byte, then rows of whole bytes with 1 black.
  size_t at = 0;
  for (int fields = 0; fields < 3; ++fields) {
    while (at < pbm.size() && (std::isspace(static_cast<unsigned char>(pbm[at])) || pbm[at] == '#'))
      if (pbm[at] == '#')
        at = pbm.find('\n', at);
      else
        ++at;
    while (at < pbm.size() && !std::isspace(static_cast<unsigned char>(pbm[at]))) ++at;
  }
  ++at;
  Dots d{kGreyWidth, kGreyHeight, {}};
  const int rowBytes = (kGreyWidth + 7) / 8;
  if (pbm.size() < at + static_cast<size_t>(rowBytes) * kGreyHeight) return {};
  for (int y = 0; y < kGreyHeight; ++y)
    for (int x = 0; x < kGreyWidth; ++x)
      d.ink.push_back((static_cast<uint8_t>(pbm[at + y * rowBytes + x / 8]) >> (7 - x % 8)) & 1);
  return d;
}

Dots printedGrey(WirePrinter& w, const std::vector<uint8_t>& grey, int32_t dither) {
  EXPECT_EQ(
      TavroPos_PrintImage(w.printer, grey.data(), kGreyWidth, kGreyHeight, kGreyWidth, TAVROPOS_IMAGE_GREY, dither), 1);
  // Its white on the right may be left out: what came until the peer is quiet.
  const Sent s = parse(w.peer.drain(300), kGreyWidth);
  EXPECT_EQ(s.error, "");
  return s.dots;
}

TEST(Dithering, FloydSteinbergAtLeastAsCloseAsPillows) {
  WirePrinter w("127.0.125.40");
  ASSERT_NE(w.printer, nullptr);
  const auto grey = greyPicture();
  const Dots pillow = pillowDots(grey);
  ASSERT_EQ(pillow.ink.size(), grey.size()) << "Pillow did not convert the picture";
  const Dots mine = printedGrey(w, grey, TAVROPOS_DITHER_FLOYD_STEINBERG);
  const double ours = blurredError(grey, mine), theirs = blurredError(grey, pillow);
  std::printf("blurred mean absolute error: library %.2f, Pillow %.2f grey levels\n", ours, theirs);
  EXPECT_LE(ours, theirs);
  // Threshold, which does not dither, is far worse: the measure tells dithering apart.
  EXPECT_GT(blurredError(grey, printedGrey(w, grey, TAVROPOS_DITHER_THRESHOLD)), 2 * theirs);
}

// Atkinson, written from its description: an eighth of the error, in whole grey levels rounded down, to the two
// pixels on the right, three below and one two rows down.
Dots atkinsonReference(const std::vector<uint8_t>& grey) {
  std::vector<int> v(grey.begin(), grey.end());
  Dots d{kGreyWidth, kGreyHeight, std::vector<uint8_t>(grey.size())};
  const auto add = [&](int x, int y, int e) {
    if (x >= 0 && x < kGreyWidth && y < kGreyHeight) v[static_cast<size_t>(y) * kGreyWidth + x] += e;
  };
  for (int y = 0; y < kGreyHeight; ++y)
    for (int x = 0; x < kGreyWidth; ++x) {
      const int value = v[static_cast<size_t>(y) * kGreyWidth + x];
      const bool black = value < 128;
      d.ink[static_cast<size_t>(y) * kGreyWidth + x] = black;
      const int share = (value - (black ? 0 : 255)) >> 3;
      add(x + 1, y, share), add(x + 2, y, share), add(x - 1, y + 1, share), add(x, y + 1, share),
          add(x + 1, y + 1, share), add(x, y + 2, share);
    }
  return d;
}

// Bayer's 8 x 8 matrix built by its recursion M(2n) = [4M, 4M+2; 4M+3, 4M+1]; black where grey < 4 m + 2.
Dots orderedReference(const std::vector<uint8_t>& grey) {
  int m[8][8] = {{0}};
  for (int size = 1; size < 8; size *= 2)
    for (int y = size - 1; y >= 0; --y)
      for (int x = size - 1; x >= 0; --x) {
        const int base = 4 * m[y][x];
        m[y][x] = base, m[y][x + size] = base + 2, m[y + size][x] = base + 3, m[y + size][x + size] = base + 1;
      }
  Dots d{kGreyWidth, kGreyHeight, std::vector<uint8_t>(grey.size())};
  for (int y = 0; y < kGreyHeight; ++y)
    for (int x = 0; x < kGreyWidth; ++x)
      d.ink[static_cast<size_t>(y) * kGreyWidth + x] =
          grey[static_cast<size_t>(y) * kGreyWidth + x] < 4 * m[y % 8][x % 8] + 2;
  return d;
}

TEST(Dithering, AtkinsonAndOrderedMatchTheirReferences) {
  WirePrinter w("127.0.125.41");
  ASSERT_NE(w.printer, nullptr);
  const auto grey = greyPicture();
  EXPECT_TRUE(printedGrey(w, grey, TAVROPOS_DITHER_ATKINSON) == atkinsonReference(grey));
  EXPECT_TRUE(printedGrey(w, grey, TAVROPOS_DITHER_ORDERED) == orderedReference(grey));
}

// ---- Picture files --------------------------------------------------------------------------------------------

// Writes the fixture pattern as a picture file with Pillow (PNG, BMP, GIF, JPEG), or hostile files with Python's
// zlib; the path.
std::string pythonFile(const std::string& name, const std::string& script) {
  const std::string path = scratchDir() + "/" + name;
  const std::string cmd = TAVROPOS_PYTHON " -c '" + script + "' " + path;
  return std::system(cmd.c_str()) == 0 ? path : "";
}

// A PNG of width x height grey pixels whose compressed rows are `rows` bytes of zeros (a filter byte and
// black for each row when they match the size; anything else when they lie).
std::string pngScript(long width, long height, long rows) {
  return "import sys, zlib, struct\n"
         "def chunk(t, d): return struct.pack(\">I\", len(d)) + t + d + struct.pack(\">I\", zlib.crc32(t + d))\n"
         "ihdr = struct.pack(\">IIBBBBB\", " +
         std::to_string(width) + ", " + std::to_string(height) +
         ", 8, 0, 0, 0, 0)\n"
         "data = zlib.compress(bytes(" +
         std::to_string(rows) +
         "), 9)\n"
         "open(sys.argv[1], \"wb\").write(b\"\\x89PNG\\r\\n\\x1a\\n\" + chunk(b\"IHDR\", ihdr) + chunk(b\"IDAT\", "
         "data) + chunk(b\"IEND\", b\"\"))\n";
}

TEST(Files, EachKindPrintsItsPicture) {
  WirePrinter w("127.0.125.50");
  ASSERT_NE(w.printer, nullptr);
  // Blocks of 8 x 8 (so JPEG's blocks keep them black and white), with a transparent corner in the PNG.
  const std::string draw =
      "import sys; from PIL import Image\n"
      "im = Image.new(\"RGBA\", (40, 24), (255, 255, 255, 255))\n"
      "for y in range(24):\n"
      "  for x in range(40):\n"
      "    if (x // 8 + y // 8) % 2 == 0: im.putpixel((x, y), (0, 0, 0, 255 if x >= 8 or y >= 8 else 0))\n"
      "p = sys.argv[1]\n"
      "im = im if p.endswith(\".png\") else im.convert(\"RGB\") if not p.endswith(\".gif\") else im.convert(\"L\")\n"
      "im.save(p, quality=100) if p.endswith(\".jpg\") else im.save(p)\n";
  Dots want{40, 24, {}};
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) want.ink.push_back((x / 8 + y / 8) % 2 == 0);
  for (const char* kind : {"png", "bmp", "gif", "jpg"}) {
    SCOPED_TRACE(kind);
    const std::string path = pythonFile(std::string("checks.") + kind, draw);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(TavroPos_PrintImageFile(w.printer, path.c_str(), TAVROPOS_DITHER_THRESHOLD), 1);
    const Sent s = parse(w.peer.read(wireSize(40, 24)), 40);
    ASSERT_EQ(s.error, "");
    Dots expected = want;
    if (std::string(kind) == "png")  // the transparent corner is paper
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) expected.ink[static_cast<size_t>(y) * 40 + x] = 0;
    EXPECT_TRUE(s.dots == expected);
  }
}

// A PNG whose tRNS chunk makes one colour transparent (grey, RGB or a palette): that colour is paper, wherever
// the header's channels leave the key out.
TEST(Files, AColourKeyIsPaper) {
  WirePrinter w("127.0.125.52");
  ASSERT_NE(w.printer, nullptr);
  // 16 x 8: the left half black under the key, the right half a dark grey that is not.
  const std::string head =
      "import sys; from PIL import Image\n"
      "def draw(im, key, dark):\n"
      "  for y in range(8):\n"
      "    for x in range(16): im.putpixel((x, y), key if x < 8 else dark)\n"
      "  im.save(sys.argv[1], transparency=key)\n";
  const struct {
    const char* name;
    const char* draw;
  } cases[] = {
      {"grey", "draw(Image.new(\"L\", (16, 8)), 0, 16)\n"},
      {"rgb", "draw(Image.new(\"RGB\", (16, 8)), (0, 0, 0), (16, 16, 16))\n"},
      {"palette",
       "im = Image.new(\"P\", (16, 8)); im.putpalette([0, 0, 0, 16, 16, 16] + [255] * 762); draw(im, 0, 1)\n"},
  };
  Dots want{16, 8, {}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) want.ink.push_back(x >= 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = pythonFile(std::string("key-") + c.name + ".png", head + c.draw);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(TavroPos_PrintImageFile(w.printer, path.c_str(), TAVROPOS_DITHER_THRESHOLD), 1);
    const Bytes sent = w.peer.read(5 + 8 + 2 * 8);
    const Sent s = parse(sent, 16);
    ASSERT_EQ(s.error, "");
    EXPECT_TRUE(s.dots == want);
    EXPECT_TRUE(w.peer.drain(50).empty());
  }
  std::filesystem::remove_all(scratchDir());
}

// The first picture a thread prints decodes as any later one does: a JPEG's and a GIF's header need the decoder's
// own memory, whatever the thread decoded before (here nothing).
TEST(Files, AThreadsFirstPictureDecodes) {
  WirePrinter w("127.0.125.53");
  ASSERT_NE(w.printer, nullptr);
  const std::string draw =
      "import sys; from PIL import Image\n"
      "im = Image.new(\"L\", (16, 8), 255)\n"
      "for y in range(8): im.putpixel((0, y), 0)\n"
      "im.save(sys.argv[1], quality=100)\n";
  Dots want{16, 8, {}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) want.ink.push_back(x == 0);
  for (const char* kind : {"jpg", "gif"}) {
    SCOPED_TRACE(kind);
    const std::string path = pythonFile(std::string("first.") + kind, draw);
    ASSERT_FALSE(path.empty());
    int32_t result = -1;
    std::string words;
    std::thread([&] {
      result = TavroPos_PrintImageFile(w.printer, path.c_str(), TAVROPOS_DITHER_THRESHOLD);
      lastError(&words);
    }).join();
    ASSERT_EQ(result, 1) << words;
    const Sent s = parse(w.peer.read(5 + 8 + 8), 16);
    ASSERT_EQ(s.error, "");
    EXPECT_TRUE(s.dots == want);
  }
  std::filesystem::remove_all(scratchDir());
}

// A JPEG whose scan takes Huffman tables it never defines is read the same whatever the host's freed memory
// holds: the decoder's memory starts zeroed.
TEST(Files, TheHostsFreedMemoryIsNeverRead) {
  WirePrinter w("127.0.125.54");
  ASSERT_NE(w.printer, nullptr);
  const std::string path =
      pythonFile("undefined-tables.jpg",
                 "import sys, io; from PIL import Image\n"
                 "im = Image.new(\"L\", (64, 64))\n"
                 "for y in range(64):\n"
                 "  for x in range(64): im.putpixel((x, y), (x * 4) ^ (y * 4))\n"
                 "b = io.BytesIO(); im.save(b, \"JPEG\", quality=90); d = bytearray(b.getvalue())\n"
                 "i = d.index(b\"\\xff\\xda\"); d[i + 6] = 0x11\n"
                 "open(sys.argv[1], \"wb\").write(d)\n");
  ASSERT_FALSE(path.empty());
  std::vector<std::string> outcomes;
  for (const int fill : {0x00, 0xFF, 0x7F, 0x00}) {
    // Freed blocks of the sizes the decoder takes, holding `fill`.
    std::vector<void*> blocks;
    for (size_t size = 64; size <= (size_t{1} << 17); size += size / 4 + 8) {
      blocks.push_back(std::malloc(size));
      std::memset(blocks.back(), fill, size);
    }
    for (void* b : blocks) std::free(b);
    const int32_t result = TavroPos_PrintImageFile(w.printer, path.c_str(), TAVROPOS_DITHER_THRESHOLD);
    std::string words;
    if (result != 1) lastError(&words);
    outcomes.push_back(std::to_string(result) + " " + words + " " + tavrotest::hex(w.peer.drain(50)));
  }
  for (size_t i = 1; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i], outcomes[0]) << "fill " << i;
  std::filesystem::remove_all(scratchDir());
}

struct HostileCase {
  const char* name;
  std::string script;  // writes the file; empty: the name is a path as it is
  int32_t code;
  const char* words;
};

TEST(Files, HostileOnesAreRefusedWithNothingSent) {
  WirePrinter w("127.0.125.51");
  ASSERT_NE(w.printer, nullptr);
  const std::string good = pngScript(64, 64, 65 * 64);
  const HostileCase cases[] = {
      {"truncated.png",
       good + "import os; f = sys.argv[1]; b = open(f, \"rb\").read(); open(f, \"wb\").write(b[:60])\n",
       TAVROPOS_E_BAD_IMAGE, "the picture is damaged or truncated"},
      // The header says 4000 x 4000 (allowed), the data holds 64 rows of 64.
      {"lying.png", pngScript(4000, 4000, 65 * 64), TAVROPOS_E_BAD_IMAGE, "the picture is damaged or truncated"},
      {"large.png", pngScript(5000, 5000, 100), TAVROPOS_E_IMAGE_TOO_LARGE,
       "the picture is 5000 x 5000 pixels, more than the 16777216 this library decodes"},
      {"huge.png", pngScript(100000, 100000, 100), TAVROPOS_E_IMAGE_TOO_LARGE,
       "the picture is larger than the 16777216 pixels this library decodes"},
      // A small picture whose compressed data inflates to 200 MB.
      {"bomb.png", pngScript(100, 100, 200000000), TAVROPOS_E_BAD_IMAGE, "the picture is damaged or truncated"},
      // A JPEG Huffman table of 2040 codes (lengths 9 to 16, 255 each), which the decoder would write past its 256.
      {"huffman.jpg",
       "import sys; n = 8 * 255\n"
       "t = bytes([0] * 9 + [255] * 8) + bytes(n)\n"
       "open(sys.argv[1], \"wb\").write(b\"\\xff\\xd8\\xff\\xc4\" + (2 + len(t)).to_bytes(2, \"big\") + t + "
       "b\"\\xff\\xd9\")\n",
       TAVROPOS_E_BAD_IMAGE, "the picture is damaged or truncated (a Huffman table of more than 256 codes)"},
      // The same table after 65529 bytes of an APP0 segment: its FF C4 across the scan's 64 KiB steps.
      {"huffman-far.jpg",
       "import sys; n = 8 * 255\n"
       "t = bytes([0] * 9 + [255] * 8) + bytes(n)\n"
       "app = b\"\\xff\\xe0\" + (2 + 65529).to_bytes(2, \"big\") + bytes(65529)\n"
       "open(sys.argv[1], \"wb\").write(b\"\\xff\\xd8\" + app + b\"\\xff\\xc4\" + (2 + len(t)).to_bytes(2, \"big\") + "
       "t + "
       "b\"\\xff\\xd9\")\n",
       TAVROPOS_E_BAD_IMAGE, "the picture is damaged or truncated (a Huffman table of more than 256 codes)"},
      {"notes.txt", "import sys; open(sys.argv[1], \"w\").write(\"not a picture at all\\n\" * 100)\n",
       TAVROPOS_E_BAD_IMAGE, "not a PNG, JPEG, BMP or GIF picture"},
      {"empty.png", "import sys; open(sys.argv[1], \"wb\").close()\n", TAVROPOS_E_BAD_IMAGE,
       "not a PNG, JPEG, BMP or GIF picture"},
      {"/nonexistent/logo.png", "", TAVROPOS_E_DEVICE, "cannot open the image file (No such file or directory)"},
      // Not files: a FIFO without a writer would hold the call for ever, a device never ends.
      {"fifo.png", "import os, sys; os.mkfifo(sys.argv[1])\n", TAVROPOS_E_BAD_IMAGE,
       "not a PNG, JPEG, BMP or GIF picture (not a regular file)"},
      {"folder.png", "import os, sys; os.mkdir(sys.argv[1])\n", TAVROPOS_E_BAD_IMAGE,
       "not a PNG, JPEG, BMP or GIF picture (not a regular file)"},
      {"/dev/zero", "", TAVROPOS_E_BAD_IMAGE, "not a PNG, JPEG, BMP or GIF picture (not a regular file)"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.script.empty() ? c.name : pythonFile(c.name, c.script);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(TavroPos_PrintImageFile(w.printer, path.c_str(), 0), 0);
    std::string words;
    EXPECT_EQ(lastError(&words), c.code);
    EXPECT_EQ(words.rfind(c.words, 0), 0u) << words;
    EXPECT_TRUE(w.peer.drain(50).empty());
  }
  // The good file itself prints.
  const std::string path = pythonFile("good.png", good);
  EXPECT_EQ(TavroPos_PrintImageFile(w.printer, path.c_str(), 0), 1);
  EXPECT_EQ(w.peer.read(wireSize(64, 64)).size(), wireSize(64, 64));
  std::filesystem::remove_all(scratchDir());
}

// ---- A torn link ----------------------------------------------------------------------------------------------

// A printer that stops reading in the middle of a picture: the band that does not go out tears the link, the
// picture ends there and every later call is refused at once.
TEST(TornLink, InTheMiddleOfAPicture) {
  WirePrinter w("127.0.125.60", 0, 4096);
  ASSERT_NE(w.printer, nullptr);
  const std::vector<uint8_t> grey(576 * 2000, 0x60);
  int32_t result = 1;
  for (int i = 0; i < 100 && result == 1; ++i)
    result = TavroPos_PrintImage(w.printer, grey.data(), 576, 2000, 576, TAVROPOS_IMAGE_GREY, 0);
  EXPECT_EQ(result, 0);
  std::string words;
  EXPECT_EQ(lastError(&words), TAVROPOS_E_WRITE_TIMEOUT);
  EXPECT_NE(words.find(" bytes; the link is torn"), std::string::npos) << words;
  EXPECT_EQ(TavroPos_PrintImage(w.printer, grey.data(), 576, 1, 576, TAVROPOS_IMAGE_GREY, 0), 0);
  EXPECT_EQ(lastError(), TAVROPOS_E_LINK_TORN);
  bool ended = false;
  w.peer.readToEnd(ended);
  EXPECT_TRUE(ended) << "the torn link is shut";
}

}  // namespace
