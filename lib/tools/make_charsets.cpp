// SPDX-License-Identifier: MIT
// Writes lib/src/charsets_tables.h: the upper halves (bytes 0x80-0xFF) of the printer's 8-bit character tables the
// UTF-8 text exports use, as glibc's iconv decodes them. A host program, run by hand when the table list changes:
//   c++ -std=c++20 -O2 -o /tmp/make_charsets lib/tools/make_charsets.cpp
//   /tmp/make_charsets > lib/src/charsets_tables.h && scripts/check-format --fix
// It stops with an error when iconv would encode a character to a byte its own decoding does not give back, since
// the library's reverse lookup is built from the decoded halves alone.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The printer's table number (ESC t n), iconv's name and a word for each, in the order the converter prefers them.
struct Source {
  int number;
  const char* iconvName;
  const char* description;
};
constexpr Source kSources[] = {
    {16, "CP1252", "WPC1252, Western European"}, {45, "CP1250", "WPC1250, Central European"},
    {46, "CP1251", "WPC1251, Cyrillic"},         {47, "CP1253", "WPC1253, Greek"},
    {48, "CP1254", "WPC1254, Turkish"},          {51, "CP1257", "WPC1257, Baltic"},
};

// The code point iconv decodes one byte to, or 0 when the table leaves the byte unassigned.
uint32_t decode(iconv_t cd, unsigned byte) {
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || sizeof out - outLeft != 4) return 0;
  return uint32_t{out[0]} << 24 | uint32_t{out[1]} << 16 | uint32_t{out[2]} << 8 | out[3];
}

// The single byte iconv encodes one code point to, or -1 when it has none.
int encode(iconv_t cd, uint32_t codePoint) {
  unsigned char in[4] = {static_cast<unsigned char>(codePoint >> 24), static_cast<unsigned char>(codePoint >> 16),
                         static_cast<unsigned char>(codePoint >> 8), static_cast<unsigned char>(codePoint)};
  char out[8];
  char* inp = reinterpret_cast<char*>(in);
  char* outp = out;
  size_t inLeft = sizeof in, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || sizeof out - outLeft != 1) return -1;
  return static_cast<unsigned char>(out[0]);
}

}  // namespace

int main() {
  std::printf(
      "/* SPDX-License-Identifier: MIT */\n"
      "// The printer's 8-bit character tables for UTF-8 text: for each, the code point of every byte 0x80-0xFF\n"
      "// (0: unassigned), as glibc's iconv decodes it. Written by lib/tools/make_charsets.cpp; do not edit.\n"
      "// Bytes 0x01-0x7F are ASCII in every one of them.\n"
      "#pragma once\n\n"
      "#include <cstdint>\n\n"
      "namespace tavropos::charsets {\n\n"
      "struct CharacterTable {\n"
      "  uint8_t number;         // ESC t n\n"
      "  const char* iconvName;  // the name glibc's iconv knows it by\n"
      "  char16_t upper[128];    // bytes 0x80-0xFF\n"
      "};\n\n"
      "// In the order the converter prefers them: Windows-1252 first, the text exports' own table.\n"
      "inline constexpr CharacterTable kCharacterTables[] = {\n");
  for (const Source& source : kSources) {
    iconv_t toUcs = iconv_open("UTF-32BE", source.iconvName);
    iconv_t fromUcs = iconv_open(source.iconvName, "UTF-32BE");
    if (toUcs == reinterpret_cast<iconv_t>(-1) || fromUcs == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "make_charsets: iconv does not know %s: %s\n", source.iconvName, std::strerror(errno));
      return 1;
    }
    uint32_t upper[128];
    for (unsigned byte = 0; byte < 256; ++byte) {
      const uint32_t codePoint = decode(toUcs, byte);
      if (byte < 0x80 ? codePoint != byte && byte != 0 : codePoint > 0xFFFF) {
        std::fprintf(stderr, "make_charsets: %s byte %02X decodes to U+%04X\n", source.iconvName, byte, codePoint);
        return 1;
      }
      if (byte >= 0x80) upper[byte - 0x80] = codePoint;
    }
    // Every character iconv encodes must be one the decoded half gives back.
    for (uint32_t codePoint = 0x80; codePoint <= 0x10FFFF; ++codePoint) {
      if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
      const int byte = encode(fromUcs, codePoint);
      if (byte >= 0 && (byte < 0x80 || upper[byte - 0x80] != codePoint)) {
        std::fprintf(stderr, "make_charsets: %s encodes U+%04X to %02X, which decodes otherwise\n", source.iconvName,
                     codePoint, byte);
        return 1;
      }
    }
    iconv_close(toUcs);
    iconv_close(fromUcs);
    std::printf("    // %s\n    {%d, \"%s\", {", source.description, source.number, source.iconvName);
    for (int row = 0; row < 16; ++row) {
      std::printf("\n");
      for (int i = row * 8; i < row * 8 + 8; ++i) std::printf("0x%04X, ", upper[i]);
      std::printf("// %02X", 0x80 + row * 8);
    }
    std::printf("\n}},\n");
  }
  std::printf("};\n\n}  // namespace tavropos::charsets\n");
  return 0;
}
