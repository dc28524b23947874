// SPDX-License-Identifier: MIT
#include "LinearCodes.h"

#include <algorithm>
#include <array>

namespace tavrosim {
namespace {

// True for an empty string as well, so each caller also tests the length or emptiness.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// No '*' here: it is the start and stop character, so one inside the data is refused. Lower case
// is refused too, not folded.
constexpr std::string_view kCode39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%+-./";
constexpr std::string_view kCodabarBody = "0123456789$+-./:";

// Fixed-length EAN/UPC: `n` data digits, optionally followed by their check digit.
std::optional<std::string> withCheckDigit(std::string_view s, size_t n, std::string& why) {
  // The length test comes before any indexing below, so s[n] is read only when that digit exists.
  if (!allDigits(s) || (s.size() != n && s.size() != n + 1)) {
    why = "needs " + std::to_string(n) + " or " + std::to_string(n + 1) + " digits";
    return std::nullopt;
  }
  // The check digit is always computed from the first n digits, and a given one must agree. With n
  // = 12, "400638133393" and "4006381333931" both give "4006381333931".
  std::string full(s.substr(0, n));
  char check = eanCheckDigit(full);
  if (s.size() == n + 1 && s[n] != check) {
    why = std::string("wrong check digit (expected ") + check + ")";
    return std::nullopt;
  }
  return full + check;
}

// UPC-E digits (number system + 6) back to the 11 UPC-A digits they stand for.
std::string expandUpcE(std::string_view e) {
  // Needs exactly 7 digits, which both callers ensure. The last digit tells where the suppressed
  // zeros go back in.
  const char ns = e[0];
  std::string_view d = e.substr(1, 6);
  switch (d[5]) {
    case '0':
    case '1':
    case '2':
      // The last digit itself returns as the third digit after the number system: "0123450"
      // becomes "01200000345".
      return std::string{ns, d[0], d[1], d[5], '0', '0', '0', '0', d[2], d[3], d[4]};
    case '3':
      return std::string{ns, d[0], d[1], d[2], '0', '0', '0', '0', '0', d[3], d[4]};
    case '4':
      return std::string{ns, d[0], d[1], d[2], d[3], '0', '0', '0', '0', '0', d[4]};
    default:
      // 5 to 9 is not only a selector but also the real last digit of the number, so it is kept at
      // the end.
      return std::string{ns, d[0], d[1], d[2], d[3], d[4], '0', '0', '0', '0', d[5]};
  }
}

// 11 UPC-A digits to number system + 6 UPC-E digits, when zero suppression allows it.
std::optional<std::string> compressUpcA(std::string_view a) {
  // Needs exactly 11 digits, split into number system, five digits (m) and five digits (p).
  const char ns = a[0];
  std::string_view m = a.substr(1, 5), p = a.substr(6, 5);
  std::string e;
  // The order matters, as the shortest forms are tried first and a later case sees only what the
  // earlier ones left. "01200000345" splits into 0, "12000" and "00345", matches here and gives
  // "0123450".
  if (m[2] <= '2' && m.substr(3) == "00" && p.substr(0, 2) == "00")
    e = {ns, m[0], m[1], p[2], p[3], p[4], m[2]};
  else if (m.substr(3) == "00" && p.substr(0, 3) == "000")
    e = {ns, m[0], m[1], m[2], p[3], p[4], '3'};
  else if (m[4] == '0' && p.substr(0, 4) == "0000")
    e = {ns, m[0], m[1], m[2], m[3], p[4], '4'};
  else if (p.substr(0, 4) == "0000" && p[4] >= '5')
    e = {ns, m[0], m[1], m[2], m[3], m[4], p[4]};
  else
    return std::nullopt;
  // Only a form that expands back to the same 11 digits is accepted, since the check digit is
  // later computed from that expansion.
  if (expandUpcE(e) != a) return std::nullopt;
  return e;
}

// The length alone tells the form: 6 is without number system, 7 with it, 8 with check digit too;
// 11 and 12 are UPC-A without and with check digit. 9 and 10 fit neither.
std::optional<LinearData> upcE(std::string_view s, std::string& why) {
  if (!allDigits(s) || s.size() < 6 || s.size() > 12 || s.size() == 9 || s.size() == 10) {
    why = "needs 6 to 8 UPC-E digits or 11 to 12 UPC-A digits";
    return std::nullopt;
  }
  std::string e;  // number system + 6 digits
  std::optional<char> givenCheck;
  if (s.size() >= 11) {
    if (s.size() == 12) givenCheck = s[11];
    auto c = compressUpcA(s.substr(0, 11));
    if (!c) {
      why = "this UPC-A number has no zero-suppressed UPC-E form";
      return std::nullopt;
    }
    e = *c;
  } else {
    // Six digits get number system 0.
    e = s.size() == 6 ? "0" + std::string(s) : std::string(s.substr(0, 7));
    if (s.size() == 8) givenCheck = s[7];
  }
  // Tested after both paths have joined, so it also refuses a UPC-A number that could be
  // compressed but begins with 2 to 9.
  if (e[0] != '0' && e[0] != '1') {
    why = "UPC-E number system must be 0 or 1";
    return std::nullopt;
  }
  // The check digit belongs to the 11-digit number, not to the 7 short digits: "0123450" is
  // checked as "01200000345", which gives 5, so a reader sees "01234505".
  char check = eanCheckDigit(expandUpcE(e));
  if (givenCheck && *givenCheck != check) {
    why = std::string("wrong check digit (expected ") + check + ")";
    return std::nullopt;
  }
  return LinearData{e, e + check};
}

// CODE128 data as the printer takes it: {A {B {C select a code set, {S shifts one byte, {1..{4 are
// FNC1..FNC4, {{ is "{". Returns the decoded content, or nothing with the reason.
std::optional<std::string> decodeCode128(std::string_view s, bool gs1, std::string& why) {
  // Zero means no code set has been chosen yet.
  char set = 0;
  std::string out;
  bool shift = false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = s[i];
    // An escape can't be mistaken for set C data, because '{' is byte 123 and that set ends at 99.
    if (b == '{' && i + 1 < s.size() && s[i + 1] != '{') {
      char c = s[++i];
      switch (c) {
        case 'A':
        case 'B':
        case 'C':
          set = c;
          continue;
        case 'S':
          shift = true;
          continue;
        case '1':
          // A leading FNC1 adds nothing to the content, as there is no element before it to
          // separate.
          if (!out.empty()) out += '\x1D';  // FNC1 inside GS1 data separates elements
          continue;
        case '2':
        case '3':
        case '4':
          why = std::string("FNC") + c + " is not supported";
          return std::nullopt;
        default:
          why = std::string("unknown escape {") + c;
          return std::nullopt;
      }
    }
    // Steps over the second brace so that the pair yields one character.
    if (b == '{') ++i;  // "{{"
    if (set == 0) {
      // GS1 data may start without a selection and is then read in set B; plain CODE128 must
      // choose one first.
      if (gs1) {
        set = 'B';
      } else {
        why = "data must begin with a code-set selection ({A, {B or {C)";
        return std::nullopt;
      }
    }
    char active = set;
    // A shift swaps A and B for a single byte. In set C it has no effect, yet is still used up by
    // the next byte.
    if (shift && set != 'C') active = set == 'A' ? 'B' : 'A';
    shift = false;
    if (active == 'C') {
      // In set C one byte carries two digits, so byte 5 gives "05" and byte 42 gives "42".
      if (b > 99) {
        why = "byte " + std::to_string(b) + " is not a code set C value (0-99)";
        return std::nullopt;
      }
      out += static_cast<char>('0' + b / 10);
      out += static_cast<char>('0' + b % 10);
    } else if (active == 'A') {
      if (b > 0x5F) {
        why = "byte " + std::to_string(b) + " is not in code set A";
        return std::nullopt;
      }
      out += static_cast<char>(b);
    } else {
      if (b < 0x20 || b > 0x7F) {
        why = "byte " + std::to_string(b) + " is not in code set B";
        return std::nullopt;
      }
      out += static_cast<char>(b);
    }
  }
  // Reached with nothing decoded when the input is empty or holds only selections, shifts or FNC1.
  if (out.empty()) {
    why = "no data";
    return std::nullopt;
  }
  return out;
}

}  // namespace

