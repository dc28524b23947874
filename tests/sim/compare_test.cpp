// SPDX-License-Identifier: MIT
// `tavropos-sim compare` as a program: receipts written as the printer writes them (1-bit PNG and
// text), compared folder against folder and receipt against receipt; diff pictures read back with
// libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "render/Image.h"
#include "support/DeclaredPng.h"
#include "support/SimProcess.h"

using tavrotest::readFile;
namespace fs = std::filesystem;

namespace {

// A status of -1 means popen failed or the child did not exit normally, such as by a signal. It
// matches none of the exit codes 0, 1 and 2 that the tests check for.
struct Outcome {
  int status = -1;
  std::string out;  // stdout and stderr
};

Outcome compare(const std::vector<std::string>& args) {
  std::string cmd = std::string(TAVROPOS_SIM_BINARY) + " compare";
  // The single quotes keep the shell from splitting or expanding a path, so an argument must hold
  // no single quote itself.
  for (const auto& a : args) cmd += " '" + a + "'";
  Outcome r;
  // popen hands over only stdout, so the shell folds stderr into it. That way error messages reach
  // the same string as the report.
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  // Reading goes on to end of file before pclose, so a long report cannot leave the child stuck on
  // a full pipe.
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose returns a wait status, not an exit code: WIFEXITED must hold before WEXITSTATUS has a
  // meaning.
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A 40 x 20 picture with a 10 x 10 square of ink at (2, 2), as the printer writes it.
tavrosim::Image picture(int height = 20) {
  // In these pictures 0 is ink and 255 is white. A test that passes another height keeps the same
  // square and only changes the paper around it.
  tavrosim::Image im(40, height);
  im.fill(2, 2, 10, 10, 0);
  return im;
}

// Each test gets a temporary folder of its own with an empty expected and actual folder. A test
// fills them through receipt(), runs the program with compare() and looks at the exit status, the
// output and the files left behind.
class Compare : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a string literal.
    char tmpl[] = "/tmp/tavropos-compare-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    expected = root_ + "/expected";
    actual = root_ + "/actual";
    fs::create_directories(expected);
    fs::create_directories(actual);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the pair of files that makes up one receipt: n = 7 gives receipt-0007.txt and
  // receipt-0007.png. A second call with the same number overwrites both, which is how tests
  // change a receipt midway. A failed ASSERT leaves only this helper, not the test that called it.
  static void receipt(const std::string& dir, int n, const std::string& text,
                      const tavrosim::Image& image = picture()) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "/receipt-%04d", n);
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // program under test starts.
    std::ofstream(dir + stem + ".txt", std::ios::binary) << text;
    std::string err;
    ASSERT_TRUE(tavrosim::writePng(dir + stem + ".png", image, err)) << err;
  }

  std::string root_, expected, actual;
};

// The diff picture's RGB pixels, read with libpng.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  // Pixels lie row by row, three bytes each: at(5, 5) in a picture 40 wide is pixel 205, so bytes
  // 615 to 617. x and y must lie inside the picture.
  std::array<int, 3> at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {px[i], px[i + 1], px[i + 2]};
  }
};

// Uses libpng's simplified reading: the header first, then the conversion of the pixels to RGB
// whatever the file stores. False means that one of the two steps failed.
bool readRgb(const std::string& path, Rgb& out) {
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, path.c_str())) return false;
  // The format has to be set before PNG_IMAGE_SIZE is used, because the size depends on it: 40 x
  // 20 in RGB is 2400 bytes.
  im.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(im.width);
  out.height = static_cast<int>(im.height);
  out.px.resize(PNG_IMAGE_SIZE(im));
  // A row stride of 0 packs the rows without padding, which the index in Rgb::at relies on.
  return png_image_finish_read(&im, nullptr, out.px.data(), 0, nullptr) != 0;
}

constexpr std::array<int, 3> kRed = {230, 0, 0}, kBlue = {0, 90, 255}, kGrey = {150, 150, 150},
                             kWhite = {255, 255, 255};

}  // namespace

