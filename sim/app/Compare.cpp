// SPDX-License-Identifier: MIT
#include "Compare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Interpreter.h"
#include "render/Image.h"

namespace tavrosim {

namespace fs = std::filesystem;

namespace {

constexpr int kContext = 3;  // unchanged lines around each change in the diff
// What a receipt's picture can be: the widest roll (80 mm, 576 dots) and the longest receipt. A larger
// picture is no receipt, and is refused before it is read.
constexpr PngBounds kReceiptBounds{576, kMaxReceiptDots};
// Colours of the diff picture: dots only the expected receipt has, dots only the actual one has,
// dots both have, paper.
constexpr uint8_t kMissing[3] = {230, 0, 0};
constexpr uint8_t kExtra[3] = {0, 90, 255};
constexpr uint8_t kBoth[3] = {150, 150, 150};
constexpr uint8_t kPaper[3] = {255, 255, 255};
const char* const kDiffSuffix = ".diff.png";

std::string usageText() {
  return R"(Usage: tavropos-sim compare [--update] EXPECTED ACTUAL
Compares receipts with golden ones: two folders of receipts (matched by name), or two receipts (either
of a receipt's files, or its name without the extension). Transcripts (.txt) are compared as text, a
unified diff printed; pictures (.png) dot by dot, a picture of the differences written beside the
actual one as NAME.diff.png (dots missing in red, extra dots in blue, dots both have in grey).

  --update   copy the actual receipts over the expected ones (and, for folders, remove expected
             receipts the actual folder does not have)

Exit status: 0 all equal (or updated), 1 any receipt differs, is missing or is extra, 2 an error.
)";
}

// Binary mode keeps carriage returns, so they count as differences. An empty file yields "" and
// true: inserting nothing sets the fail bit on s, not on f.
bool readText(const fs::path& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream s;
  s << f.rdbuf();
  out = s.str();
  return !f.bad();
}

// The newline ends a line and is not stored, so "a\nb" and "a\nb\n" both give two lines, and empty
// text gives none. unifiedDiff has to look for a lost final newline itself because of this.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

// The edit script from a to b: ' ' kept, '-' only in a, '+' only in b, each with its line in a or b.
struct Edit {
  // The op also decides which text `line` indexes: b for '+', a for ' ' and '-'.
  char op;
  size_t line;
};

std::vector<Edit> editScript(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Equal lines at both ends are set aside first, so the table below covers the changed middle
  // alone. The suffix scan stops at the prefix: for a = {x, x} and b = {x}, pre is 1 and post
  // stays 0, so b's one line is not matched twice.
  size_t pre = 0;
  while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
  size_t post = 0;
  while (post < a.size() - pre && post < b.size() - pre && a[a.size() - 1 - post] == b[b.size() - 1 - post]) ++post;
  const size_t n = a.size() - pre - post, m = b.size() - pre - post;
  std::vector<Edit> out;
  for (size_t i = 0; i < pre; ++i) out.push_back({' ', i});
  // The longest common subsequence of the changed middle; a middle too large for its table is shown
  // as all removed and all added, which is still a true diff.
  constexpr size_t kMaxCells = 4u << 20;
  // The limit is 4,194,304 cells of four bytes, or 16 MiB, which a middle of 2047 by 2047 lines
  // just reaches.
  if (n > 0 && m > 0 && (n + 1) * (m + 1) <= kMaxCells) {
    // The extra row and column stay zero: they stand for an exhausted side and let the fill read i
    // + 1 and j + 1 without bounds checks.
    std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
    // Filled from the end, so at(i, j) is the longest common subsequence of what remains from i
    // and j. The walk below can then go forwards and emit the edits in file order.
    for (size_t i = n; i-- > 0;)
      for (size_t j = m; j-- > 0;)
        at(i, j) = a[pre + i] == b[pre + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    size_t i = 0, j = 0;
    while (i < n && j < m) {
      if (a[pre + i] == b[pre + j]) {
        out.push_back({' ', pre + i});
        ++i, ++j;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        out.push_back({'-', pre + i++});
      } else {
        out.push_back({'+', pre + j++});
      }
    }
    // At most one of these two loops runs, since the walk ends when either side is used up.
    for (; i < n; ++i) out.push_back({'-', pre + i});
    for (; j < m; ++j) out.push_back({'+', pre + j});
  } else {
    for (size_t i = 0; i < n; ++i) out.push_back({'-', pre + i});
    for (size_t j = 0; j < m; ++j) out.push_back({'+', pre + j});
  }
  for (size_t i = 0; i < post; ++i) out.push_back({' ', a.size() - post + i});
  return out;
}

// A unified diff of a and b with kContext lines of context, or "" when they are equal.
std::string unifiedDiff(const std::string& aText, const std::string& bText, const std::string& aName,
                        const std::string& bName) {
  const std::vector<std::string> a = splitLines(aText), b = splitLines(bText);
  const std::vector<Edit> edits = editScript(a, b);
  // Each edit's line in a and in b, for the hunk headers.
  std::vector<size_t> inA(edits.size()), inB(edits.size());
  // ai and bi count the lines of a and b consumed before edit k, so they are zero-based. An added
  // line does not advance a, and a removed one does not advance b.
  size_t ai = 0, bi = 0;
  for (size_t k = 0; k < edits.size(); ++k) {
    inA[k] = ai;
    inB[k] = bi;
    if (edits[k].op != '+') ++ai;
    if (edits[k].op != '-') ++bi;
  }
  std::string out;
  size_t k = 0;
  while (k < edits.size()) {
    while (k < edits.size() && edits[k].op == ' ') ++k;
    if (k == edits.size()) break;
    // A hunk: from kContext before this change to kContext after the last change that lies within
    // 2 * kContext unchanged lines of the one before it.
    const size_t first = k >= static_cast<size_t>(kContext) ? k - kContext : 0;
    // With three lines of context, changes six unchanged lines apart share a hunk and those seven
    // apart do not. Changes at edits 10 and 17 are joined; with 10 and 18, the first hunk ends
    // after edit 13 and the second starts at 15, so hunks never overlap.
    size_t last = k;  // the last change in the hunk
    for (size_t j = k; j < edits.size(); ++j) {
      if (edits[j].op != ' ') {
        last = j;
      } else if (j - last > 2 * static_cast<size_t>(kContext)) {
        break;
      }
    }
    const size_t end = std::min(edits.size(), last + 1 + kContext);
    // A hunk header gives the lines taken from each side: context counts on both, '-' in a alone
    // and '+' in b alone.
    size_t countA = 0, countB = 0;
    for (size_t j = first; j < end; ++j) {
      countA += edits[j].op != '+';
      countB += edits[j].op != '-';
    }
    if (out.empty()) out = "--- " + aName + "\n+++ " + bName + "\n";
    // Line numbers are one-based, but an empty range names the line before it, as the unified
    // format asks. Two lines added to an empty text give "@@ -0,0 +1,2 @@".
    out += "@@ -" + std::to_string(countA ? inA[first] + 1 : inA[first]) + "," + std::to_string(countA) + " +" +
           std::to_string(countB ? inB[first] + 1 : inB[first]) + "," + std::to_string(countB) + " @@\n";
    for (size_t j = first; j < end; ++j)
      out += edits[j].op + (edits[j].op == '+' ? b[edits[j].line] : a[edits[j].line]) + "\n";
    k = end;
  }
  if (out.empty() && aText != bText)
    out = "--- " + aName + "\n+++ " + bName + "\n(they differ only in the last newline)\n";
  return out;
}

// One receipt: its transcript and picture, either of which may be missing.
struct ReceiptFiles {
  fs::path txt, png;  // empty when the receipt has no such file
  bool empty() const { return txt.empty() && png.empty(); }
};

// The receipt at `path`: one of its files, or its name without the extension.
ReceiptFiles receiptAt(const fs::path& path) {
  fs::path stem = path;
  if (path.extension() == ".txt" || path.extension() == ".png") stem.replace_extension();
  ReceiptFiles r;
  std::error_code ec;
  if (fs::is_regular_file(stem.string() + ".txt", ec)) r.txt = stem.string() + ".txt";
  if (fs::is_regular_file(stem.string() + ".png", ec)) r.png = stem.string() + ".png";
  return r;
}

bool isDiffPicture(const std::string& name) {
  return name.size() > std::strlen(kDiffSuffix) && name.ends_with(kDiffSuffix);
}

// The receipts in a folder by name (receipt-0001 and so on), without the diff pictures.
bool receiptsIn(const fs::path& dir, std::map<std::string, ReceiptFiles>& out, std::string& error) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    const std::string ext = e.path().extension().string();
    if (name.empty() || name[0] == '.' || isDiffPicture(name) || (ext != ".txt" && ext != ".png")) continue;
    // An entry that cannot be followed (a broken or looping link) is named, not taken for the folder.
    std::error_code entry;
    const bool regular = e.is_regular_file(entry);
    if (entry) {
      error = "cannot read " + e.path().string() + ": " + entry.message();
      return false;
    }
    if (!regular) continue;
    ReceiptFiles& r = out[e.path().stem().string()];
    (ext == ".txt" ? r.txt : r.png) = e.path();
  }
  if (ec) error = "cannot read " + dir.string() + ": " + ec.message();
  return !ec;
}

class Comparison {
 public:
  // Only telling whether they are equal: nothing said, no diff picture written.
  bool quiet = false;

