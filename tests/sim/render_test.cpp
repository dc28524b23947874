// SPDX-License-Identifier: MIT
// Paper model to pixels, checked by independent decoders (zxing-cpp for all symbols, zbar where it reads).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/Interpreter.h"
#include "render/Renderer.h"
#include "sample_receipt.h"
#include "support/Bytes.h"
#include "support/DeclaredPng.h"
#include "support/Decoders.h"
#include "support/Ink.h"
#include "support/SimProcess.h"

using namespace tavrosim;
using tavrotest::B;
using tavrotest::Box;
using tavrotest::inkBox;

namespace {

const std::string& kKey = samplereceipt::kKey;
const std::string& kQr = samplereceipt::kQr;

// Receipts that a cut closed arrive in `receipts` in the order of printing. Whatever was printed
// after the last cut, or with no cut at all, is in `open`, which is where most tests below look.
struct Paper {
  std::vector<Receipt> receipts;
  Receipt open;
};

// Feeds the whole stream in one piece to a new interpreter with a new printer state, so no style
// or setting carries over from one call to the next. The event writes into `out` by reference, so
// `out` has to be declared before the interpreter and outlive it.
Paper interpret(const std::string& bytes, int width = 576) {
  PrinterState state;
  PrinterSettings s;
  s.paperWidth = width;
  Paper out;
  Interpreter::Events ev;
  ev.receipt = [&](Receipt&& r) { out.receipts.push_back(std::move(r)); };
  Interpreter in(state, s, ev);
  in.feed(bytes);
  out.open = in.openReceipt();
  return out;
}

// One store for every `render` call, built on first use and kept until the program ends. Pointers
// got from its `find` therefore stay usable in a test, but a logo loaded here would be seen by
// later tests too.
Logos& logos() {
  static Logos l;
  return l;
}

// `EXPECT` rather than `ASSERT`, because a fatal assertion can only stand in a function that
// returns void. A renderer that fails to start is reported with its error and the test goes on.
Rendering render(const Receipt& r) {
  Renderer renderer(logos());
  EXPECT_TRUE(renderer.ok()) << renderer.error();
  return renderer.render(r);
}

// The name becomes part of a file name, so it must not hold a path separator, and a second call
// with the same name writes to the same path. The path is returned even when the write failed; the
// failure is reported here.
std::string tempPng(const Image& img, const std::string& name) {
  const std::string path = (std::filesystem::temp_directory_path() / ("tavrosim-" + name + ".png")).string();
  std::string err;
  EXPECT_TRUE(writePng(path, img, err)) << err;
  return path;
}

// Counts the rows that hold at least one pixel darker than 128. Blank rows between inked ones are
// left out, unlike in `inkColumns`, which measures an extent.
int inkRows(const Image& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    if (std::any_of(img.row(y), img.row(y) + img.width, [](uint8_t p) { return p < 128; })) ++n;
  return n;
}

// Distance from the first inked column to the last, gaps included: ink only in columns 10 and 57
// gives 48. A blank picture leaves `last` at -1, below `first`, and gives 0.
int inkColumns(const Image& img) {
  int first = img.width, last = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.row(y)[x] < 128) first = std::min(first, x), last = std::max(last, x);
  return last < first ? 0 : last - first + 1;
}

}  // namespace

TEST(Render, SampleReceiptDecodesToTheAccessKeyAndTheConsultationAddress) {
  const Paper p = interpret(samplereceipt::wire());
  ASSERT_EQ(p.receipts.size(), 1u);
  EXPECT_TRUE(p.open.empty());
  ASSERT_EQ(kQr.size(), 255u);
  const Rendering r = render(p.receipts[0]);
  EXPECT_TRUE(r.notes.empty());
  // The picture is the paper's 576 dots plus one margin on each side, whatever the receipt holds.
  EXPECT_EQ(r.image.width, 576 + 2 * Renderer::kSideMargin);
  const auto reads = tavrotest::zxingAll(r.image);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0], (tavrotest::Read{"Code128", kKey}));
  EXPECT_EQ(reads[1], (tavrotest::Read{"QRCode", kQr}));
  auto zbar = tavrotest::zbarAll(tempPng(r.image, "sample"));
  std::sort(zbar.begin(), zbar.end());  // zbar's order is its own
  // After the sort "CODE-128" comes before "QR-Code", as C sorts before Q.
  EXPECT_EQ(zbar, (std::vector<std::string>{"CODE-128:" + kKey, "QR-Code:" + kQr}));
}

