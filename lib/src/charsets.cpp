// SPDX-License-Identifier: MIT
// UTF-8 to the printer's character tables. The reverse lookup is one sorted index, built at compile time from the
// tables' upper halves: every code point any table holds, with its byte in each table (0 where a table lacks it),
// so one look-up answers for all tables at once; a page per block of 128 code points finds a character's entry.
#include "charsets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "charsets_tables.h"
#include "compose_table.h"

namespace tavropos {
namespace {

using charsets::kCharacterTables;

constexpr size_t kTableCount = std::size(kCharacterTables);
constexpr uint8_t ESC = 0x1B;

static_assert(kCharacterTables[0].number == kTableWindows1252, "Windows-1252 comes first: the text's own table");
static_assert(kCharacterTables[1].number == kTableWindows1250 && kCharacterTables[2].number == kTableWindows1251 &&
              kCharacterTables[3].number == kTableWindows1253 && kCharacterTables[4].number == kTableWindows1254 &&
              kCharacterTables[5].number == kTableWindows1257);
// A switch never puts a NUL into the text.
static_assert(std::none_of(std::begin(kCharacterTables), std::end(kCharacterTables),
                           [](const charsets::CharacterTable& t) { return t.number == 0; }));

struct IndexEntry {
  char16_t codePoint = 0;
  std::array<uint8_t, kTableCount> bytes{};  // 0: not in that table
};

// Every code point of the tables' upper halves, sorted, each once.
struct CodePoints {
  std::array<char16_t, kTableCount * 128> sorted{};
  size_t count = 0;
};
constexpr CodePoints distinctCodePoints() {
  CodePoints all;
  for (const auto& table : kCharacterTables)
    for (char16_t c : table.upper)
      if (c != 0) all.sorted[all.count++] = c;
  std::sort(all.sorted.begin(), all.sorted.begin() + all.count);
  all.count = static_cast<size_t>(std::unique(all.sorted.begin(), all.sorted.begin() + all.count) - all.sorted.begin());
  return all;
}

constexpr size_t kIndexSize = distinctCodePoints().count;

constexpr std::array<IndexEntry, kIndexSize> buildIndex() {
  const CodePoints all = distinctCodePoints();
  std::array<IndexEntry, kIndexSize> index{};
  for (size_t i = 0; i < kIndexSize; ++i) index[i].codePoint = all.sorted[i];
  for (size_t t = 0; t < kTableCount; ++t)
    for (size_t b = 0; b < 128; ++b) {
      const char16_t c = kCharacterTables[t].upper[b];
      if (c == 0) continue;
      auto* entry = std::lower_bound(index.begin(), index.end(), c,
                                     [](const IndexEntry& e, char16_t v) { return e.codePoint < v; });
      entry->bytes[t] = static_cast<uint8_t>(0x80 + b);
    }
  return index;
}

constexpr std::array<IndexEntry, kIndexSize> kIndex = buildIndex();

constexpr std::array<uint8_t, kTableCount> kTableNumbers = [] {
  std::array<uint8_t, kTableCount> numbers{};
  for (size_t t = 0; t < kTableCount; ++t) numbers[t] = kCharacterTables[t].number;
  return numbers;
}();

static_assert(std::is_sorted(kIndex.begin(), kIndex.end(),
                             [](const IndexEntry& a, const IndexEntry& b) { return a.codePoint < b.codePoint; }));

// A direct lookup into the index: code points in blocks of 128, and for each block any table holds characters of
// (a handful: Latin-1, Latin Extended-A, Greek, Cyrillic, punctuation and so on) a page of index slots.
constexpr uint32_t kBlockSize = 128;
constexpr size_t kBlockCount = kIndex.back().codePoint / kBlockSize + 1;

constexpr size_t countPages() {
  size_t pages = 0;
  uint32_t lastBlock = ~0u;
  for (const IndexEntry& entry : kIndex)  // sorted, so a block's entries are together
    if (entry.codePoint / kBlockSize != lastBlock) {
      lastBlock = entry.codePoint / kBlockSize;
      ++pages;
    }
  return pages;
}
constexpr size_t kPageCount = countPages();
static_assert(kPageCount < 256 && kIndexSize < 65536);

struct Pages {
  std::array<uint8_t, kBlockCount> pageOf{};                          // page + 1, 0: no table has any
  std::array<std::array<uint16_t, kBlockSize>, kPageCount> slotOf{};  // index slot + 1, 0: no table has it
};

constexpr Pages buildPages() {
  Pages pages;
  size_t used = 0;
  for (size_t slot = 0; slot < kIndexSize; ++slot) {
    const uint32_t codePoint = kIndex[slot].codePoint;
    uint8_t& page = pages.pageOf[codePoint / kBlockSize];
    if (page == 0) page = static_cast<uint8_t>(++used);
    pages.slotOf[page - 1][codePoint % kBlockSize] = static_cast<uint16_t>(slot + 1);
  }
  return pages;
}

constexpr Pages kPages = buildPages();

// The bytes of each table for one code point, or null when no table holds it.
constexpr const IndexEntry* lookUp(uint32_t codePoint) {
  const uint32_t block = codePoint / kBlockSize;
  if (block >= kBlockCount || kPages.pageOf[block] == 0) return nullptr;
  const uint16_t slot = kPages.slotOf[kPages.pageOf[block] - 1][codePoint % kBlockSize];
  return slot == 0 ? nullptr : &kIndex[slot - 1];
}

static_assert([] {
  for (const IndexEntry& entry : kIndex)
    if (lookUp(entry.codePoint) != &entry) return false;
  return true;
}());

// One code point from the UTF-8 at p: its length in bytes, or 0 for a malformed sequence (a bad lead or
// continuation byte, a sequence cut short, an overlong form, a surrogate, or past U+10FFFF).
size_t decodeUtf8(const unsigned char* p, uint32_t& codePoint) {
  const unsigned lead = p[0];
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  size_t length;
  uint32_t value;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte; narrower where it rules out a bad form
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;  // a continuation byte, an overlong lead (C0, C1) or one past U+10FFFF (F5-FF)
  }
  if (p[1] < low || p[1] > high) return 0;  // the NUL of a cut-short text fails here or below
  value = value << 6 | (p[1] & 0x3F);
  for (size_t i = 2; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (p[i] & 0x3F);
  }
  codePoint = value;
  return length;
}

// Writes into out while the text fits, leaving room for the NUL; past that only counts.
class Output {
 public:
  Output(char* out, size_t capacity) : out_(out), capacity_(capacity), fits_(capacity != 0) {}
  void put(uint8_t byte) {
    ++needed_;
    if (size_ + 1 < capacity_)
      out_[size_++] = static_cast<char>(byte);
    else
      fits_ = false;
  }
  // `n` bytes as they stand (what does not fit is not kept: the whole text is dropped then).
  void putRun(const unsigned char* bytes, size_t n) {
    needed_ += n;
    if (fits_ && size_ + n < capacity_) {
      std::memcpy(out_ + size_, bytes, n);
      size_ += n;
    } else {
      fits_ = false;
    }
  }
  void switchTo(uint8_t table) {
    put(ESC);
    put('t');
    put(table);
  }
  bool fits() const { return fits_; }
  // The length the whole text takes, whether it fitted or not.
  size_t needed() const { return needed_; }
  // The text so far, NUL-terminated, or the empty string when it did not fit or is not wanted.
  size_t finish(bool keep) {
    if (!keep || !fits_) size_ = 0;
    if (capacity_ != 0) out_[size_] = '\0';
    return size_;
  }