  // Compares one receipt; true when equal. `diffStem` is where the diff picture goes (+ .diff.png).
  bool receipt(const std::string& name, const ReceiptFiles& expected, const ReceiptFiles& actual,
               const fs::path& diffStem) {
    bool equal = true;
    if (!expected.txt.empty() && !actual.txt.empty()) {
      std::string a, b;
      for (const auto& [path, text] : {std::pair{&expected.txt, &a}, std::pair{&actual.txt, &b}}) {
        if (!readText(*path, *text)) {
          fail("cannot read " + path->string());
          return false;
        }
      }
      const std::string diff = unifiedDiff(a, b, expected.txt.string(), actual.txt.string());
      if (!diff.empty()) {
        say("%s", diff.c_str());
        equal = false;
      }
    } else if (expected.txt.empty() != actual.txt.empty()) {
      say("%s: transcript only in the %s receipt\n", name.c_str(), expected.txt.empty() ? "actual" : "expected");
      equal = false;
    }
    const fs::path diffPath = diffStem.string() + kDiffSuffix;
    if (!expected.png.empty() && !actual.png.empty()) {
      equal = picture(name, expected.png, actual.png, diffPath) && equal;
    } else {
      if (expected.png.empty() != actual.png.empty()) {
        say("%s: picture only in the %s receipt\n", name.c_str(), expected.png.empty() ? "actual" : "expected");
        equal = false;
      }
      std::error_code ec;
      if (!quiet) fs::remove(diffPath, ec);
    }
    return equal;
  }

