// SPDX-License-Identifier: MIT
#include "CodeTables.h"

namespace tavrosim {

// The tables themselves are generated at build time (sim/tools/make_code_tables.cpp).
extern const CodeTable kCodeTables[];
// The count comes with the array from the build step, since the array's size can't be taken from
// an extern declaration of unknown bound.
extern const size_t kCodeTableCount;

namespace {

using Table = CodeTable;

std::span<const Table> tables() { return {kCodeTables, kCodeTableCount}; }

// A linear search over the generated rows, so a table's number need not match its position. Null
// when no row has the number.
const Table* find(uint8_t n) {
  for (const auto& t : tables())
    if (t.number == n) return &t;
  return nullptr;
}

}  // namespace

std::span<const CodeTable> codeTables() { return tables(); }

bool isKnownCodeTable(uint8_t table) { return find(table) != nullptr; }

const char* codeTableName(uint8_t table) {
  const Table* t = find(table);
  return t ? t->name : "unknown";
}

char32_t decodeByte(uint8_t table, uint8_t byte) {
  if (byte < 0x80) return byte;
  const Table* t = find(table);
  // An unknown table number falls back to table 0, so the generated set must contain a row 0. Byte
  // 80 reads upper[0] and FF reads upper[127].
  return (t ? t : find(0))->upper[byte - 0x80];
}

// U+20AC takes the three-byte branch and becomes E2 82 AC: its top 4 bits, then 6, then 6.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string toUtf8(uint8_t table, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) appendUtf8(out, decodeByte(table, b));
  return out;
}

}  // namespace tavrosim