// Weights run 3, 1, 3, 1 from the rightmost digit, so one routine serves every length. "1234567"
// sums to 60, and the outer % 10 turns 10 - 0 into '0' rather than a value past '9'.
char eanCheckDigit(std::string_view digits) {
  int sum = 0;
  int weight = 3;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = 4 - weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The reason is written only on failure. Encoder input and reader content are the same, except for
// UPC-E and the GTIN-based DataBar types, whose check digit appears only in the content.
std::optional<LinearData> prepareLinear(Symbology type, std::string_view s, std::string& why) {
  switch (type) {
    case Symbology::UpcA:
      if (auto d = withCheckDigit(s, 11, why)) return LinearData{*d, *d};
      return std::nullopt;
    case Symbology::Ean13:
      if (auto d = withCheckDigit(s, 12, why)) return LinearData{*d, *d};
      return std::nullopt;
    case Symbology::Ean8:
      if (auto d = withCheckDigit(s, 7, why)) return LinearData{*d, *d};
      return std::nullopt;
    case Symbology::UpcE:
      return upcE(s, why);
    case Symbology::Code39: {
      std::string_view body = s;
      // Surrounding asterisks are optional and dropped, so "*AB*" and "AB" are the same. "**"
      // leaves an empty body, and a lone "*" fails the character test.
      if (body.size() >= 2 && body.front() == '*' && body.back() == '*') body = body.substr(1, body.size() - 2);
      if (body.empty() || body.find_first_not_of(kCode39Chars) != std::string_view::npos) {
        why = "CODE39 takes 0-9 A-Z space $ % + - . /";
        return std::nullopt;
      }
      return LinearData{std::string(body), std::string(body)};
    }
    case Symbology::Itf:
      // An odd count is refused, not padded with a leading zero.
      if (s.empty() || !allDigits(s) || s.size() % 2 != 0) {
        why = "ITF needs an even number of digits";
        return std::nullopt;
      }
      return LinearData{std::string(s), std::string(s)};
    case Symbology::Codabar: {
      auto isStop = [](char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); };
      // The length test must come first: it guards front() and back() on empty input and asks for
      // at least one character between the stops.
      if (s.size() < 3 || !isStop(s.front()) || !isStop(s.back()) ||
          s.substr(1, s.size() - 2).find_first_not_of(kCodabarBody) != std::string_view::npos) {
        why = "CODABAR needs start and stop characters A-D around 0-9 $ + - . / :";
        return std::nullopt;
      }
      std::string d(s);
      std::transform(d.begin(), d.end(), d.begin(), [](char c) { return c >= 'a' && c <= 'd' ? c - 32 : c; });
      return LinearData{d, d};
    }
    case Symbology::Code93:
      // The cast matters where char is signed: bytes from 80 up would be negative there and pass
      // the test.
      if (s.empty() || std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
        why = "CODE93 takes bytes 00-7F";
        return std::nullopt;
      }
      return LinearData{std::string(s), std::string(s)};
    case Symbology::Code128:
    case Symbology::Gs1_128: {
      auto content = decodeCode128(s, type == Symbology::Gs1_128, why);
      if (!content) return std::nullopt;
      return LinearData{*content, *content};
    }
    case Symbology::DataBarOmni:
    case Symbology::DataBarTruncated:
    case Symbology::DataBarLimited: {
      // The GTIN's 13 digits (the printer adds the check digit); AI 01 is implied, and taken when given.
      std::string_view gtin = s.size() == 16 && s.substr(0, 2) == "01" ? s.substr(2) : s;
      // The "01" prefix is dropped only from 16 characters, so a 14-digit GTIN that itself begins
      // with 01 stays whole.
      auto d = withCheckDigit(gtin, 13, why);
      if (!d) return std::nullopt;
      // Tested on the completed number, whose first digit is the first one given.
      if (type == Symbology::DataBarLimited && (*d)[0] > '1') {
        why = "GS1 DataBar Limited needs a GTIN beginning with 0 or 1";
        return std::nullopt;
      }
      return LinearData{d->substr(0, 13), *d};  // a reader gives the 14-digit GTIN
    }
    case Symbology::DataBarExpanded: {
      // Element strings: "(AI)data" text, or AIs and their data with {1 (FNC1) after variable-length fields.
      std::string content;
      for (size_t i = 0; i < s.size(); ++i) {
        // Only "{1" is an escape here; any other '{' is ordinary data. Parentheses are passed on
        // as they came.
        if (s[i] == '{' && i + 1 < s.size() && s[i + 1] == '1') {
          if (!content.empty()) content += '\x1D';
          ++i;
        } else if (static_cast<unsigned char>(s[i]) < 0x20 || static_cast<unsigned char>(s[i]) > 0x7E) {
          why = "GS1 DataBar Expanded takes 20-7E";
          return std::nullopt;
        } else {
          content += s[i];
        }
      }
      if (content.size() < 2) {
        why = "no element string";
        return std::nullopt;
      }
      return LinearData{content, content};
    }
    default:
      why = "not a linear symbol";
      return std::nullopt;
  }
}

}  // namespace tavrosim