  void fail(const std::string& message) {
    std::fprintf(stderr, "tavropos-sim compare: %s\n", message.c_str());
    error_ = true;
  }
  bool failed() const { return error_; }

 private:
  // The arguments go straight into printf's variable argument list, so strings must be passed as
  // c_str() and types must match the format.
  template <class... Args>
  void say(const char* format, Args... args) {
    if (!quiet) std::printf(format, args...);
  }

  bool picture(const std::string& name, const fs::path& expectedPath, const fs::path& actualPath,
               const fs::path& diffPath) {
    Image a, b;
    std::string err;
    if (!readPng(expectedPath.string(), a, err, kReceiptBounds) ||
        !readPng(actualPath.string(), b, err, kReceiptBounds)) {
      fail(err);
      return false;
    }
    std::error_code ec;
    if (a.width == b.width && a.height == b.height && a.pixels == b.pixels) {  // at the speed of a memory compare
      if (!quiet) fs::remove(diffPath, ec);
      return true;
    }
    // Of another width, the dots do not line up: the sizes are the difference, and no picture shows it.
    if (a.width != b.width) {
      if (!quiet) fs::remove(diffPath, ec);
      say("%s: picture %dx%d expected, %dx%d actual\n", name.c_str(), a.width, a.height, b.width, b.height);
      return false;
    }
    const int w = a.width, h = std::max(a.height, b.height);
    auto ink = [](const Image& im, int x, int y) { return y < im.height && im.row(y)[x] < 128; };
    size_t missing = 0, extra = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool inA = ink(a, x, y), inB = ink(b, x, y);
        missing += inA && !inB;
        extra += inB && !inA;
      }
    }
    const bool sizeDiffers = a.height != b.height;
    if (!sizeDiffers && missing == 0 && extra == 0) {
      if (!quiet) fs::remove(diffPath, ec);  // a diff picture from an earlier comparison
      return true;
    }
    if (quiet) return false;
    if (sizeDiffers)
      say("%s: picture %dx%d expected, %dx%d actual\n", name.c_str(), a.width, a.height, b.width, b.height);
    const auto diffRow = [&](int y, uint8_t* out) {
      for (int x = 0; x < w; ++x) {
        const bool inA = ink(a, x, y), inB = ink(b, x, y);
        const uint8_t* c = inA && inB ? kBoth : inA ? kMissing : inB ? kExtra : kPaper;
        std::copy(c, c + 3, out + static_cast<size_t>(x) * 3);
      }
    };
    if (!writeRgbPng(diffPath.string(), w, h, diffRow, err)) {
      fail(err);
      return false;
    }
    say("%s: %zu %s missing, %zu extra; differences in %s\n", name.c_str(), missing, missing == 1 ? "dot" : "dots",
        extra, diffPath.c_str());
    return false;
  }

  bool error_ = false;
};

