// SPDX-License-Identifier: MIT
#include "barcodes.h"

#include <TavroPos.h>

#include <cstdio>
#include <optional>

#include "report.h"

namespace tavropos::cli {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The byte at `at` as a message shows it: a printable one in quotes, any other as its hex value.
std::string byteAt(std::string_view data, size_t at) {
  const auto c = static_cast<unsigned char>(data[at]);
  char shown[16];
  if (c >= 0x20 && c < 0x7F)
    std::snprintf(shown, sizeof shown, "\"%c\" at ", c);
  else
    std::snprintf(shown, sizeof shown, "byte %02X at ", c);
  return shown + std::to_string(at + 1);
}

// Nothing when every byte of `data` is a digit, else what is not.
std::string digitsOnly(std::string_view data, const char* system) {
  for (size_t i = 0; i < data.size(); ++i)
    if (!isDigit(data[i])) return std::string(system) + " takes digits only, not " + byteAt(data, i);
  return "";
}

// The check digit of EAN and UPC numbers: weights 3 and 1 from the right.
char checkDigit(std::string_view digits) {
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string wrongCheck(std::string_view data, size_t digits, const char* system) {
  const char want = checkDigit(data.substr(0, digits));
  if (data.size() == digits || data[digits] == want) return "";
  return std::string(system) + " check digit of " + std::string(data.substr(0, digits)) + " is " + want + ", not " +
         data[digits];
}

// EAN-13, EAN-8, UPC-A: `digits` digits, and their check digit if given.
std::string numberWithCheck(std::string_view data, size_t digits, const char* system) {
  if (auto wrong = digitsOnly(data, system); !wrong.empty()) return wrong;
  if (data.size() != digits && data.size() != digits + 1)
    return std::string(system) + " takes " + std::to_string(digits) + " digits, or " + std::to_string(digits + 1) +
           " with the check digit, not " + std::to_string(data.size());
  return wrongCheck(data, digits, system);
}

// The UPC-A number (11 digits, no check digit) of a UPC-E number: its number system and six digits.
std::string expandUpcE(char system, std::string_view d) {
  switch (d[5]) {
    case '0':
    case '1':
    case '2':
      return std::string{system, d[0], d[1], d[5], '0', '0', '0', '0', d[2], d[3], d[4]};
    case '3':
      return std::string{system, d[0], d[1], d[2], '0', '0', '0', '0', '0', d[3], d[4]};
    case '4':
      return std::string{system, d[0], d[1], d[2], d[3], '0', '0', '0', '0', '0', d[4]};
    default:
      return std::string{system, d[0], d[1], d[2], d[3], d[4], '0', '0', '0', '0', d[5]};
  }
}

// The six UPC-E digits of an 11-digit UPC-A number, when it has a zero-suppressed form.
std::optional<std::string> compressUpcA(std::string_view a) {
  const std::string_view m = a.substr(1, 5), p = a.substr(6, 5);
  const std::string candidates[] = {
      {m[0], m[1], p[2], p[3], p[4], m[2]},
      {m[0], m[1], m[2], p[3], p[4], '3'},
      {m[0], m[1], m[2], m[3], p[4], '4'},
      {m[0], m[1], m[2], m[3], m[4], p[4]},
  };
  for (const auto& e : candidates)
    if (expandUpcE(a[0], e) == a) return e;
  return std::nullopt;
}

std::string upcE(std::string_view data) {
  if (auto wrong = digitsOnly(data, "UPC-E"); !wrong.empty()) return wrong;
  const size_t n = data.size();
  if (n < 6 || (n > 8 && n < 11) || n > 12)
    return "UPC-E takes 6 to 8 digits, or the 11 or 12 of its UPC-A number, not " + std::to_string(n);
  if (n >= 7 && data[0] != '0' && data[0] != '1')
    return std::string("UPC-E numbers begin with number system 0 or 1, not ") + data[0];
  if (n >= 11) {
    if (!compressUpcA(data.substr(0, 11)))
      return "the UPC-A number " + std::string(data.substr(0, 11)) + " has no zero-suppressed UPC-E form";
    return wrongCheck(data, 11, "UPC-E");
  }
  if (n < 8) return "";
  // The check digit of a UPC-E number is that of its UPC-A number.
  const char want = checkDigit(expandUpcE(data[0], data.substr(1, 6)));
  if (data[7] == want) return "";
  return "UPC-E check digit of " + std::string(data.substr(0, 7)) + " is " + want + ", not " + data[7];
}

std::string upcA(std::string_view data) { return numberWithCheck(data, 11, "UPC-A"); }
std::string ean13(std::string_view data) { return numberWithCheck(data, 12, "EAN13"); }
std::string ean8(std::string_view data) { return numberWithCheck(data, 7, "EAN8"); }

std::string code39(std::string_view data) {
  constexpr std::string_view kCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%";
  // Its start and stop character may be given, both or neither.
  const size_t skip = data.size() >= 2 && data.front() == '*' && data.back() == '*' ? 1 : 0;
  if (data.size() == 2 * skip) return "CODE39 takes at least one character between its * start and stop";
  for (size_t i = skip; i < data.size() - skip; ++i)
    if (kCharacters.find(data[i]) == std::string_view::npos)
      return "CODE39 takes 0-9, A-Z (capitals), space and - . $ / + %, not " + byteAt(data, i);
  return "";
}

std::string itf(std::string_view data) {
  if (auto wrong = digitsOnly(data, "ITF"); !wrong.empty()) return wrong;
  if (data.size() % 2 != 0) return "ITF takes an even number of digits, not " + std::to_string(data.size());
  return "";
}

std::string codabar(std::string_view data) {
  constexpr std::string_view kStops = "ABCDabcd", kBody = "0123456789-$:/.+";
  if (data.size() < 3) return "CODABAR takes a start character, at least one more and a stop character";
  if (kStops.find(data.front()) == std::string_view::npos || kStops.find(data.back()) == std::string_view::npos)
    return "CODABAR begins and ends with one of A, B, C, D (its start and stop)";
  for (size_t i = 1; i + 1 < data.size(); ++i)
    if (kBody.find(data[i]) == std::string_view::npos)
      return "CODABAR takes 0-9 and - $ : / . + between its start and stop, not " + byteAt(data, i);
  return "";
}

std::string code93(std::string_view data) {
  for (size_t i = 0; i < data.size(); ++i)
    if (static_cast<unsigned char>(data[i]) > 0x7F) return "CODE93 takes bytes 00-7F, not " + byteAt(data, i);
  return "";
}

// CODE128 as the printer reads it: {A, {B, {C select a code set, {S shifts one byte to the other of A and B,
// {1..{4 are FNC1..FNC4, {{ is "{". Set A takes 00-5F, set B 20-7F, set C bytes 0-99 (one digit pair each).
// Data that selects no set is sent in set B.
std::string code128Walk(std::string_view data, const char* system) {
  char set = 'B';
  bool shifted = false;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '{') {
      const char next = i + 1 < data.size() ? data[i + 1] : '\0';
      if (next == 'A' || next == 'B' || next == 'C') {
        set = next;
      } else if (next == 'S') {
        if (set == 'C') return std::string(system) + " cannot shift ({S) in code set C, at " + std::to_string(i + 1);
        shifted = true;
      } else if (next != '1' && next != '2' && next != '3' && next != '4' && next != '{') {
        return std::string(system) + " takes { only as {A, {B, {C, {S, {1 to {4 or {{, not at " + std::to_string(i + 1);
      }
      ++i;
      if (next != '{') continue;
    }
    const auto c = static_cast<unsigned char>(data[i]);
    const char in = shifted ? (set == 'A' ? 'B' : 'A') : set;
    shifted = false;
    const bool fits = in == 'A' ? c <= 0x5F : in == 'B' ? c >= 0x20 && c <= 0x7F : c <= 99;
    if (!fits)
      return std::string(system) + " code set " + in + " takes " +
             (in == 'A'   ? "bytes 00-5F"
              : in == 'B' ? "bytes 20-7F"
                          : "bytes 0-99 (digit pairs)") +
             ", not " + byteAt(data, i);
  }
  return "";
}

