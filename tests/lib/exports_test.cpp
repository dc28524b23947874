// SPDX-License-Identifier: MIT
// The library's face: exactly its exports (the 28 flat ones, their twins, the handle functions) in its dynamic
// symbol table, its SONAME and run-time needs, and the
// exported frame routines.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "TavroPos.h"
#include "vectors.h"

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  ::pclose(p);
  return out;
}

std::set<std::string> lines(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.insert(line);
  return out;
}

const std::set<std::string> kExports(std::begin(wirevectors::kLibraryNames), std::end(wirevectors::kLibraryNames));

TEST(Exports, DynamicSymbolTableHoldsExactlyTheExports) {
  const auto symbols = lines(run("nm -D --defined-only --format=posix '" TAVROPOS_LIBRARY_FILE "' | cut -d' ' -f1"));
  EXPECT_EQ(symbols, kExports);
}

TEST(Exports, SonameAndRuntimeNeeds) {
  const std::string dynamic = run("readelf -d '" TAVROPOS_LIBRARY_FILE "'");
  EXPECT_NE(dynamic.find("Library soname: [libTavroPos.so.1]"), std::string::npos) << dynamic;
  // Nothing beyond the C and C++ run-time (sanitizer builds add their own run-time).
  std::istringstream in(dynamic);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find("Shared library: [");
    if (at == std::string::npos) continue;
    const std::string lib = line.substr(at + 17, line.find(']', at) - at - 17);
    const bool runtime = lib.rfind("libc.so", 0) == 0 || lib.rfind("libstdc++.so", 0) == 0 ||
                         lib.rfind("libgcc_s.so", 0) == 0 || lib.rfind("libm.so", 0) == 0 ||
                         lib.rfind("ld-linux", 0) == 0 || lib.rfind("libasan", 0) == 0 ||
                         lib.rfind("libubsan", 0) == 0 || lib.rfind("libtsan", 0) == 0;
    EXPECT_TRUE(runtime) << "needs " << lib;
  }
}

TEST(Exports, VersionText) {
  // One version: the text is the project's major.minor.patch and a build number of 0, as the header publishes it.
  const std::string composed = std::to_string(TAVROPOS_VERSION_MAJOR) + "." + std::to_string(TAVROPOS_VERSION_MINOR) +
                               "." + std::to_string(TAVROPOS_VERSION_PATCH) + ".0";
  EXPECT_EQ(composed, TAVROPOS_VERSION_TEXT);
  const char* first = _Le_VersaoDLL();
  EXPECT_STREQ(first, TAVROPOS_VERSION_TEXT);
  EXPECT_EQ(_Le_VersaoDLL(), first) << "the text must stay where it is";
}

TEST(FrameRoutines, Concat) {
  uint8_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  const uint8_t a[] = {1, 2, 3};
  const uint8_t b[] = {4, 5};
  EXPECT_EQ(_concat(buffer, a, 3, b, 2), buffer);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 9}));
  // The chain the exports build: the frame itself as the source, one more piece appended.
  _concat(buffer, buffer, 5, a, 1);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 7), (std::vector<uint8_t>{1, 2, 3, 4, 5, 1, 9}));
  _concat(buffer, nullptr, 0, b, 2);  // only appends, at the front
  _concat(buffer + 4, a, 2, nullptr, 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 7), (std::vector<uint8_t>{4, 5, 3, 4, 1, 2, 9}));
}

TEST(FrameRoutines, Strlen) {
  EXPECT_EQ(_strlen1(""), 0);
  EXPECT_EQ(_strlen1("ABC"), 3);
  EXPECT_EQ(_strlen1("a\xE7\xE3o"), 4);
  EXPECT_EQ(_strlen1(nullptr), 0);
}

TEST(FrameRoutines, SeparaSplitsInPlace) {
  char list[] = "1,2,3";
  int32_t values[3] = {};
  EXPECT_EQ(_separa(list, values), 3);
  EXPECT_EQ(std::vector<int32_t>(values, values + 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(std::memcmp(list,
                        "1\0"
                        "2\0"
                        "3",
                        6),
            0);

  char empty[] = "";
  int32_t untouched[1] = {77};
  EXPECT_EQ(_separa(empty, untouched), 0);
  EXPECT_EQ(untouched[0], 77);
}

TEST(FrameRoutines, SeparaRefusesMissingPointers) {
  // No place for the values: refused with 0, never a write through NULL, and the list is left as it is.
  char list[] = "1,2,3";
  EXPECT_EQ(_separa(list, nullptr), 0);
  EXPECT_STREQ(list, "1,2,3");
  char empty[] = "";
  EXPECT_EQ(_separa(empty, nullptr), 0);
  int32_t values[1] = {77};
  EXPECT_EQ(_separa(nullptr, values), 0);
  EXPECT_EQ(values[0], 77);
}

TEST(FrameRoutines, SeparaTokens) {
  const struct {
    const char* list;
    int32_t count;
    std::array<int32_t, 4> values;  // -99: left unchanged
  } cases[] = {
      {",, 7,,-8,", 2, {7, -8, -99, -99}},
      {"+5,\t6 ", 2, {5, 6, -99, -99}},
      {"x,1,12ab,2", 4, {-99, 1, -99, 2}},
      {"2147483647,-2147483648,2147483648", 3, {2147483647, -2147483647 - 1, -99, -99}},
      {"-,+,  ", 3, {-99, -99, -99, -99}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    std::string text = c.list;
    std::array<int32_t, 4> values{-99, -99, -99, -99};
    EXPECT_EQ(_separa(text.data(), values.data()), c.count);
    EXPECT_EQ(values, c.values);
  }
}

TEST(FrameRoutines, SplittingLeavesTheCallersTokenizerAlone) {
  char mine[] = "a b c";
  ASSERT_STREQ(std::strtok(mine, " "), "a");
  char list[] = "27,105";
  int32_t values[2];
  EXPECT_EQ(_separa(list, values), 2);
  char command[] = "27,105";
  _ComandoTx(command);  // no connection: nothing is sent, but the list is still split
  EXPECT_STREQ(std::strtok(nullptr, " "), "b");
  EXPECT_STREQ(std::strtok(nullptr, " "), "c");
  EXPECT_STREQ(command, "27");
}

}  // namespace
