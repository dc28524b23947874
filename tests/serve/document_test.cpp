// SPDX-License-Identifier: MIT
// Job documents: the canonical form a good one is kept in, and each bad one refused, before it enters the
// journal, with the field named.
#include "Document.h"

#include <gtest/gtest.h>

#include "Operations.h"
#include "TavroPos.h"

using tavroserve::Json;
using tavroserve::parseDocument;
using tavroserve::Refusal;

namespace {

// A 1 x 1 PNG.
const char kPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// kPng with a header that says 5000 x 5000 pixels.
std::string hugePng() {
  // Decodes kPng to its bytes so the header can be changed in place; 1024 is the bound given for
  // the decoded result.
  std::string png;
  tavroserve::fromBase64(kPng, 1024, png);
  // In a PNG, 8 bytes of signature, 4 of chunk length and 4 of chunk type come first, so the width
  // starts at byte 16 and the height at byte 20, both big-endian: 0x00001388 is 5000. The length 4
  // is needed because the literal begins with NUL and would otherwise give an empty string. The
  // chunk's checksum is left as it was, so the row using this picture holds only while the size is
  // judged before the checksum.
  for (const size_t at : {16u, 20u}) png.replace(at, 4, std::string("\x00\x00\x13\x88", 4));
  return tavroserve::toBase64(png);
}

// Dumps to text, so a case built from Json goes through the same parsing as one written by hand.
std::string doc(const Json& ops) { return Json{{"operations", ops}}.dump(); }
// Wraps a single operation in an array: {{"cut", true}} becomes {"operations": [{"cut": true}]}.
// Its fields are therefore found under operations[0].
std::string one(const Json& op) { return doc(Json::array({op})); }

TEST(Document, AGoodOneIsKeptWithEveryOptionGiven) {
  Refusal why;
  const auto d = parseDocument(R"({"operations": [
      {"text": "Olá\tR$ 1,00\r\n", "align": "center", "bold": true},
      {"qr": "https://example.com/r/1"},
      {"barcode": "123456789012", "system": "EAN13", "hri": "none"},
      {"feed": 2}, {"cut": true}, {"drawer": true}, {"raw": "G0AK"}], "expires": 30})",
                               why);
  ASSERT_TRUE(d) << why.text();
  EXPECT_EQ(d->expiresSeconds, 30);
  // Checked with ASSERT because the lines below index into the list.
  ASSERT_EQ(d->operations.size(), 7u);
  // The kept operation holds the options given here and the defaults for the rest, written out.
  // The text itself is unchanged, tab and line ends included.
  EXPECT_EQ(d->operations[0], (Json{{"text", "Olá\tR$ 1,00\r\n"},
                                    {"align", "center"},
                                    {"bold", true},
                                    {"font", "a"},
                                    {"size", "normal"},
                                    {"underline", false},
                                    {"invert", false},
                                    {"upsideDown", false}}));
  // Only the data was given, so align, size and level are all defaults. A changed default shows up
  // here as a failure.
  EXPECT_EQ(d->operations[1],
            (Json{{"qr", "https://example.com/r/1"}, {"align", "center"}, {"size", 4}, {"level", "M"}}));
  // system and hri were given; height, width and align were filled in.
  EXPECT_EQ(d->operations[2], (Json{{"barcode", "123456789012"},
                                    {"system", "EAN13"},
                                    {"height", 1},
                                    {"width", 2},
                                    {"hri", "none"},
                                    {"align", "center"}}));
  // The journal's copy reads back as it was.
  EXPECT_EQ(tavroserve::operationsFromText(d->text()), d->operations);
  // Without "expires": ten minutes.
  const auto plain = parseDocument(one({{"cut", true}}), why);
  ASSERT_TRUE(plain) << why.text();
  EXPECT_EQ(plain->expiresSeconds, 600);
}

// Being in the unnamed namespace, this type does not clash with the Bad of config_test.cpp when
// both are linked into one program.
struct Bad {
  const char* name;
  std::string text;
  // Empty when the refusal concerns the text as a whole: broken JSON, too much depth or size, a
  // key given twice.
  std::string field;
  std::string words;
};

