// SPDX-License-Identifier: MIT
// The support list of sim/README.md, made from the command table, the symbology rows and the
// character tables. `--check README.md` fails (exit 1) when the README's list differs from the
// tables (a CTest runs it); `--write README.md` puts the current list in; no argument prints it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/CodeTables.h"
#include "core/Commands.h"
#include "core/Symbologies.h"
#include "core/Transcript.h"

using namespace tavrosim;

namespace {

// Builds one Markdown block in memory, then prints it, compares it with a file or puts it into
// one. list() starts the block with kBegin and ends it with kEnd, and main looks for the same two
// strings in the file to find the part to compare or replace. The comparison is byte for byte, so
// the file is read and written in binary. Both markers must already be there: changing either text
// here makes existing files fail the search.
constexpr const char* kBegin =
    "<!-- support list: made from sim/core/Commands.cpp, Symbologies.cpp and the character tables by "
    "`tavrosim_support_list --write sim/README.md`; a test checks it -->";
constexpr const char* kEnd = "<!-- end of support list -->";

std::string hexBytes(const CommandEntry& c) {
  std::string s = hexByte(c.intro) + " " + hexByte(c.code);
  // A negative sub means the command has no third byte.
  if (c.sub >= 0) s += " " + hexByte(static_cast<uint8_t>(c.sub));
  return s;
}

std::string escaped(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p) {
    // A bare bar would end the table cell: "a|b" becomes "a\|b".
    if (*p == '|') s += '\\';
    s += *p;
  }
  return s;
}

std::string list() {
  std::string out =
      std::string(kBegin) + "\n\n### Handled\n\n| command | bytes | what the printer does |\n|---|---|---|\n";
  out += "| text | 20–FF | decoded through the selected table; wraps at the print area's edge |\n";
  for (const auto& c : controlTable())
    out += std::string("| ") + c.syntax + " | " + hexByte(c.byte) + " | " + c.notes + " |\n";
  // Each section makes its own pass over the table and picks one support value, so commands keep
  // the table's order within it.
  for (const auto& c : commandTable())
    if (c.support == Support::Handled)
      out += "| `" + escaped(c.syntax) + "` | " + hexBytes(c) + " | " + escaped(c.notes) +
             (c.realtime ? " (real time)" : "") + " |\n";
  out += "\n### Barcode systems\n\n| system | selected by | data |\n|---|---|---|\n";
  for (const auto& r : symbologies())
    out += std::string("| ") + r.name + " | " + r.selection + " | " + escaped(r.data) + " |\n";
  out += "\n### Character tables (ESC t n)\n\n";
  std::string tables;
  for (const auto& t : codeTables()) tables += (tables.empty() ? "" : ", ") + std::to_string(t.number) + " " + t.name;
  out += tables + ".\n";
  out += "\n### Accepted without effect\n\nRead with their parameters, changing nothing:\n\n";
  for (const auto& c : commandTable())
    if (c.support == Support::NoEffect) out += "- `" + escaped(c.syntax) + "` (" + hexBytes(c) + "): " + c.notes + "\n";
  out += "\n### Read, skipped, and reported\n\nParameters (and data) read, a diagnostic, no effect:\n\n";
  for (const auto& c : commandTable())
    if (c.support == Support::Skipped) out += "- `" + escaped(c.syntax) + "` (" + hexBytes(c) + "): " + c.notes + "\n";
  // No newline after kEnd: the text cut from the file stops there too, and an extra one would make
  // the check fail.
  return out + "\n" + kEnd;
}

bool readFile(const char* path, std::string& text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string made = list();
  if (argc == 1) {
    std::printf("%s\n", made.c_str());
    return 0;
  }
  const std::string mode = argv[1];
  std::string text;
  // The order matters: argv[2] is read only once argc is known to be 3 and the mode is valid. An
  // unreadable file also ends here, with exit code 2.
  if (argc != 3 || (mode != "--check" && mode != "--write") || !readFile(argv[2], text)) {
    std::fprintf(stderr, "usage: tavrosim_support_list [--check|--write README.md]\n");
    return 2;
  }
  const size_t begin = text.find(kBegin), end = text.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    std::fprintf(stderr, "%s: no support list markers\n", argv[2]);
    return 1;
  }
  // With begin at 100, end at 900 and a 28-character kEnd, the length is 828, so both markers are
  // included.
  const std::string current = text.substr(begin, end + std::string(kEnd).size() - begin);
  if (mode == "--check") {
    if (current == made) return 0;
    std::fprintf(stderr, "%s: the support list differs from the command table; run tavrosim_support_list --write %s\n",
                 argv[2], argv[2]);
    return 1;
  }
  text.replace(begin, current.size(), made);
  // The temporary stream closes at the end of this statement, which writes the text out before
  // main returns.
  std::ofstream(argv[2], std::ios::binary) << text;
  return 0;
}