TEST_F(Compare, EqualFoldersAreEqual) {
  for (int n = 1; n <= 2; ++n) {
    receipt(expected, n, "receipt " + std::to_string(n) + "\n[cut full]\n");
    receipt(actual, n, "receipt " + std::to_string(n) + "\n[cut full]\n");
  }
  const Outcome r = compare({expected, actual});
  EXPECT_EQ(r.status, 0) << r.out;
  // The whole output is compared, so an extra line for an equal receipt would fail too.
  EXPECT_EQ(r.out, "compare: 2 of 2 receipts equal\n");
}

TEST_F(Compare, AChangedTranscriptLineIsShownAsAUnifiedDiff) {
  std::string lines;
  for (int i = 1; i <= 10; ++i) lines += "line " + std::to_string(i) + "\n";
  receipt(expected, 1, lines + "[cut full]\n");
  std::string changed = lines;
  // The search text includes its line feed, seven characters in all, so the replacement swaps one
  // complete line.
  changed.replace(changed.find("line 2\n"), 7, "line two\n");
  receipt(actual, 1, changed + "[cut full]\n");
  const Outcome r = compare({expected, actual});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "--- " + expected + "/receipt-0001.txt\n+++ " + actual +
                       "/receipt-0001.txt\n"
                       "@@ -1,5 +1,5 @@\n line 1\n-line 2\n+line two\n line 3\n line 4\n line 5\n"
                       "compare: 0 of 1 receipts equal, 1 differ\n");
}

// One dot gone and one dot more: red where the expected receipt has ink and the actual has not, blue
// for the reverse, grey for ink both have. Once they agree again the diff picture goes.
TEST_F(Compare, AChangedDotWritesADiffPictureBesideTheActualReceipt) {
  receipt(expected, 1, "x\n");
  tavrosim::Image changed = picture();
  // This dot lies inside the square and turns white, so it is missing; the next one lies outside
  // the square and is extra.
  changed.fill(5, 5, 1, 1, 255);
  changed.fill(30, 10, 1, 1, 0);
  receipt(actual, 1, "x\n", changed);
  const Outcome r = compare({expected, actual});
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string diff = actual + "/receipt-0001.diff.png";
  EXPECT_NE(r.out.find("receipt-0001: 1 dot missing, 1 extra; differences in " + diff), std::string::npos) << r.out;
  Rgb d;
  ASSERT_TRUE(readRgb(diff, d));
  EXPECT_EQ(d.width, 40);
  EXPECT_EQ(d.height, 20);
  EXPECT_EQ(d.at(5, 5), kRed);
  EXPECT_EQ(d.at(30, 10), kBlue);
  EXPECT_EQ(d.at(2, 2), kGrey);
  EXPECT_EQ(d.at(20, 15), kWhite);
  // Counting over the whole picture shows that no dot but the two changed ones is marked.
  int coloured = 0;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) coloured += d.at(x, y) == kRed || d.at(x, y) == kBlue;
  EXPECT_EQ(coloured, 2);
  // The diff picture is no receipt of its own.
  const Outcome again = compare({expected, actual});
  // Had receipt-0001.diff.png been taken for a receipt, the total here would be 2.
  EXPECT_NE(again.out.find("compare: 0 of 1 receipts equal, 1 differ\n"), std::string::npos) << again.out;
  receipt(actual, 1, "x\n");
  EXPECT_EQ(compare({expected, actual}).status, 0);
  EXPECT_FALSE(fs::exists(diff));
}

TEST_F(Compare, PicturesOfDifferentSizesDiffer) {
  receipt(expected, 1, "x\n");
  tavrosim::Image taller = picture(24);
  receipt(actual, 1, "x\n", taller);
  const Outcome r = compare({expected, actual});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("receipt-0001: picture 40x20 expected, 40x24 actual"), std::string::npos) << r.out;
  Rgb d;
  ASSERT_TRUE(readRgb(actual + "/receipt-0001.diff.png", d));
  // The diff picture takes the taller of the two heights.
  EXPECT_EQ(d.height, 24);
}