std::string code128(std::string_view data) { return code128Walk(data, "CODE128"); }
std::string gs1128(std::string_view data) { return code128Walk(data, "GS1-128"); }

// clang-format off
constexpr BarcodeSystem kSystems[] = {
    {"UPC-A", "UPCA", TAVROPOS_BARCODE_UPC_A, upcA},
    {"UPC-E", "UPCE", TAVROPOS_BARCODE_UPC_E, upcE},
    {"EAN13", "EAN13", TAVROPOS_BARCODE_EAN13, ean13},
    {"EAN8", "EAN8", TAVROPOS_BARCODE_EAN8, ean8},
    {"CODE39", "CODE39", TAVROPOS_BARCODE_CODE39, code39},
    {"ITF", "ITF", TAVROPOS_BARCODE_ITF, itf},
    {"CODABAR", "CODABAR", TAVROPOS_BARCODE_CODABAR, codabar},
    {"CODE93", "CODE93", TAVROPOS_BARCODE_CODE93, code93},
    {"CODE128", "CODE128", TAVROPOS_BARCODE_CODE128, code128},
    {"GS1-128", "GS1128", TAVROPOS_BARCODE_GS1_128, gs1128},
};
// clang-format on

bool selectsCode128Set(std::string_view data) {
  return data.rfind("{A", 0) == 0 || data.rfind("{B", 0) == 0 || data.rfind("{C", 0) == 0;
}

}  // namespace

std::string systemList() {
  std::string list;
  for (const auto& b : kSystems) list += (list.empty() ? "" : ", ") + std::string(b.name);
  return list;
}

const BarcodeSystem& findSystem(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const auto& b : kSystems)
    if (key == b.key) return b;
  throw UsageError{"unknown barcode system \"" + name + "\": one of " + systemList()};
}

std::string barcodeProblem(const BarcodeSystem& system, std::string_view data) {
  if (data.empty()) return "the barcode's DATA is empty";
  // The library selects set B in front of CODE128 data that selects none, which takes two bytes of the frame.
  const bool addsSet = system.code == TAVROPOS_BARCODE_CODE128 && !selectsCode128Set(data);
  const size_t limit = addsSet ? TAVROPOS_CODE128_AUTO_SET_MAX : TAVROPOS_BARCODE_MAX;
  if (data.size() > limit)
    return "the barcode's DATA has " + std::to_string(data.size()) + " bytes, more than the " + std::to_string(limit) +
           " a " + system.name + " frame holds";
  return system.check(data);
}

}  // namespace tavropos::cli