// `text` is compared only with what zxing-cpp reads, so a case without `zxingFormat` is checked
// through `zbar` alone, whose string holds both the symbology and the text.
struct SymbolCase {
  const char* name;
  std::string bytes;
  const char* zxingFormat;
  std::string text;
  const char* zbar;  // nullptr: zbar does not read this symbology
};

// Where the data leaves out the check digit, the expected text includes it: UPC-A 12345678901 has
// the weighted sum 3 × 26 + 20 = 98, so 2 is added. UPC-E is also shortened: 01200000345 drops its
// inner zeros to 0123450, and the check digit 5 makes 01234505.
TEST(Render, EverySymbologyDecodes) {
  const std::string qrData = "Ação 1234567890ABC";  // bytes of Windows-1252 are not UTF-8: keep ASCII for QR
  // Counted commands carry the length of their data, which must be changed along with it. In the
  // QR case 16 is the three bytes 31 50 30 plus 13 characters; in GS1-128, 35 includes both
  // characters of each "{1". The older GS k forms (0 to 6) have no count and end at the 0 byte.
  const SymbolCase cases[] = {
      {"UPC-A", B({0x1D, 'h', 80, 0x1D, 'k', 0}) + "12345678901" + B({0}), "UPC-A", "123456789012",
       "UPC-A:123456789012"},
      {"UPC-E", B({0x1D, 'h', 80, 0x1D, 'k', 1}) + "01200000345" + B({0}), "UPC-E", "01234505", "UPC-E:01234505"},
      {"EAN-13", B({0x1D, 'h', 80, 0x1D, 'k', 2}) + "123456789012" + B({0}), "EAN-13", "1234567890128",
       "EAN-13:1234567890128"},
      {"EAN-8", B({0x1D, 'h', 80, 0x1D, 'k', 3}) + "1234567" + B({0}), "EAN-8", "12345670", "EAN-8:12345670"},
      {"CODE39", B({0x1D, 'w', 2, 0x1D, 'h', 80, 0x1D, 'k', 4}) + "TAVRO-39" + B({0}), "Code39", "TAVRO-39",
       "CODE-39:TAVRO-39"},
      {"ITF", B({0x1D, 'h', 80, 0x1D, 'k', 70, 10}) + "1234567890", "ITF", "1234567890", "I2/5:1234567890"},
      {"CODABAR", B({0x1D, 'w', 2, 0x1D, 'h', 80, 0x1D, 'k', 6}) + "A40156B" + B({0}), "Codabar", "A40156B",
       "Codabar:A40156B"},
      {"CODE93", B({0x1D, 'w', 2, 0x1D, 'h', 80, 0x1D, 'k', 72, 8}) + "CODE-93X", "Code93", "CODE-93X",
       "CODE-93:CODE-93X"},
      {"CODE128", B({0x1D, 'w', 2, 0x1D, 'h', 80, 0x1D, 'k', 73, 10}) + "{BTavro-12", "Code128", "Tavro-12",
       "CODE-128:Tavro-12"},
      {"QR M1",
       B({0x1D, '(', 'k', 3, 0, 0x31, 0x43, 5, 0x1D, '(', 'k', 16, 0, 0x31, 0x50, 0x30}) + "1234567890ABC" +
           B({0x1D, '(', 'k', 3, 0, 0x31, 0x51, 0x30}),
       "QRCode", "1234567890ABC", "QR-Code:1234567890ABC"},
      {"QR ESC Z", B({0x1D, 'Z', 2, 0x1B, 'Z', 0x32, 'M', 4, 13, 0}) + "1234567890ABC", "QRCode", "1234567890ABC",
       "QR-Code:1234567890ABC"},
      {"PDF417", B({0x1D, 'Z', 0, 0x1B, 'Z', 10, 2, 3, 13, 0}) + "1234567890ABC", "PDF417", "1234567890ABC", nullptr},
      {"DataMatrix", B({0x1D, 'Z', 1, 0x1B, 'Z', 0, 0, 4, 13, 0}) + "1234567890ABC", "DataMatrix", "1234567890ABC",
       nullptr},
      // AIs read from the digits: 01 has 14 digits of data and needs no FNC1 after it, 3103 has four digits.
      {"GS1-128", B({0x1D, 'w', 2, 0x1D, 'h', 80, 0x1D, 'k', 74, 35}) + "{10109501101530003" + "10ABC{13103000123",
       "Code128",
       "0109501101530003"
       "10ABC\x1D"
       "3103000123",
       nullptr},
      {"GS1 DataBar", B({0x1D, 'h', 80, 0x1D, 'k', 75, 13}) + "0123456789012", "DataBar", "01234567890128",
       "DataBar:0101234567890128"},
      {"GS1 DataBar Expanded", B({0x1D, 'w', 2, 0x1D, 'h', 80, 0x1D, 'k', 78, 18}) + "(01)09501101530003", nullptr,
       "0109501101530003", "DataBar-Exp:0109501101530003"},
      {"PDF417 truncated",
       B({0x1D, '(', 'k', 3, 0, 0x30, 0x46, 1, 0x1D, '(', 'k', 16, 0, 0x30, 0x50, 0x30}) + "1234567890ABC" +
           B({0x1D, '(', 'k', 3, 0, 0x30, 0x51, 0x30}),
       "PDF417", "1234567890ABC", nullptr},
      {"MaxiCode",
       B({0x1D, '(', 'k', 3, 0, 0x32, 0x41, 52, 0x1D, '(', 'k', 16, 0, 0x32, 0x50, 0x30}) + "1234567890ABC" +
           B({0x1D, '(', 'k', 3, 0, 0x32, 0x51, 0x30}),
       "MaxiCode", "1234567890ABC", nullptr},
      {"DataMatrix 16x16", B({0x1D, 'Z', 1, 0x1B, 'Z', 16, 16, 3, 13, 0}) + "1234567890ABC", "DataMatrix",
       "1234567890ABC", nullptr},
  };
  (void)qrData;
  for (const auto& c : cases) {
    // No case cuts the paper, so the symbol is found in the open receipt. ESC a 1 centres it.
    const Paper p = interpret(B({0x1B, 'a', 1}) + c.bytes + "\n");
    const Rendering r = render(p.open);
    EXPECT_TRUE(r.notes.empty()) << c.name << ": " << (r.notes.empty() ? "" : r.notes[0]);
    // A fatal failure leaves the whole test, not just this round of the loop, so the cases after
    // it are not run.
    ASSERT_EQ(r.symbols.size(), 1u) << c.name;
    if (c.zxingFormat) {  // nullptr: zxing-cpp 1.4 does not read it (zbar does)
      const auto reads = tavrotest::zxingAll(r.image);
      // Exactly one read: a symbol found twice, or a false find elsewhere in the picture, fails as
      // well.
      ASSERT_EQ(reads.size(), 1u) << c.name;
      EXPECT_EQ(reads[0], (tavrotest::Read{c.zxingFormat, c.text})) << c.name << " read " << reads[0].text;
    }
    if (c.zbar) {
      EXPECT_EQ(tavrotest::zbarAll(tempPng(r.image, c.name)), std::vector<std::string>{c.zbar}) << c.name;
    }
  }
}

