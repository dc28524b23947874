// Character code tables: bytes 80..FF of each supported ESC t table as Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrosim {

// True for the ESC t numbers this printer knows: 0 PC437, 2 PC850, 3 PC860, 16 Windows-1252, 19 PC858.
bool isKnownCodeTable(uint8_t table);
const char* codeTableName(uint8_t table);
// One byte of text in `table` as a Unicode code point (bytes below 80 are ASCII).
char32_t decodeByte(uint8_t table, uint8_t byte);
void appendUtf8(std::string& out, char32_t cp);
std::string toUtf8(uint8_t table, std::string_view bytes);

}  // namespace tavrosim