TEST(Document, ABadOneNamesItsField) {
  // Three bytes over the bound, not one, so the base64 form is sure to be longer too: base64 turns
  // each started group of 3 bytes into 4 characters, so 4 and 5 bytes both take 8, while 3 more
  // bytes always add 4.
  const std::string big(tavroserve::kMaxRawBytes + 3, 'x');
  // 4400 bytes of UTF-8 that change character table at every letter (ç is in Windows-1252 alone, α in the Greek
  // table alone): over 8171 bytes in the printer's characters.
  std::string alternating;
  // Each turn adds two letters of two bytes, 2200 letters in all. The text must stay within
  // TAVROPOS_TEXT_MAX as UTF-8, or its row would no longer show the second limit, the one on the
  // converted text.
  for (int i = 0; i < 1100; ++i) alternating += "\xc3\xa7\xce\xb1";
  // Numeric limits are mostly tried one step outside, such as 1001 operations for 1 to 1000, or
  // TAVROPOS_TEXT_MAX + 1, which follows the constant if it changes. Strings holding NUL are given
  // a length, since a plain literal would stop at the NUL and the case would lose its fault. The
  // ESC row splits its literal because a hex escape takes every hex digit that follows: "\x1bd"
  // would be read as one escape.
  const Bad cases[] = {
      {"not JSON", "{\"operations\": [", "", "not JSON"},
      {"an array", "[]", "", "must be an object"},
      {"too deep", R"({"operations": [{"text": "a", "bold": [[[[1]]]]}]})", "", "deeper"},
      {"larger than the bound", std::string(tavroserve::kMaxDocumentBytes + 1, ' '), "", "larger"},
      {"a key twice", R"({"operations": [{"text": "a", "text": "b"}]})", "", "twice"},
      {"operations missing", R"({"expires": 5})", "operations", "missing"},
      {"no operation", doc(Json::array()), "operations", "1 to 1000"},
      {"too many operations", doc(Json(std::vector<Json>(1001, Json{{"cut", true}}))), "operations", "1 to 1000"},
      {"unknown key", R"({"operations": [{"cut": true}], "expire": 5})", "expire", "unknown key"},
      {"expires zero", R"({"operations": [{"cut": true}], "expires": 0})", "expires", "1..86400"},
      {"expires as text", R"({"operations": [{"cut": true}], "expires": "600"})", "expires", "1..86400"},
      {"operation not an object", doc(Json::array({"cut"})), "operations[0]", "must be an object"},
      {"operation unknown", one({{"txt", "a"}}), "operations[0]", "names no operation"},
      {"two operations in one", one({{"text", "a"}, {"cut", true}}), "operations[0].text", "second operation"},
      {"option unknown", one({{"text", "a"}, {"colour", "red"}}), "operations[0].colour", "no option of text"},
      {"align unknown, at its index", doc(Json::array({Json{{"cut", true}}, Json{{"text", "a"}, {"align", "middle"}}})),
       "operations[1].align", "one of \"left\", \"center\", \"right\""},
      {"bold as text", one({{"text", "a"}, {"bold", "yes"}}), "operations[0].bold", "true or false"},
      {"text not a string", one({{"text", 5}}), "operations[0].text", "must be a string"},
      {"text with ESC",
       one({{"text",
             "a\x1b"
             "d\x05"}}),
       "operations[0].text", "control character at byte 1"},
      {"text with NUL", one({{"text", std::string("a\0b", 3)}}), "operations[0].text", "control character"},
      {"text with DEL", one({{"text", "a\x7f"}}), "operations[0].text", "control character"},
      {"text with a C1 control", one({{"text", "a\xc2\x85"}}), "operations[0].text", "control character"},
      {"text too long", one({{"text", std::string(TAVROPOS_TEXT_MAX + 1, 'a')}}), "operations[0].text", "more than"},
      {"text too long in the printer's characters", one({{"text", alternating}}), "operations[0].text", "does not fit"},
      {"size with bold", one({{"text", "a"}, {"size", "double"}, {"bold", true}}), "operations[0].bold",
       "together with size"},
      {"invert upside down", one({{"text", "a"}, {"invert", true}, {"upsideDown", true}}), "operations[0].upsideDown",
       "together with invert"},
      {"qr empty", one({{"qr", ""}}), "operations[0].qr", "empty"},
      {"qr size 8", one({{"qr", "a"}, {"size", 8}}), "operations[0].size", "1..7"},
      {"qr size as text", one({{"qr", "a"}, {"size", "4"}}), "operations[0].size", "1..7"},
      {"qr level lower case", one({{"qr", "a"}, {"level", "m"}}), "operations[0].level", "one of"},
      {"qr too long", one({{"qr", std::string(TAVROPOS_QRCODE_M1_MAX + 1, 'a')}}), "operations[0].qr", "more than"},
      {"barcode system unknown", one({{"barcode", "1"}, {"system", "EAN-13"}}), "operations[0].system", "one of"},
      {"barcode not ASCII", one({{"barcode", "café"}}), "operations[0].barcode", "printable ASCII"},
      {"barcode CODE128 past its set's room", one({{"barcode", std::string(TAVROPOS_CODE128_AUTO_SET_MAX + 1, '1')}}),
       "operations[0].barcode", "{A, {B or {C"},
      {"barcode width 0", one({{"barcode", "1"}, {"width", 0}}), "operations[0].width", "1..3"},
      {"pdf417 columns 31", one({{"pdf417", "a"}, {"columns", 31}}), "operations[0].columns", "1..30"},
      {"datamatrix with NUL", one({{"datamatrix", std::string("a\0", 2)}}), "operations[0].datamatrix", "NUL"},
      {"feed 256", one({{"feed", 256}}), "operations[0].feed", "0..255"},
      {"feed with a fraction", one({{"feed", 1.5}}), "operations[0].feed", "0..255"},
      {"cut false", one({{"cut", false}}), "operations[0].cut", "must be true"},
      {"drawer 1", one({{"drawer", 1}}), "operations[0].drawer", "must be true"},
      {"raw not base64", one({{"raw", "not base64!"}}), "operations[0].raw", "base64"},
      {"raw padding missing", one({{"raw", "QQ"}}), "operations[0].raw", "base64"},
      {"raw with a line break", one({{"raw", "QUJD\nREVG"}}), "operations[0].raw", "base64"},
      {"raw bits after the end", one({{"raw", "QR=="}}), "operations[0].raw", "base64"},
      {"raw empty", one({{"raw", ""}}), "operations[0].raw", "no bytes"},
      {"raw past its bound", one({{"raw", tavroserve::toBase64(big)}}), "operations[0].raw", "at most"},
      {"image not a PNG", one({{"image", tavroserve::toBase64("GIF89a, not a PNG")}}), "operations[0].image", "no PNG"},
      {"image past the pixels a picture may have", one({{"image", hugePng()}}), "operations[0].image",
       "pixels, more than"},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so nothing from an earlier refusal can satisfy the checks below.
    Refusal why;
    EXPECT_FALSE(parseDocument(c.text, why)) << c.name;
    // The row with text and cut expects text as the second operation, although it is written
    // first: the keys are met in sorted order, cut before text.
    EXPECT_EQ(why.field, c.field) << c.name << ": " << why.text();
    // Positions in messages count from 0 and name the first fault: in a, ESC, d, 0x05 the ESC is
    // byte 1, and the 0x05 at byte 3 is not the one reported.
    EXPECT_NE(why.message.find(c.words), std::string::npos) << c.name << ": " << why.text();
  }
}