TEST(Render, SymbolsTakeTheModuleAndHeightTheCommandsSet) {
  for (int module : {2, 3, 4}) {
    // The count 4 covers "{B", which selects the code set, as well as the two letters.
    const Paper p = interpret(B({0x1D, 'w', module, 0x1D, 'h', 50, 0x1D, 'k', 73, 4}) + "{BAB");
    const Rendering r = render(p.open);
    ASSERT_EQ(r.symbols.size(), 1u);
    EXPECT_EQ(r.symbols[0].height, 50);
    // CODE128 "AB" in set B: start, 2 data, check, stop = 4 × 11 + 13 modules.
    EXPECT_EQ(r.symbols[0].width, 57 * module);
  }
  for (int module : {1, 4, 8}) {
    const Paper p = interpret(B({0x1D, 'Z', 2, 0x1B, 'Z', 1, 'L', module, 1, 0, 'x'}));
    const Rendering r = render(p.open);
    ASSERT_EQ(r.symbols.size(), 1u);
    EXPECT_EQ(r.symbols[0].width, 21 * module);  // version 1: 21 modules
    EXPECT_EQ(r.symbols[0].height, 21 * module);
  }
}

TEST(Render, HumanReadableTextAboveAndBelow) {
  int heights[4];
  for (int hri = 0; hri < 4; ++hri) {
    // GS H takes 0 for no text, 1 for above, 2 for below and 3 for both.
    const Paper p = interpret(B({0x1D, 'H', hri, 0x1D, 'h', 40, 0x1D, 'k', 2}) + "123456789012" + B({0}));
    heights[hri] = render(p.open).image.height;
  }
  // Comparing with the height for `hri` 0 cancels the margins and the 40 dots of bars, leaving 26
  // dots for each line of text and 52 for both.
  EXPECT_EQ(heights[1] - heights[0], 24 + 2);
  EXPECT_EQ(heights[2] - heights[0], 24 + 2);
  EXPECT_EQ(heights[3] - heights[0], 2 * (24 + 2));
}