TEST_F(Compare, MissingAndExtraReceiptsDiffer) {
  receipt(expected, 1, "one\n");
  receipt(expected, 2, "two\n");
  receipt(actual, 1, "one\n");
  receipt(actual, 3, "three\n");
  // Receipt 1 keeps its text on both sides but loses one picture, so it counts as differing, not
  // as missing. With 2 only expected and 3 only actual, the total is the three numbers found in
  // either folder.
  fs::remove(actual + "/receipt-0001.png");
  const Outcome r = compare({expected, actual});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("receipt-0001: picture only in the expected receipt\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("receipt-0002: missing (in " + expected + " only)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("receipt-0003: extra (in " + actual + " only)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("compare: 0 of 3 receipts equal, 1 differ, 1 missing, 1 extra\n"), std::string::npos);
}

// Two receipts named by either file or their stem, whatever their names: both files compared.
TEST_F(Compare, SingleReceiptsAreComparedWholeByAnyOfTheirNames) {
  receipt(expected, 7, "golden\n");
  receipt(actual, 1, "golden\n");
  // The numbers 7 and 1 differ, so two receipts named on the command line are paired by position
  // and not by name.
  EXPECT_EQ(compare({expected + "/receipt-0007.png", actual + "/receipt-0001"}).status, 0);
  // Only the picture changes here while the next call names the text files, so status 1 shows that
  // the pictures were compared as well.
  receipt(actual, 1, "golden\n", picture(21));
  const Outcome r = compare({expected + "/receipt-0007.txt", actual + "/receipt-0001.txt"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(fs::exists(actual + "/receipt-0001.diff.png"));
}

TEST_F(Compare, BadPathsAreErrors) {
  receipt(expected, 1, "x\n");
  receipt(actual, 1, "x\n");
  // Both folders get the same unreadable bytes. Comparing the folders must still end in an error,
  // not in an equal receipt.
  std::ofstream(actual + "/receipt-0002.png") << "not a picture";
  std::ofstream(expected + "/receipt-0002.png") << "not a picture";
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{expected, root_ + "/nowhere"}, "no receipt at"},
      {{root_ + "/nowhere", actual}, "no receipt at"},
      {{expected, actual + "/receipt-0001.txt"}, "are not both folders or both receipts"},
      {{expected, actual}, "receipt-0002.png"},
      {{expected}, "Usage: tavropos-sim compare"},
      {{"--fast", expected, actual}, "unknown option --fast"},
  };
  for (const auto& c : cases) {
    const Outcome r = compare(c.args);
    // Status 2 sets errors apart from 1, which means that receipts differ. The last argument tells
    // which row failed.
    EXPECT_EQ(r.status, 2) << c.args.back() << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

// --update takes the actual receipts as the expected ones: changed and new receipts copied, those
// the actual folder lacks removed, the same ones left alone; then they compare equal. It also makes
// the expected folder for a first run.
TEST_F(Compare, UpdateCopiesTheActualReceiptsOverTheExpectedOnes) {
  receipt(expected, 1, "old\n");
  receipt(expected, 2, "gone\n");
  receipt(expected, 4, "same\n");
  receipt(actual, 1, "new\n", picture(30));
  receipt(actual, 3, "added\n");
  receipt(actual, 4, "same\n");
  // Rewriting receipt 4 would leave the same content, so only the modification time can show that
  // it was not touched.
  const auto sameTime = fs::last_write_time(expected + "/receipt-0004.txt");
  const Outcome r = compare({"--update", expected, actual});
  EXPECT_EQ(r.status, 0) << r.out;
  // Receipts 1 and 3 are the two updated among the three actual ones; receipt 2 is the one
  // removed.
  EXPECT_NE(r.out.find("compare: 2 of 3 receipts updated in " + expected + ", 1 removed\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(expected + "/receipt-0001.txt"), "new\n");
  EXPECT_EQ(readFile(expected + "/receipt-0001.png"), readFile(actual + "/receipt-0001.png"));
  EXPECT_EQ(readFile(expected + "/receipt-0003.txt"), "added\n");
  EXPECT_FALSE(fs::exists(expected + "/receipt-0002.txt"));
  EXPECT_FALSE(fs::exists(expected + "/receipt-0002.png"));
  EXPECT_EQ(fs::last_write_time(expected + "/receipt-0004.txt"), sameTime);
  EXPECT_FALSE(fs::exists(actual + "/receipt-0001.diff.png"));
  EXPECT_EQ(compare({expected, actual}).status, 0);

  // Neither first nor golden exists yet, so the update has to make both levels.
  const std::string fresh = root_ + "/first/golden";
  EXPECT_EQ(compare({"--update", fresh, actual}).status, 0);
  EXPECT_EQ(compare({fresh, actual}).out, "compare: 3 of 3 receipts equal\n");
  // Naming the picture alone still updates the pair: the text arrives beside it as sale.txt.
  const std::string one = root_ + "/single/sale.png";
  EXPECT_EQ(compare({"--update", one, actual + "/receipt-0003"}).status, 0);
  EXPECT_EQ(readFile(root_ + "/single/sale.txt"), "added\n");
  EXPECT_EQ(compare({one, actual + "/receipt-0003.txt"}).status, 0);
}

// A picture no receipt can be (wider than the widest roll, longer than the longest receipt) is refused from its
// header, named, before anything is allocated for it; two receipts of different widths differ by their sizes,
// with no diff picture.
TEST_F(Compare, PicturesAreBoundedBeforeTheyAreRead) {
  const struct { uint32_t width, height; } hostile[] = {{100000, 100000}, {20000, 576}, {577, 10}, {576, 100001}};
  for (const auto& h : hostile) {
    SCOPED_TRACE(std::to_string(h.width) + "x" + std::to_string(h.height));
    receipt(expected, 1, "x\n");
    receipt(actual, 1, "x\n");
    tavrotest::declaredPng(actual + "/receipt-0001.png", h.width, h.height);
    const Outcome r = compare({expected, actual});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(actual + "/receipt-0001.png: " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                         " is larger than 576x100000"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(actual + "/receipt-0001.diff.png"));
  }
  receipt(expected, 1, "x\n");
  tavrosim::Image wider(48, 20);
  receipt(actual, 1, "x\n", wider);
  std::ofstream(actual + "/receipt-0001.diff.png") << "from an earlier run";
  const Outcome r = compare({expected, actual});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("receipt-0001: picture 40x20 expected, 48x20 actual\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(actual + "/receipt-0001.diff.png"));
}

// --update says only what it did: a golden receipt it cannot remove is an error named, never "removed".
TEST_F(Compare, UpdateThatCannotRemoveSaysSo) {
  receipt(expected, 1, "kept\n");
  receipt(expected, 9, "stale\n");
  receipt(actual, 1, "kept\n");
  // A removal that fails whoever runs it: the transcript's name is a folder that is not empty.
  fs::remove(expected + "/receipt-0009.txt");
  fs::create_directories(expected + "/receipt-0009.txt/inside");
  const Outcome r = compare({"--update", expected, actual});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(r.out.find("removed from"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cannot remove " + expected + "/receipt-0009.txt"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(expected + "/receipt-0009.png"));
}

// A link that cannot be followed is named as the entry it is, not as the folder.
TEST_F(Compare, ABrokenLinkIsNamed) {
  receipt(expected, 1, "x\n");
  receipt(actual, 1, "x\n");
  fs::create_symlink("receipt-0005.png", actual + "/receipt-0005.png");
  const Outcome r = compare({expected, actual});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("cannot read " + actual + "/receipt-0005.png: "), std::string::npos) << r.out;
}
