/* SPDX-License-Identifier: MIT */
// Character code tables: bytes 80..FF of each supported ESC t table as Unicode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrosim {

// One ESC t table: its number, its name, and bytes 80..FF as Unicode (U+FFFD where it has no character).
struct CodeTable {
  uint8_t number;
  const char* name;
  const char16_t* upper;
};
// Every table this printer has, by number (generated from the system's character set conversions).
std::span<const CodeTable> codeTables();

// True for the ESC t numbers this printer knows (codeTables()).
bool isKnownCodeTable(uint8_t table);
const char* codeTableName(uint8_t table);
// One byte of text in `table` as a Unicode code point (bytes below 80 are ASCII).
char32_t decodeByte(uint8_t table, uint8_t byte);
void appendUtf8(std::string& out, char32_t cp);
std::string toUtf8(uint8_t table, std::string_view bytes);

}  // namespace tavrosim
