// SPDX-License-Identifier: MIT
#include "SelfTest.h"

#include "CodeTables.h"

namespace tavrosim {

// Builds the self-test page as one string of printer commands and text, for the caller to have
// printed. Text goes through `line`, which ends it with a line feed, while control sequences are
// appended to `page` directly. The settings, state and live lines are read once, as the page is
// built.
std::string selfTestPage(const PrinterSettings& settings, const PrinterState& state) {
  std::string page;
  auto line = [&](const std::string& s) { page += s + "\n"; };
  const int w = settings.paperWidth;
  // The details are printed in Font B, 9 dots wide, so 576 dots give 64 columns.
  const size_t columnsB = static_cast<size_t>(w / 9);
  page += "\x1b@\x1b\x61\x01\x1b!\x38";
  line("TavroPos");
  // The explicit length keeps the zero byte, where a plain literal would end.
  page += std::string("\x1b!\0", 3);
  line("Virtual printer tavropos-sim");
  line("*** SELF-TEST ***");
  page += std::string("\x1b\x61\0\x1b\x4d\x01", 6);
  line("Firmware: tavropos-sim 1.0");
  line("Paper: " + std::to_string(w) + " dots (" + std::to_string(w / 8) + " mm), 203 dpi");
  line("Font A 12x24: " + std::to_string(w / 12) + " columns");
  line("Font B 9x17: " + std::to_string(w / 9) + " columns");
  line("Line spacing: 30 dots");
  // The tables, wrapped at the line's end.
  std::string tables = "Code tables:";
  for (const auto& t : codeTables()) {
    const std::string item = " " + std::to_string(t.number) + " " + t.name;
    // The 1 counts the comma that goes before the item.
    if (tables.size() + item.size() + 1 > columnsB) {
      line(tables + ",");
      // A lone space marks a fresh line, so its first item gets no comma before it.
      tables = " ";
    } else if (tables.back() != ':' && tables != " ") {
      tables += ",";
    }
    tables += item;
  }
  line(tables);
  std::string logos;
  for (int i = 1; i < 256; ++i)
    if (settings.storedLogos.test(static_cast<size_t>(i))) logos += " " + std::to_string(i);
  line("Stored logos:" + (logos.empty() ? std::string(" none") : logos));
  line("State: " + state.describe());
  for (const auto& s : settings.selfTestInfo) line(s);
  // Calling an empty std::function would throw.
  if (settings.liveInfo)
    for (const auto& s : settings.liveInfo()) line(s);
  // Every character of the current default table for text (Windows-1252), 32 to a line.
  page += std::string("\x1b\x74\x10", 3);
  std::string chars;
  // The 224 codes fill exactly 7 lines of 32, so nothing is left over in `chars`. An 8-bit counter
  // could never reach 0x100.
  for (int c = 0x20; c < 0x100; ++c) {
    chars += static_cast<char>(c);
    if (chars.size() == 32) {
      line(chars);
      chars.clear();
    }
  }
  page += std::string("\x1b\x4d\x00\x1b\x61\x01", 6);
  line("*** COMPLETED ***");
  page += "\x1b\x64\x03";
  return page;
}

}  // namespace tavrosim