TEST(Render, ASymbolWiderThanThePaperIsRefusedWithANote) {
  // 40 letters with start and check make 42 × 11 modules, and the stop 13 more: 475. At 6 dots
  // each that is 2850 dots, far over the 576 of the paper. The count 42 is the letters plus "{B".
  const Paper p = interpret(B({0x1D, 'w', 6, 0x1D, 'k', 73, 42}) + "{B" + std::string(40, 'W'));
  const Rendering r = render(p.open);
  EXPECT_TRUE(r.symbols.empty());
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("does not fit"), std::string::npos);
}

TEST(Render, TextStylesShowOnPaper) {
  // Each call prints on a fresh printer, so a style set for one line does not reach the next.
  auto line = [](const std::string& bytes) { return render(interpret(bytes + "\n").open).image; };
  const Image plain = line("MMMM");
  // GS ! holds the width in its high four bits and the height in the low four: 0x10 doubles only
  // the width, 0x01 only the height.
  const Image wide = line(B({0x1D, '!', 0x10}) + "MMMM");
  EXPECT_NEAR(inkColumns(wide), 2 * inkColumns(plain), 4);
  const Image tall = line(B({0x1D, '!', 0x01}) + "MMMM");
  EXPECT_NEAR(inkRows(tall), 2 * inkRows(plain), 2);
  // Reverse: the cells are black, the letters white.
  const Image rev = line(B({0x1D, 'B', 1}) + "    ");
  // Spaces have no ink of their own, so what is measured is the black background: four cells of 12
  // dots.
  EXPECT_EQ(inkColumns(rev), 48);
  // Upside down: the same line turned half way round within the printable width.
  const Image up = line(B({0x1B, '{', 1}) + "Ab");
  const Image down = line("Ab");
  // The loop below reads the same rows from both pictures, so a difference in height must end the
  // test first.
  ASSERT_EQ(up.height, down.height);
  const int top = Renderer::kTopMargin;
  // The first printable dot of the top text row must equal the last printable dot of the bottom
  // one, 23 rows further down. The side margins are left out.
  for (int y = 0; y < 24; ++y)
    for (int x = Renderer::kSideMargin; x < up.width - Renderer::kSideMargin; ++x)
      ASSERT_EQ(up.row(top + y)[x], down.row(top + 23 - y)[up.width - 1 - x]) << x << "," << y;
  // Emphasis is darker; underline adds ink on the cell's bottom rows; accents are drawn.
  auto ink = [](const Image& img) {
    // Sums darkness rather than counting dots, so grey pixels weigh in by their shade and white
    // paper adds nothing.
    long s = 0;
    for (uint8_t p : img.pixels) s += 255 - p;
    return s;
  };
  // Multiplied before it is divided: in integers 11 / 10 alone would be 1, and the demand for a
  // tenth more ink would be lost.
  EXPECT_GT(ink(line(B({0x1B, 'E', 1}) + "MMMM")), ink(plain) * 11 / 10);
  EXPECT_GT(inkRows(line(B({0x1B, '-', 2}) + "MMMM")), inkRows(plain));
  // In Windows-1252, chosen by ESC t 16, E7 is a c with a cedilla. Were the accent dropped, the
  // two pictures would be equal.
  EXPECT_NE(line(B({0x1B, 't', 16}) + "\xE7").pixels, line("c").pixels);
}

