// SPDX-License-Identifier: MIT
// UTF-8 text to the printer's character tables, checked against glibc's iconv: the tables the library carries, the
// table chosen for every character, the runs and switches of whole lines (by reading the bytes back the way the
// printer does, table by table through iconv), malformed UTF-8, and output that does not fit.
#include "charsets.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "charsets_tables.h"

namespace {

using tavropos::fromUtf8;
using tavropos::TextConversion;

// The tables by their ESC t number, as iconv names them, in the order the converter tries them.
struct TableName {
  int number;
  const char* iconvName;
};
constexpr TableName kTables[] = {{16, "CP1252"}, {45, "CP1250"}, {46, "CP1251"},
                                 {47, "CP1253"}, {48, "CP1254"}, {51, "CP1257"}};

const char* iconvName(int number) {
  for (const TableName& t : kTables)
    if (t.number == number) return t.iconvName;
  ADD_FAILURE() << "no table " << number;
  return "CP1252";
}

// One iconv conversion of a whole string; nullopt when iconv refuses any of it. The descriptors are opened once
// (opening one loads a module) and reset before each use.
std::optional<std::string> iconvConvert(const char* to, const char* from, std::string_view text) {
  static struct Descriptors : std::map<std::pair<std::string, std::string>, iconv_t> {
    ~Descriptors() {
      for (auto& [names, cd] : *this)
        if (cd != nullptr && cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  } open;
  iconv_t& cd = open[{to, from}];
  if (cd == nullptr) cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv does not know " << from << " -> " << to;
    return std::nullopt;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in(text), out(text.size() * 4 + 4, '\0');
  char* inp = in.data();
  char* outp = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::optional<std::string> encodeIn(int table, std::string_view utf8) {
  return iconvConvert(iconvName(table), "UTF-8", utf8);
}
std::optional<std::string> decodeFrom(int table, std::string_view bytes) {
  return iconvConvert("UTF-8", iconvName(table), bytes);
}

std::string utf8Of(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

struct Converted {
  TextConversion result;
  std::string bytes;  // out up to result.length
};

Converted convert(const std::string& text, size_t capacity = 1024) {
  std::vector<char> out(capacity + 1, '\x55');
  Converted c{fromUtf8(text.c_str(), out.data(), capacity), {}};
  EXPECT_LE(c.result.length + 1, std::max<size_t>(capacity, 1));
  c.bytes.assign(out.data(), std::min(c.result.length, capacity));
  if (capacity != 0) {
    EXPECT_EQ(out[c.result.length], '\0') << "not NUL-terminated";
  }
  EXPECT_EQ(out[capacity], '\x55') << "written past the capacity";
  EXPECT_LE(c.result.length, 2 * text.size() + 3) << "longer than the published bound";
  return c;
}

// The bytes the printer reads as `text` when the converter holds each run in the table given.
struct Run {
  int table;
  std::string text;
};
std::string framed(const std::vector<Run>& runs) {
  std::string bytes;
  int current = 16;
  for (const Run& run : runs) {
    if (run.table != current) bytes += std::string{'\x1B', 't', static_cast<char>(run.table)};
    current = run.table;
    const auto encoded = encodeIn(run.table, run.text);
    EXPECT_TRUE(encoded) << run.text << " is not all in table " << run.table;
    bytes += encoded.value_or("");
  }
  if (current != 16) bytes += "\x1Bt\x10";
  return bytes;
}

// Reads converted bytes back as the printer does: ESC t n switches the table, every other byte is decoded by iconv
// in the table in force.
std::string readBack(std::string_view bytes) {
  std::string text;
  int current = 16;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1B' && i + 2 < bytes.size() && bytes[i + 1] == 't') {
      current = static_cast<unsigned char>(bytes[i + 2]);
      i += 2;
      continue;
    }
    const auto decoded = decodeFrom(current, bytes.substr(i, 1));
    if (!decoded) {
      ADD_FAILURE() << "byte " << std::hex << (static_cast<unsigned>(bytes[i]) & 0xFF) << " is not in table "
                    << std::dec << current;
      return text;
    }
    text += *decoded;
  }
  EXPECT_EQ(current, 16) << "the text does not end in Windows-1252";
  return text;
}

std::string hex(std::string_view bytes) {
  std::string s;
  for (unsigned char b : bytes) {
    static const char digits[] = "0123456789ABCDEF";
    s += digits[b >> 4];
    s += digits[b & 15];
    s += ' ';
  }
  return s;
}

// ---- The tables the library carries are iconv's ---------------------------------------------------------------

TEST(CharacterTables, AreTheTablesIconvDecodesInTheConvertersOrder) {
  ASSERT_EQ(std::size(tavropos::charsets::kCharacterTables), std::size(kTables));
  for (size_t t = 0; t < std::size(kTables); ++t) {
    const auto& table = tavropos::charsets::kCharacterTables[t];
    EXPECT_EQ(table.number, kTables[t].number);
    for (unsigned byte = 0x01; byte <= 0xFF; ++byte) {
      const auto decoded = iconvConvert("UTF-32LE", kTables[t].iconvName, std::string(1, static_cast<char>(byte)));
      uint32_t expected = 0;  // unassigned
      if (decoded && decoded->size() == 4) std::memcpy(&expected, decoded->data(), 4);
      const uint32_t carried = byte < 0x80 ? byte : table.upper[byte - 0x80];  // ASCII below 0x80 in all of them
      EXPECT_EQ(carried, expected) << kTables[t].iconvName << " byte " << std::hex << byte;
    }
  }
}

// Every character alone: '?' only when iconv has it in no table; otherwise the first table iconv has it in, and a
// byte that iconv decodes in that table back to the character.
TEST(CharacterTables, EveryCharacterGoesToTheFirstTableIconvHasItIn) {
  std::vector<uint32_t> sample;
  for (uint32_t c = 1; c <= 0xFFFF; ++c)
    if (c < 0xD800 || c > 0xDFFF) sample.push_back(c);
  for (uint32_t c = 0x10000; c <= 0x10FFFF; c += 0x3FF) sample.push_back(c);
  sample.push_back(0x10FFFF);
  std::set<uint32_t> decoded;  // every character iconv decodes from some byte of some table
  for (const TableName& t : kTables)
    for (unsigned byte = 0x01; byte <= 0xFF; ++byte)
      if (const auto utf32 = iconvConvert("UTF-32LE", t.iconvName, std::string(1, static_cast<char>(byte)))) {
        uint32_t c = 0;
        std::memcpy(&c, utf32->data(), 4);
        decoded.insert(c);
      }
  size_t printable = 0;
  for (uint32_t c : sample) {
    const std::string text = utf8Of(c);
    const Converted got = convert(text, 16);
    ASSERT_FALSE(got.result.malformed || got.result.overflow) << std::hex << c;
    ASSERT_EQ(got.bytes.find('\0'), std::string::npos) << std::hex << c;
    // Commands are refused, the zero-width characters print as nothing.
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
      EXPECT_TRUE(got.result.control) << std::hex << c;
      EXPECT_EQ(got.result.malformedAt, 0u);
      decoded.erase(c);
      continue;
    }
    EXPECT_FALSE(got.result.control) << std::hex << c;
    if ((c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF) {
      EXPECT_EQ(got.bytes, "") << std::hex << c;
      EXPECT_EQ(got.result.unprintable, 0u);
      EXPECT_EQ(decoded.count(c), 0u) << "a table holds it";
      continue;
    }
    int first = 0;  // the first table iconv encodes c in
    for (const TableName& t : kTables)
      if (encodeIn(t.number, text)) {
        first = t.number;
        break;
      }
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(c) << " got " << hex(got.bytes));
    if (first == 0) {
      EXPECT_EQ(got.bytes, "?");
      EXPECT_EQ(got.result.unprintable, 1u);
      EXPECT_EQ(got.result.firstUnprintable, c);
      continue;
    }
    ++printable;
    EXPECT_EQ(got.result.unprintable, 0u);
    if (first == 16) {
      ASSERT_EQ(got.bytes.size(), 1u);
    } else {
      ASSERT_EQ(got.bytes.size(), 7u);
      EXPECT_EQ(got.bytes.substr(0, 3), std::string({'\x1B', 't', static_cast<char>(first)}));
      EXPECT_EQ(got.bytes.substr(4), "\x1Bt\x10");
    }
    EXPECT_EQ(decodeFrom(first, got.bytes.substr(first == 16 ? 0 : 3, 1)), text);
  }
  EXPECT_EQ(printable, decoded.size());  // what iconv decodes, iconv encodes: no table character left unsampled
}

// ---- Lines: runs, switches and what the printer reads -------------------------------------------------------------

struct LineCase {
  const char* name;
  std::string text;
  std::vector<Run> runs;  // the tables the text is held in, run by run
  std::string printed;    // what the printer reads back ('?' for what no table holds); empty: the text itself
};

const LineCase kLines[] = {
    {"Portuguese", "Pão de queijo — coração", {{16, "Pão de queijo — coração"}}, ""},
    {"Western",
     "Atenção: R$ 12,50 – café à vontade «ok» € ½",
     {{16, "Atenção: R$ 12,50 – café à vontade «ok» € ½"}},
     ""},
    {"Greek", "Καλημέρα κόσμε", {{47, "Καλημέρα κόσμε"}}, ""},
    // The Greek table has the Latin letters of ASCII and the euro; it ends at the first letter it lacks.
    {"GreekThenWestern", "Ωμέγα 3,50 € café", {{47, "Ωμέγα 3,50 € caf"}, {16, "é"}}, ""},
    {"Cyrillic", "Привет, мир! Ёлка №5", {{46, "Привет, мир! Ёлка №5"}}, ""},
    {"Turkish", "İstanbul'da şişli ılık ağaç", {{48, "İstanbul'da şişli ılık ağaç"}}, ""},
    {"TurkishAfterWestern", "Güzel ağaç", {{16, "Güzel a"}, {48, "ğaç"}}, ""},
    // ş is Central European before it is Turkish; ğ then needs the Turkish table, which has ş too.
    {"TurkishSAlone", "Kuş ve dağ", {{16, "Ku"}, {45, "ş ve da"}, {48, "ğ"}}, ""},
    {"CentralEuropean", "Győr, Łódź és Hű", {{16, "Gy"}, {45, "őr, Łódź és Hű"}}, ""},
    {"Baltic", "Kaunas ąžuolų", {{16, "Kaunas "}, {45, "ąžuol"}, {51, "ų"}}, ""},
    {"Mixed",
     "Café Ζ й é ğ ok ő ų",
     {{16, "Café "}, {47, "Ζ "}, {46, "й "}, {16, "é "}, {48, "ğ ok "}, {45, "ő "}, {51, "ų"}},
     ""},
    {"UnprintableInWestern", "a 中 b 😀", {{16, "a ? b ?"}}, "a ? b ?"},
    {"UnprintableInARun", "Καλό 中 ημέρα", {{47, "Καλό ? ημέρα"}}, "Καλό ? ημέρα"},
    {"TabLineBreaksAndAscii", "\tTab ~{}|\\\r\n", {{16, "\tTab ~{}|\\\r\n"}}, ""},
    // Print as nothing: the byte-order mark editors write, and the zero-width characters.
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "Total",
     {{16, "Total"}},
     "Total"},
    {"ZeroWidth", "a\u200Bb\u200Cc\u200Dd\u2060e\uFEFFf", {{16, "abcdef"}}, "abcdef"},
    // Decomposed text is composed where a table holds the composed character; a mark that composes with
    // nothing there stays unprintable.
    {"Decomposed", "cafe\u0301 na\u0303o \u00FC", {{16, "café não ü"}}, "café não ü"},
    {"DecomposedCapitalAfterAscii", "abcdefghE\u0300", {{16, "abcdefghÈ"}}, "abcdefghÈ"},
    {"DecomposedTwice", "\u03B9\u0308\u0301", {{47, "ΐ"}}, "ΐ"},
    {"DecomposedCentralEuropean", "Lo\u0301dz\u0301", {{16, "Lód"}, {45, "ź"}}, "Lódź"},
    {"MarkThatComposesWithNothing", "q\u0301", {{16, "q?"}}, "q?"},
    {"Empty", "", {}, ""},
};

class Lines : public testing::TestWithParam<LineCase> {};

TEST_P(Lines, HoldEachRunInItsTableAndPrintAsWritten) {
  const LineCase& line = GetParam();
  const Converted got = convert(line.text);
  ASSERT_FALSE(got.result.malformed);
  ASSERT_FALSE(got.result.overflow);
  EXPECT_EQ(hex(got.bytes), hex(framed(line.runs)));
  EXPECT_EQ(got.bytes.find('\0'), std::string::npos);
  EXPECT_EQ(readBack(got.bytes), line.printed.empty() ? line.text : line.printed);
}

INSTANTIATE_TEST_SUITE_P(CharacterTables, Lines, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(CharacterTables, WesternTextIsTheBytesAFlatExportSends) {
  const std::string text = "Pão de queijo — coração";
  const Converted got = convert(text);
  EXPECT_EQ(got.bytes, iconvConvert("CP1252", "UTF-8", text).value_or("?"));
  EXPECT_EQ(got.bytes, "P\xE3o de queijo \x97 cora\xE7\xE3o");
}

TEST(CharacterTables, CountsTheUnprintableAndKeepsTheFirst) {
  const Converted got = convert("€ 中文 ok 😀 Ω 🙂");
  EXPECT_EQ(got.result.unprintable, 4u);
  EXPECT_EQ(got.result.firstUnprintable, 0x4E2Du);
  EXPECT_EQ(readBack(got.bytes), "€ ?? ok ? Ω ?");
  EXPECT_EQ(convert("plain").result.unprintable, 0u);
  EXPECT_EQ(convert("plain").result.firstUnprintable, 0u);
}

// Two-byte characters each in a table the one before lacks, ending in a switched table: every character costs a
// switch, the bound's worst case.
TEST(CharacterTables, AlternatingTablesReachTheLengthBound) {
  std::string text;
  for (int i = 0; i < 21; ++i) text += i % 2 ? "é" : "Ω";
  const Converted got = convert(text);
  EXPECT_EQ(got.result.length, 2 * text.size() + 3);
  EXPECT_EQ(readBack(got.bytes), text);
}

// A long line of every kind of character, in an order that switches often: nothing lost, no NUL.
TEST(CharacterTables, ALongMixedLineReadsBack) {
  const char* pieces[] = {"a", "é", "Ω", "ж", "ğ", "ő", "ų", "€", " ", "1", "ı", "Ł", "ё", "ά", "ā", "ç", "—"};
  std::string text;
  for (size_t i = 0; i < 600; ++i) text += pieces[(i * 7 + i / 5) % std::size(pieces)];
  const Converted got = convert(text, 4096);
  ASSERT_FALSE(got.result.overflow);
  EXPECT_EQ(got.result.unprintable, 0u);
  EXPECT_EQ(got.bytes.find('\0'), std::string::npos);
  EXPECT_EQ(readBack(got.bytes), text);
}

// ---- Malformed UTF-8 --------------------------------------------------------------------------------------------

struct MalformedCase {
  const char* name;
  std::string text;
  size_t at;
};

const MalformedCase kMalformed[] = {
    {"LoneContinuation", "ab\x80", 2},
    {"ContinuationAfterSequence", "\xC3\xA9\xA9", 2},
    {"OverlongLeadC0", "\xC0\x80", 0},
    {"OverlongLeadC1", "x\xC1\xBF", 1},
    {"OverlongThreeBytes", "\xE0\x80\xAF", 0},
    {"OverlongThreeBytesTop", "\xE0\x9F\xBF", 0},
    {"OverlongFourBytes", "\xF0\x80\x80\xAF", 0},
    {"OverlongFourBytesTop", "\xF0\x8F\xBF\xBF", 0},
    {"SurrogateLow", "ok\xED\xA0\x80", 2},
    {"SurrogateHigh", "\xED\xBF\xBF", 0},
    {"AboveLastCodePoint", "\xF4\x90\x80\x80", 0},
    {"LeadF5", "\xF5\x80\x80\x80", 0},
    {"LeadFE", "a\xFE", 1},
    {"LeadFF", "\xFF", 0},
    {"TruncatedTwo", "x\xC3", 1},
    {"TruncatedThree", "\xE2\x82", 0},
    {"TruncatedFour", "Ω\xF0\x9F\x98", 2},
    {"BadSecondByte", "\xC3\x28", 0},
    {"BadThirdByte", "\xE2\x82\x28", 0},
    {"BadFourthByte", "\xF0\x9F\x98\x41", 0},
    {"FirstOfSeveral", "ok \xC3\xA9 \x80 \xFF", 6},
    {"AfterAnUnprintable", "中\xC3", 3},
};

// Control bytes are commands, never text: refused at their offset like a malformed sequence, nothing in out.
struct ControlCase {
  const char* name;
  std::string text;
  size_t at;
  uint8_t byte;
};

const ControlCase kControls[] = {
    {"CutInAName", "Name: \x1DV\x01 Alice", 6, 0x1D},
    {"TableSwitch", "\x1Bt/caf\xC3\xA9", 0, 0x1B},
    {"Delete", "ok\x7F", 2, 0x7F},
    {"BellAfterALetterOfATable", "caf\xC3\xA9\x07", 5, 0x07},
    {"AfterAWordOfAscii", "abcdefgh\x10\x04\x01", 8, 0x10},
    {"InsideAWordOfAscii",
     "abc\x0C"
     "defgh",
     3, 0x0C},
    {"AfterAnUnprintable", "\xE4\xB8\xAD\x1B@", 3, 0x1B},
};

class Controls : public testing::TestWithParam<ControlCase> {};

TEST_P(Controls, AreRefusedAtTheirOffsetWithNothingInOut) {
  const ControlCase& c = GetParam();
  const Converted got = convert(c.text);
  EXPECT_TRUE(got.result.control);
  EXPECT_FALSE(got.result.malformed);
  EXPECT_EQ(got.result.malformedAt, c.at);
  EXPECT_EQ(got.result.controlByte, c.byte);
  EXPECT_EQ(got.result.length, 0u);
  EXPECT_LT(tavropos::asciiPrefix(c.text.data(), c.text.size()), c.text.size()) << "taken as it stands";
}

INSTANTIATE_TEST_SUITE_P(CharacterTables, Controls, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

class Malformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, IsReportedAtItsFirstByteWithNothingInOut) {
  const MalformedCase& c = GetParam();
  ASSERT_FALSE(iconvConvert("UTF-32LE", "UTF-8", c.text)) << "iconv reads it";
  const Converted got = convert(c.text);
  EXPECT_TRUE(got.result.malformed);
  EXPECT_EQ(got.result.malformedAt, c.at);
  EXPECT_EQ(got.result.length, 0u);
  // Even where the text could not have fitted.
  const Converted small = convert(c.text, 1);
  EXPECT_TRUE(small.result.malformed);
  EXPECT_EQ(small.result.malformedAt, c.at);
}

INSTANTIATE_TEST_SUITE_P(CharacterTables, Malformed, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CharacterTables, TheEdgesOfWellFormedUtf8AreRead) {
  // The first and last code point of each sequence length and either side of the surrogates: well formed, and in
  // no table.
  for (uint32_t c : {0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    const Converted got = convert(utf8Of(c));
    EXPECT_FALSE(got.result.malformed) << std::hex << c;
    EXPECT_EQ(got.result.firstUnprintable, c);
    EXPECT_EQ(got.bytes, "?");
  }
}

// ---- Output that does not fit -----------------------------------------------------------------------------------

TEST(CharacterTables, OverflowIsReportedAtEveryCapacityShortOfTheText) {
  for (const std::string text : {"Pão — coração", "Καλημέρα κόσμε", "Güzel ağaç", "a 中 b", "x"}) {
    const Converted full = convert(text);
    ASSERT_FALSE(full.result.overflow);
    const Converted exact = convert(text, full.result.length + 1);
    EXPECT_FALSE(exact.result.overflow) << text;
    EXPECT_EQ(exact.bytes, full.bytes) << text;
    for (size_t capacity = 0; capacity <= full.result.length; ++capacity) {
      const Converted short_ = convert(text, capacity);  // checks the NUL and that nothing went past the end
      EXPECT_TRUE(short_.result.overflow) << text << " in " << capacity;
      EXPECT_EQ(short_.result.length, 0u);
      EXPECT_FALSE(short_.result.malformed);
    }
  }
  // The empty text needs its NUL.
  EXPECT_TRUE(convert("", 0).result.overflow);
  EXPECT_FALSE(convert("", 1).result.overflow);
}

TEST(CharacterTables, ATextTooLongIsStillReadToItsEnd) {
  const Converted got = convert("Καλημέρα 中 \xC3", 4);
  EXPECT_TRUE(got.result.malformed);
  EXPECT_EQ(got.result.malformedAt, std::string("Καλημέρα 中 ").size());
  const Converted counted = convert("Καλημέρα 中 😀", 4);
  EXPECT_TRUE(counted.result.overflow);
  EXPECT_EQ(counted.result.unprintable, 2u);
  EXPECT_EQ(counted.result.firstUnprintable, 0x4E2Du);
}

TEST(CharacterTables, ANullTextIsEmpty) {
  char out[4] = {'x', 'x', 'x', 'x'};
  const TextConversion r = fromUtf8(nullptr, out, sizeof out);
  EXPECT_FALSE(r.malformed || r.overflow);
  EXPECT_EQ(r.length, 0u);
  EXPECT_EQ(out[0], '\0');
}

}  // namespace