 private:
  char* out_;
  size_t capacity_;
  size_t size_ = 0;
  size_t needed_ = 0;
  bool fits_;
};

// Text bytes the converter takes as they stand: printable ASCII, and tab, line feed and carriage return, which
// print as a tab and line breaks. Every other C0 control and DEL is a command to the printer, never text.
constexpr bool isTextByte(unsigned char b) { return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r'; }
constexpr bool isControl(uint32_t codePoint) {
  return codePoint < 0x80 && !isTextByte(static_cast<unsigned char>(codePoint));
}

// The length of the run of text bytes at the start of p[0..n), looked at 8 bytes at a time: a word without a byte
// of 80 or more, below 20 or equal to 7F is taken whole.
size_t textRun(const unsigned char* p, size_t n) {
  constexpr uint64_t kHigh = 0x8080808080808080u;
  constexpr uint64_t kOnes = 0x0101010101010101u;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    const uint64_t del = word ^ (kOnes * 0x7F);
    if (word & kHigh || ((word - kOnes * 0x20) & ~word & kHigh) || ((del - kOnes) & ~del & kHigh)) break;
  }
  while (i < n && isTextByte(p[i])) ++i;
  return i;
}

// Characters that print as nothing: the byte-order mark (which editors put at the start of a file) and the other
// zero-width characters.
constexpr bool isZeroWidth(uint32_t c) { return (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF; }

// The combining marks a composition may take (U+0300-U+036F: two-byte sequences with lead byte CC or CD).
constexpr bool isCombiningLead(unsigned char b) { return b == 0xCC || b == 0xCD; }

// The character `base` followed by combining `mark` composes to, or 0.
char16_t compose(uint32_t base, uint32_t mark) {
  const auto* end = std::end(charsets::kCompositions);
  const auto* at = std::lower_bound(std::begin(charsets::kCompositions), end, charsets::Composition{0, 0, 0},
                                    [&](const charsets::Composition& c, const charsets::Composition&) {
                                      return c.base < base || (c.base == base && c.mark < mark);
                                    });
  return at != end && at->base == base && at->mark == mark ? at->composed : 0;
}

static_assert(std::is_sorted(std::begin(charsets::kCompositions), std::end(charsets::kCompositions),
                             [](const charsets::Composition& a, const charsets::Composition& b) {
                               return a.base < b.base || (a.base == b.base && a.mark < b.mark);
                             }));

}  // namespace

size_t asciiPrefix(const char* text, size_t n) noexcept {
  return textRun(reinterpret_cast<const unsigned char*>(text), n);
}

TextConversion fromUtf8(const char* in, char* out, size_t capacity) noexcept {
  TextConversion result;
  Output output(out, capacity);
  const auto* text = reinterpret_cast<const unsigned char*>(in != nullptr ? in : "");
  size_t current = 0;  // index into kCharacterTables of the table in force
  const size_t end = std::strlen(reinterpret_cast<const char*>(text));
  for (size_t at = 0; at < end;) {
    // A run of text bytes is the same in every table: copied at once, without decoding. Its last byte waits for
    // the character after it when that is a combining mark it may compose with.
    size_t run = textRun(text + at, end - at);
    if (run > 0 && at + run < end && isCombiningLead(text[at + run])) --run;
    if (run > 0) {
      output.putRun(text + at, run);
      at += run;
      continue;
    }
    uint32_t codePoint;
    const size_t length = decodeUtf8(text + at, codePoint);
    if (length == 0 || isControl(codePoint)) {
      (length == 0 ? result.malformed : result.control) = true;
      result.malformedAt = at;
      result.controlByte = length == 0 ? 0 : static_cast<uint8_t>(codePoint);
      output.finish(false);
      return result;
    }
    at += length;
    // Decomposed text (NFC's compositions): a base followed by combining marks the tables show composed.
    for (uint32_t mark; at < end && isCombiningLead(text[at]);) {
      const size_t markLength = decodeUtf8(text + at, mark);
      const char16_t composed = markLength != 0 ? compose(codePoint, mark) : 0;
      if (composed == 0) break;
      codePoint = composed;
      at += markLength;
    }
    if (codePoint < 0x80) {
      output.put(static_cast<uint8_t>(codePoint));
      continue;
    }
    if (isZeroWidth(codePoint)) continue;
    const IndexEntry* entry = lookUp(codePoint);
    if (entry == nullptr) {
      if (result.unprintable++ == 0) result.firstUnprintable = codePoint;
      output.put('?');
      continue;
    }
    if (entry->bytes[current] == 0) {
      // Back to Windows-1252 when it holds the character, else the first table that does.
      size_t next = 0;
      while (entry->bytes[next] == 0) ++next;
      current = next;
      output.switchTo(kTableNumbers[current]);
    }
    output.put(entry->bytes[current]);
  }
  if (current != 0) output.switchTo(kTableWindows1252);
  result.overflow = !output.fits();
  result.needed = output.needed();
  result.length = output.finish(true);
  return result;
}

}  // namespace tavropos