TEST(Render, LogosBuiltInAndLoaded) {
  for (int n = 1; n <= 5; ++n) {
    const Rendering one = render(interpret(B({0x1C, 'p', n, 0})).open);
    // Mode 3 of FS p doubles both width and height, hence the doubled height expected below.
    const Rendering two = render(interpret(B({0x1C, 'p', n, 3})).open);
    const Image* img = logos().find(n);
    // Fatal, because the pointer is dereferenced in the lines that follow.
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(one.image.height, Renderer::kTopMargin + img->height + Renderer::kBottomMargin) << n;
    EXPECT_EQ(two.image.height, Renderer::kTopMargin + 2 * img->height + Renderer::kBottomMargin) << n;
    EXPECT_GT(inkRows(one.image), img->height / 2) << n;
  }
  Image mark(40, 20, 255);
  mark.fill(10, 5, 20, 10, 0);
  const std::string path = tempPng(mark, "logo");
  // A store of its own, so that logo 7 does not end up in the one that `render` shares between
  // tests.
  Logos store;
  std::string err;
  ASSERT_TRUE(store.load(7, path, err)) << err;
  EXPECT_TRUE(store.numbers().test(7));
  Image back;
  ASSERT_TRUE(readPng(path, back, err)) << err;
  EXPECT_EQ(back.pixels, mark.pixels);
  EXPECT_FALSE(store.load(8, "/nonexistent.png", err));
  // Larger than a printer's logo store: refused from the header, named.
  const std::string huge = tempPng(mark, "huge");
  tavrotest::declaredPng(huge, 100000, 100000);
  EXPECT_FALSE(store.load(9, huge, err));
  EXPECT_NE(err.find("100000x100000 is larger than 8184x2304"), std::string::npos) << err;
  // A refused file must leave its number unset.
  EXPECT_FALSE(store.numbers().test(9));
}

TEST(Render, RasterImagesAreDrawnDotForDot) {
  // 8 × 2 dots: a dot in each corner of the top row, a full bottom row; double width.
  const Rendering r = render(interpret(B({0x1D, 'v', '0', 1, 1, 0, 2, 0, 0x81, 0xFF})).open);
  ASSERT_EQ(r.image.height, Renderer::kTopMargin + 2 + Renderer::kBottomMargin);
  const uint8_t* top = r.image.row(Renderer::kTopMargin);
  const uint8_t* bottom = r.image.row(Renderer::kTopMargin + 1);
  const int x0 = Renderer::kSideMargin;
  for (int x = 0; x < 16; ++x) {
    // 0x81 is 10000001, so only the outer dots are black. Doubled in width they cover columns 0 to
    // 1 and 14 to 15. Values must be exactly 0 or 255, so any smoothing of the edges fails.
    EXPECT_EQ(top[x0 + x], (x < 2 || x >= 14) ? 0 : 255) << x;
    EXPECT_EQ(bottom[x0 + x], 0) << x;
  }
  // The first dot past the 16 is still paper, so the picture is no wider than its data asks.
  EXPECT_EQ(bottom[x0 + 16], 255);
}