TEST(Document, RawBytesAreOneOperation) {
  Refusal why;
  // The length 11 keeps the final NUL, which belongs to the bytes to print; without it the string
  // would end after V, at 10 bytes.
  const std::string bytes("\x1b@Hello\n\x1dV\x00", 11);
  const auto d = tavroserve::rawDocument(bytes, 60, why);
  ASSERT_TRUE(d) << why.text();
  EXPECT_EQ(d->expiresSeconds, 60);
  ASSERT_EQ(d->operations.size(), 1u);
  std::string back;
  // The operation holds the bytes as base64, since JSON text cannot carry arbitrary bytes.
  // Decoding uses the same bound that rawDocument is held to below.
  ASSERT_TRUE(tavroserve::fromBase64(d->operations[0].at("raw").get<std::string>(), tavroserve::kMaxRawBytes, back));
  // std::string compares by length and content, so a lost trailing NUL would fail here.
  EXPECT_EQ(back, bytes);
  // The same limits apply as for a parsed document: no bytes at all, one byte past the bound, and
  // an expiry of 0, below the least allowed, 1, are each refused.
  EXPECT_FALSE(tavroserve::rawDocument("", 60, why));
  EXPECT_FALSE(tavroserve::rawDocument(std::string(tavroserve::kMaxRawBytes + 1, 'x'), 60, why));
  EXPECT_FALSE(tavroserve::rawDocument(bytes, 0, why));
  // why is shared by the calls above, so this speaks for the last one alone and must stay right
  // after it.
  EXPECT_EQ(why.field, "expires");
}

}  // namespace