bool copyReceipt(const ReceiptFiles& from, const fs::path& toStem, Comparison& c) {
  std::error_code ec;
  if (!from.empty() && toStem.has_parent_path()) fs::create_directories(toStem.parent_path(), ec);
  for (const auto& [file, ext] : {std::pair{&from.txt, ".txt"}, std::pair{&from.png, ".png"}}) {
    const fs::path to = toStem.string() + ext;
    if (file->empty()) {
      fs::remove(to, ec);
      if (ec) {
        c.fail("cannot remove " + to.string() + ": " + ec.message());
        return false;
      }
      continue;
    }
    fs::copy_file(*file, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      c.fail("cannot copy " + file->string() + " to " + to.string() + ": " + ec.message());
      return false;
    }
  }
  return true;
}

// Receipts paired by name; a name on one side only is a missing or an extra receipt.
struct ReceiptPair {
  std::string name;
  ReceiptFiles expected, actual;
  fs::path expectedStem, actualStem;
};

// The pairs of two folders (in name order), or the one pair of two receipts.
bool pairReceipts(const fs::path& expectedPath, const fs::path& actualPath, bool folders, bool expectedThere,
                  std::vector<ReceiptPair>& pairs, std::string& error) {
  if (!folders) {
    fs::path es = expectedPath, as = actualPath;
    for (fs::path* p : {&es, &as})
      if (p->extension() == ".txt" || p->extension() == ".png") p->replace_extension();
    pairs.push_back({as.filename().string(), receiptAt(expectedPath), receiptAt(actualPath), es, as});
    return true;
  }
  std::map<std::string, ReceiptFiles> expected, actual;
  if (!receiptsIn(actualPath, actual, error) || (expectedThere && !receiptsIn(expectedPath, expected, error)))
    return false;
  for (auto& [name, r] : actual) pairs.push_back({name, expected[name], r, expectedPath / name, actualPath / name});
  for (auto& [name, r] : expected)
    if (!actual.count(name)) pairs.push_back({name, r, {}, expectedPath / name, actualPath / name});
  std::sort(pairs.begin(), pairs.end(), [](const ReceiptPair& x, const ReceiptPair& y) { return x.name < y.name; });
  return true;
}

}  // namespace