TEST(Render, GraphicsAndPlacedTextLandWhereTheyArePlaced) {
  // A blank picture gives the image width, which fails the equality and the upper bound checked
  // below.
  auto firstInk = [](const Image& img) {
    int first = img.width;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.row(y)[x] < 128) first = std::min(first, x);
    return first;
  };
  // GS 8 L function 112: a black 96 × 48 picture in the print buffer, printed centred by function 50.
  const std::string rows(12 * 48, '\xFF');
  // The 10 counts the parameters from 0x30 to the height bytes. With 12 × 48 = 576 bytes of rows,
  // n is 586, sent as 74 and 2 (2 × 256 + 74).
  const size_t n = 10 + rows.size();
  const std::string picture =
      B({0x1B, 'a', 1, 0x1D, '8', 'L', int(n & 255), int(n >> 8), 0, 0, 0x30, 0x70, 0x30, 1, 1, 0x31, 96, 0, 48, 0}) +
      rows + B({0x1D, '(', 'L', 2, 0, 0x30, 0x32});
  const Rendering g = render(interpret(picture).open);
  EXPECT_EQ(inkColumns(g.image), 96);
  EXPECT_EQ(inkRows(g.image), 48);
  EXPECT_EQ(firstInk(g.image), Renderer::kSideMargin + (576 - 96) / 2);
  // The same picture at double size (bx = by = 2) covers 192 × 96 dots.
  std::string twice = picture;
  // Offsets into the stream as built above, with the three bytes of ESC a 1 and the seven of the
  // GS 8 L header in front. Any change to that prefix moves them. The data is the same, so the
  // count still holds.
  twice[13] = 2;
  twice[14] = 2;
  const Rendering g2 = render(interpret(twice).open);
  EXPECT_EQ(inkColumns(g2.image), 192);
  EXPECT_EQ(inkRows(g2.image), 96);
  // A character placed with ESC $ starts at its dot, counted from the left margin (GS L 48).
  const Rendering t = render(interpret(B({0x1D, 'L', 48, 0, 0x1B, '$', 96, 0}) + "|\n").open);
  // The glyph may start anywhere within its 12-dot cell, so the ink is bounded by the cell instead
  // of pinned to one column.
  EXPECT_GE(firstInk(t.image), Renderer::kSideMargin + 48 + 96);
  EXPECT_LT(firstInk(t.image), Renderer::kSideMargin + 48 + 96 + 12);
}

// A page area is written in its direction: text in direction 0 runs across, in direction 1 and 3 up and down
// the paper (taller than wide), in direction 2 upside down (the ink at the area's bottom right).
TEST(Render, PageAreasAreTurnedByTheirDirection) {
  // ESC L enters page mode, ESC W sets an area at 0,0 of 320 dots (0x40 + 256) by 200 (0xC8), ESC
  // T sets the direction, and the form feed prints the page. Ten letters of 12 dots take 120, so
  // the line fits along either side without wrapping.
  auto page = [](int dir) {
    return B({0x1B, 'L', 0x1B, 'W', 0, 0, 0, 0, 0x40, 1, 0xC8, 0, 0x1B, 'T', dir}) + "WWWWWWWWWW\n" + B({0x0C});
  };
  Box boxes[4];
  for (int dir = 0; dir < 4; ++dir) {
    const Paper paper = interpret(page(dir));
    const Rendering r = render(paper.open);
    // The page takes the area's length: 200 dots.
    EXPECT_EQ(r.image.height, Renderer::kTopMargin + 200 + Renderer::kBottomMargin) << dir;
    boxes[dir] = inkBox(r.image, r.image.width);  // in dots from the picture's left edge
    ASSERT_GE(boxes[dir].right, 0) << dir;
  }
  const int x0 = Renderer::kSideMargin, y0 = Renderer::kTopMargin;
  auto wide = [](const Box& b) { return b.right - b.left > b.bottom - b.top; };
  EXPECT_TRUE(wide(boxes[0]));
  EXPECT_FALSE(wide(boxes[1]));
  EXPECT_TRUE(wide(boxes[2]));
  EXPECT_FALSE(wide(boxes[3]));
  // In the corner checks the tolerance is 4 dots along the writing, for the space beside the first
  // letter, and 24 across it, the height of a line. The two swap axes for directions 1 and 3.
  EXPECT_LT(boxes[0].left - x0, 4);  // top left
  EXPECT_LT(boxes[0].top - y0, 24);
  EXPECT_GT(boxes[2].right - x0, 320 - 4);  // bottom right of the 320 × 200 area
  EXPECT_GT(boxes[2].bottom - y0, 200 - 24);
  EXPECT_LT(boxes[1].left - x0, 24);  // bottom left, running up
  EXPECT_GT(boxes[1].bottom - y0, 200 - 4);
  EXPECT_GT(boxes[3].right - x0, 320 - 24);  // top right, running down
  EXPECT_LT(boxes[3].top - y0, 4);
}