int runCompare(int argc, char** argv) {
  bool update = false;
  std::vector<std::string> paths;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--update") {
      update = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(usageText().c_str(), stdout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      std::fprintf(stderr, "tavropos-sim compare: unknown option %s\n%s", a.c_str(), usageText().c_str());
      return 2;
    } else if (a != "--") {
      paths.push_back(a);
    }
  }
  if (paths.size() != 2) {
    std::fprintf(stderr, "%s", usageText().c_str());
    return 2;
  }
  const fs::path expectedPath = paths[0], actualPath = paths[1];
  Comparison c;
  std::error_code ec;
  const bool actualDir = fs::is_directory(actualPath, ec);
  const bool expectedDir = fs::is_directory(expectedPath, ec);
  const bool expectedThere = expectedDir || !receiptAt(expectedPath).empty();
  if (!actualDir && receiptAt(actualPath).empty()) {
    c.fail("no receipt at " + actualPath.string());
    return 2;
  }
  // --update makes the expected receipts when there are none yet.
  if (!expectedThere && !(update && !fs::exists(expectedPath, ec))) {
    c.fail("no receipt at " + expectedPath.string());
    return 2;
  }
  if (expectedThere && expectedDir != actualDir) {
    c.fail(expectedPath.string() + " and " + actualPath.string() + " are not both folders or both receipts");
    return 2;
  }

  std::vector<ReceiptPair> pairs;
  if (std::string err; !pairReceipts(expectedPath, actualPath, actualDir, expectedThere, pairs, err)) {
    c.fail(err);
    return 2;
  }

  int differ = 0, missing = 0, extra = 0, updated = 0, removed = 0;
  if (update) {
    if (actualDir) fs::create_directories(expectedPath, ec);
    if (ec) {
      c.fail("cannot create " + expectedPath.string() + ": " + ec.message());
      return 2;
    }
  }
  for (const ReceiptPair& p : pairs) {
    if (update) {
      if (p.actual.empty()) {
        if (copyReceipt({}, p.expectedStem, c)) {
          std::printf("%s: removed from %s\n", p.name.c_str(), expectedPath.c_str());
          ++removed;
        }
        continue;
      }
      // Copied only when it differs, so that unchanged golden files keep their dates.
      c.quiet = true;
      const bool same = !p.expected.empty() && c.receipt(p.name, p.expected, p.actual, p.actualStem);
      c.quiet = false;
      if (!same && copyReceipt(p.actual, p.expectedStem, c)) {
        std::printf("%s: updated in %s\n", p.name.c_str(), expectedPath.c_str());
        ++updated;
      }
      continue;
    }
    if (p.actual.empty()) {
      std::printf("%s: missing (in %s only)\n", p.name.c_str(), expectedPath.c_str());
      ++missing;
    } else if (p.expected.empty()) {
      std::printf("%s: extra (in %s only)\n", p.name.c_str(), actualPath.c_str());
      ++extra;
    } else if (!c.receipt(p.name, p.expected, p.actual, p.actualStem)) {
      ++differ;
    }
  }
  if (c.failed()) return 2;
  if (update) {
    std::printf("compare: %d of %zu receipts updated in %s, %d removed\n", updated, pairs.size() - removed,
                expectedPath.c_str(), removed);
    return 0;
  }
  const size_t equal = pairs.size() - differ - missing - extra;
  std::printf("compare: %zu of %zu receipts equal", equal, pairs.size());
  if (differ) std::printf(", %d differ", differ);
  if (missing) std::printf(", %d missing", missing);
  if (extra) std::printf(", %d extra", extra);
  std::printf("\n");
  return differ || missing || extra ? 1 : 0;
}

}  // namespace tavrosim
