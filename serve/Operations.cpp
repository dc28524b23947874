// SPDX-License-Identifier: MIT
#include "Operations.h"

#include <sodium.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "TavroPos.h"

namespace tavroserve {

namespace {

// ---- Options: a name, what it takes and its default -----------------------------------------------------------

enum class Takes { Boolean, Range, Word };

// One option of an operation. The same row serves both directions: checkOption() and fallback()
// use it to fill the canonical form, and code() uses it to turn that form into the library's
// integers. The span points at a constant array below, so copying a row is cheap and owns nothing.
struct Option {
  std::string_view name;
  Takes takes;
  int low, high;                            // Range
  std::span<const std::string_view> words;  // Word: the word's index is its code for the library
  int fallback;                             // the default: a value, a word's index, 0/1
};

// The order of the words in these arrays is part of the interface: code() sends a word's index to
// the library, printText() tests sizes 1 and 2, and printImage() indexes its own alignment table
// with the index from kAligns. Reordering a list changes what is printed.
constexpr std::string_view kAligns[] = {"left", "center", "right"};
constexpr std::string_view kFonts[] = {"a", "b"};
constexpr std::string_view kTextSizes[] = {"normal", "tall", "double"};
constexpr std::string_view kQrLevels[] = {"L", "M", "Q", "H"};
// The index is the library's tipo.
constexpr std::string_view kBarcodeSystems[] = {"UPC-A", "UPC-E",   "EAN13",  "EAN8",    "CODE39",
                                                "ITF",   "CODABAR", "CODE93", "CODE128", "GS1-128"};
// The position of "CODE128" in kBarcodeSystems. It is both the default system and the word
// checkBarcode() compares with, so it must move if a system is inserted before it.
constexpr int kCode128 = 8;
constexpr std::string_view kHri[] = {"none", "above", "below", "both"};

// The fallback is an index into the words: word("align", kAligns, 1) defaults to "center".
constexpr Option word(std::string_view name, std::span<const std::string_view> words, int fallback) {
  return {name, Takes::Word, 0, 0, words, fallback};
}
constexpr Option range(std::string_view name, int low, int high, int fallback) {
  return {name, Takes::Range, low, high, {}, fallback};
}
// A flag is off by default, so a conflict involving one arises only when the document turns it on.
constexpr Option flag(std::string_view name) { return {name, Takes::Boolean, 0, 1, {}, 0}; }

constexpr Option kTextOptions[] = {word("align", kAligns, 0),   flag("bold"),      word("font", kFonts, 0),
                                   word("size", kTextSizes, 0), flag("underline"), flag("invert"),
                                   flag("upsideDown")};
constexpr Option kQrOptions[] = {word("align", kAligns, 1), range("size", 1, 7, 4), word("level", kQrLevels, 1)};
constexpr Option kBarcodeOptions[] = {word("system", kBarcodeSystems, kCode128), range("height", 0, 2, 1),
                                      range("width", 1, 3, 2), word("hri", kHri, 2), word("align", kAligns, 1)};
constexpr Option kPdf417Options[] = {word("align", kAligns, 1), range("columns", 1, 30, 4), range("ratio", 1, 6, 3),
                                     range("level", 0, 8, 2)};
constexpr Option kDataMatrixOptions[] = {word("align", kAligns, 1), range("height", 0, 4, 0), range("width", 0, 4, 0),
                                         range("size", 1, 7, 4)};
constexpr Option kImageOptions[] = {word("align", kAligns, 1)};

// Options that one library call cannot print together: the text exports each print one style.
struct Conflict {
  // The pair is refused when both options differ from their defaults; the refusal names the field
  // of `b` and mentions `a`.
  std::string_view a, b;
};
// Pairs left out are those one call in printText() can carry: the inverted call takes a font, and
// the upside-down and plain calls take both font and bold. A pair missing here by mistake would
// not fail; printText() would drop one of the styles without a word.
constexpr Conflict kTextConflicts[] = {
    {"size", "bold"},      {"size", "font"},         {"size", "underline"},
    {"size", "invert"},    {"size", "upsideDown"},   {"underline", "bold"},
    {"underline", "font"}, {"underline", "invert"},  {"underline", "upsideDown"},
    {"invert", "bold"},    {"invert", "upsideDown"},
};

// ---- Values: what the operation's own key holds -----------------------------------------------------------------

enum class Value {
  Text,    // UTF-8 text: tab, LF and CR the only control characters
  Data,    // a symbol's data: 1..maxBytes bytes, no NUL
  Base64,  // bytes in base64, at most maxBytes decoded
  Count,   // an integer 0..maxBytes
  True,    // true
};

using Print = Printed (*)(TavroPos_Printer*, const Json&);
using Check = bool (*)(const Json&, const std::string&, Refusal&);

// One row of the table. checkOperation() applies value, options, conflicts and check in that
// order, and printOperation() calls print on the canonical form that came out.
struct Operation {
  std::string_view name;
  Value value;
  // What it limits depends on the kind: bytes of the string for Text and Data, decoded bytes for
  // Base64, the largest number for Count (255 for feed). True does not use it.
  size_t maxBytes;
  std::span<const Option> options;
  std::span<const Conflict> conflicts;
  Check check;  // what the row's value must be beyond its kind, or nullptr
  Print print;  // nullptr: the library has no call for it yet, so documents holding it are refused
};

// ---- Reading canonical operations -----------------------------------------------------------------------------

const Option& optionOf(std::span<const Option> options, std::string_view name) {
  // The name must be one the table holds, since the iterator is dereferenced without a test for
  // the end.
  return *std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
}

// An option's code for the library, from a canonical operation.
int32_t code(const Json& op, std::span<const Option> options, std::string_view name) {
  const Option& o = optionOf(options, name);
  // at() throws when the key is missing. A canonical operation holds every option of its row, so
  // this works on that form and not on an operation as the document gave it.
  const Json& v = op.at(std::string(name));
  switch (o.takes) {
    case Takes::Boolean:
      return v.get<bool>() ? 1 : 0;
    case Takes::Range:
      return v.get<int32_t>();
    case Takes::Word:
      break;
  }
  // The word was found in the list by checkOption(), or came from it as the default, so the search
  // succeeds: "center" in kAligns gives 1.
  const auto w = v.get<std::string>();
  return static_cast<int32_t>(std::find(o.words.begin(), o.words.end(), w) - o.words.begin());
}

// Turns a library call's return value into a Printed. Only 1 counts as done; for anything else the
// reason is what TavroPos_LastError() returns and the words are what it writes. The buffer starts
// zeroed, so it reads as an empty string if nothing is written.
Printed result(int32_t done) {
  Printed p;
  if (done == 1) return p;
  p.done = false;
  std::array<char, 512> words{};
  p.reason = TavroPos_LastError(words.data(), static_cast<int32_t>(words.size()));
  p.words = words.data();
  return p;
}

std::string valueOf(const Json& op, std::string_view name) { return op.at(std::string(name)).get<std::string>(); }

// Picks the one library call that prints the style asked for. The tests run from size to underline
// to invert to upside down, and each call carries only some of the options. kTextConflicts has
// refused the combinations in which an earlier branch would lose a later option, so the order
// decides nothing for a checked operation.
Printed printText(TavroPos_Printer* p, const Json& op) {
  const auto o = std::span<const Option>(kTextOptions);
  const std::string text = valueOf(op, "text");
  const int32_t align = code(op, o, "align");
  const int32_t size = code(op, o, "size");
  // The last argument selects the style in this call: 4 for "tall", 5 for "double", 6 for
  // underline. Neither font nor bold is passed, hence their conflicts with size and underline.
  if (size == 1) return result(TavroPos_ImprimeTxFormatado(p, text.c_str(), align, 0, 4));
  if (size == 2) return result(TavroPos_ImprimeTxFormatado(p, text.c_str(), align, 0, 5));
  if (code(op, o, "underline")) return result(TavroPos_ImprimeTxFormatado(p, text.c_str(), align, 0, 6));
  const int32_t font = code(op, o, "font");
  // This call has no argument for bold, which is why bold is read only afterwards and conflicts
  // with invert.
  if (code(op, o, "invert")) return result(TavroPos_ImprimeTextoInvertido(p, text.c_str(), align, font, 0));
  const int32_t bold = code(op, o, "bold");
  if (code(op, o, "upsideDown")) return result(TavroPos_ImprimeTexto180(p, text.c_str(), align, font, 0, bold));
  return result(TavroPos_ImprimeTexto(p, text.c_str(), align, font, 0, bold));
}

Printed printQr(TavroPos_Printer* p, const Json& op) {
  const auto o = std::span<const Option>(kQrOptions);
  return result(TavroPos_ImprimeQRCODE_M1(p, code(op, o, "align"), 2, code(op, o, "size"), code(op, o, "level"),
                                          valueOf(op, "qr").c_str()));
}

Printed printBarcode(TavroPos_Printer* p, const Json& op) {
  const auto o = std::span<const Option>(kBarcodeOptions);
  return result(TavroPos_ImprimeCodigoBarras(p, code(op, o, "align"), code(op, o, "system"), code(op, o, "height"),
                                             code(op, o, "width"), code(op, o, "hri"), valueOf(op, "barcode").c_str()));
}

Printed printPdf417(TavroPos_Printer* p, const Json& op) {
  const auto o = std::span<const Option>(kPdf417Options);
  return result(TavroPos_ImprimePDF417_M2(p, code(op, o, "align"), code(op, o, "columns"), code(op, o, "ratio"),
                                          code(op, o, "level"), valueOf(op, "pdf417").c_str()));
}

Printed printDataMatrix(TavroPos_Printer* p, const Json& op) {
  const auto o = std::span<const Option>(kDataMatrixOptions);
  return result(TavroPos_ImprimeDataMatrix_M2(p, code(op, o, "align"), code(op, o, "height"), code(op, o, "width"),
                                              code(op, o, "size"), valueOf(op, "datamatrix").c_str()));
}

// Feeding is an empty text with every style at 0; the last argument carries the count, which
// checkValue() kept within 0..255.
Printed printFeed(TavroPos_Printer* p, const Json& op) {
  return result(TavroPos_ImprimeTextoLF(p, "", 0, 0, 0, 0, op.at("feed").get<int32_t>()));
}

Printed printCut(TavroPos_Printer* p, const Json&) { return result(TavroPos_AcionaGuilhotina(p)); }

Printed printDrawer(TavroPos_Printer* p, const Json&) { return result(TavroPos_Abre_Gaveta(p)); }

Printed printRaw(TavroPos_Printer* p, const Json& op) {
  std::string bytes;
  // The result is not looked at because checkValue() has decoded the same string with the same
  // limit. The canonical form keeps the base64 text, so the bytes are decoded again here.
  fromBase64(valueOf(op, "raw"), kMaxRawBytes, bytes);
  // The length goes along with the pointer, so NUL bytes inside a raw operation are sent like the
  // others. The limit of 1 << 20 bytes keeps the size well within int32_t.
  return result(TavroPos_Write(p, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
}

// The picture decoded to grey (checkImage bounded its size) and printed as the library's raster bands.
Printed printImage(TavroPos_Printer* p, const Json& op) {
  std::string png;
  fromBase64(valueOf(op, "image"), kMaxImageBytes, png);
  // The last argument of the load, 1, asks for one grey byte per pixel whatever the file holds;
  // `channels` receives the file's own count and is not used. The unique_ptr gives the pixels back
  // to stb_image on every way out.
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()), &width, &height,
                            &channels, 1),
      stbi_image_free);
  // checkImage() reads only the header, so a file with damaged picture data passes the check and
  // is first found out here. The reason is set by hand because no library call was made that could
  // supply one.
  if (!pixels) {
    Printed refused;
    refused.done = false;
    refused.reason = TAVROPOS_E_BAD_IMAGE;
    refused.words = std::string("the picture cannot be decoded: ") + stbi_failure_reason();
    return refused;
  }
  // Indexed by the word's position in kAligns, so both must stay in the order left, center, right.
  constexpr int32_t kAlignOptions[] = {TAVROPOS_IMAGE_LEFT, TAVROPOS_IMAGE_CENTER, TAVROPOS_IMAGE_RIGHT};
  const int32_t align = kAlignOptions[code(op, std::span<const Option>(kImageOptions), "align")];
  // The second `width` is the length of a row in bytes, equal to the width because a grey pixel
  // takes one byte.
  return result(TavroPos_PrintImage(p, pixels.get(), width, height, width, TAVROPOS_IMAGE_GREY, align));
}

// Returns false so that a check can record its reason and fail in one statement. Assigning the
// whole Refusal also sets serviceFault back to false, as these refusals are about the request.
bool refuse(Refusal& why, std::string field, std::string message) {
  why = {std::move(field), std::move(message)};
  return false;
}

// CODE128 data without a code set of its own gets "{B" in front, which takes two of the frame's bytes.
bool checkBarcode(const Json& op, const std::string& path, Refusal& why) {
  const std::string data = valueOf(op, "barcode");
  // Bytes of 0x80 and above fail whether char is signed or not: they are either negative, so below
  // 0x20, or not below 0x7F.
  if (!std::all_of(data.begin(), data.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return refuse(why, member(path, "barcode"), "must be printable ASCII");
  // rfind() with position 0 looks only at the start, which makes it a prefix test.
  const bool ownSet = data.rfind("{A", 0) == 0 || data.rfind("{B", 0) == 0 || data.rfind("{C", 0) == 0;
  // "system" can be read without asking whether it was given, because the check runs on the
  // canonical form, where a default has been filled in.
  if (valueOf(op, "system") == kBarcodeSystems[kCode128] && !ownSet && data.size() > TAVROPOS_CODE128_AUTO_SET_MAX)
    return refuse(why, member(path, "barcode"),
                  "has " + std::to_string(data.size()) + " bytes, more than the " +
                      std::to_string(TAVROPOS_CODE128_AUTO_SET_MAX) + " of CODE128 without its own {A, {B or {C");
  return true;
}

// A picture must be a PNG whose size stb_image can read from its header (nothing is decoded).
bool checkImage(const Json& op, const std::string& path, Refusal& why) {
  std::string png;
  fromBase64(valueOf(op, "image"), kMaxImageBytes, png);
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  int width = 0, height = 0, channels = 0;
  // The size is tested first so that the comparison does not read past a short file. The signature
  // is compared as well because stb_image also reads formats other than PNG.
  if (png.size() < sizeof kSignature ||
      !std::equal(std::begin(kSignature), std::end(kSignature), reinterpret_cast<const unsigned char*>(png.data())) ||
      !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()), &width,
                             &height, &channels))
    return refuse(why, member(path, "image"), "is no PNG picture");
  // Widened before multiplying: 50000 by 50000 is 2500000000 pixels, more than a 32-bit int holds.
  if (int64_t{width} * height > TAVROPOS_IMAGE_FILE_PIXELS_MAX)
    return refuse(why, member(path, "image"),
                  "has " + std::to_string(int64_t{width} * height) + " pixels, more than " +
                      std::to_string(TAVROPOS_IMAGE_FILE_PIXELS_MAX));
  return true;
}

// Adding an operation means adding a row here. Its name must differ from every option name,
// because checkOperation() takes any key that matches a row as the operation, and printOperation()
// picks the first row whose name is a key of the object.
constexpr Operation kOperations[] = {
    {"text", Value::Text, TAVROPOS_TEXT_MAX, kTextOptions, kTextConflicts, nullptr, printText},
    {"qr", Value::Data, TAVROPOS_QRCODE_M1_MAX, kQrOptions, {}, nullptr, printQr},
    {"barcode", Value::Data, TAVROPOS_BARCODE_MAX, kBarcodeOptions, {}, checkBarcode, printBarcode},
    {"pdf417", Value::Data, TAVROPOS_CODE2D_M2_MAX, kPdf417Options, {}, nullptr, printPdf417},
    {"datamatrix", Value::Data, TAVROPOS_CODE2D_M2_MAX, kDataMatrixOptions, {}, nullptr, printDataMatrix},
    {"image", Value::Base64, kMaxImageBytes, kImageOptions, {}, checkImage, printImage},
    {"feed", Value::Count, 255, {}, {}, nullptr, printFeed},
    {"cut", Value::True, 0, {}, {}, nullptr, printCut},
    {"drawer", Value::True, 0, {}, {}, nullptr, printDrawer},
    {"raw", Value::Base64, kMaxRawBytes, {}, {}, nullptr, printRaw},
};

// The pointer leads into the constant table and stays valid for the life of the program.
const Operation* find(std::string_view name) {
  for (const auto& op : kOperations)
    if (op.name == name) return &op;
  return nullptr;
}

std::string names() {
  std::string s;
  for (const auto& op : kOperations) s += (s.empty() ? "" : ", ") + std::string(op.name);
  return s;
}

// Where a code point is a control character other than tab, LF and CR (C0, DEL, C1), its offset; else npos.
// The parser has checked that the text is well-formed UTF-8.
size_t controlAt(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Looking at single bytes is enough here, because every byte of a longer UTF-8 sequence is
    // 0x80 or above and cannot match.
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return i;
    // U+0080 to U+009F are written as C2 80 to C2 9F. The no-break space, C2 A0, is the first
    // character after them and passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return i;
  }
  return std::string::npos;
}

// Checks the value under the operation's own key by the row's kind. True and Count are settled in
// the switch; the other three kinds must be strings and are told apart below it.
bool checkValue(const Operation& row, const Json& value, const std::string& field, Refusal& why) {
  switch (row.value) {
    case Value::True:
      if (value != true) return refuse(why, field, "must be true");
      return true;
    case Value::Count:
      // A number written with a fraction, even 2.0, is not an integer and is refused. Numbers too
      // large for long long turn negative in the conversion (18446744073709551615 becomes -1), so
      // the first comparison refuses them.
      if (!value.is_number_integer() || value.get<long long>() < 0 ||
          value.get<long long>() > static_cast<long long>(row.maxBytes))
        return refuse(why, field, "must be an integer 0.." + std::to_string(row.maxBytes));
      return true;
    default:
      break;
  }
  if (!value.is_string()) return refuse(why, field, std::string("must be a string, not ") + typeWords(value));
  const auto& s = value.get_ref<const std::string&>();
  if (row.value == Value::Base64) {
    std::string bytes;
    // Decoded only to test it; the bytes are dropped and printing decodes the string again.
    if (!fromBase64(s, row.maxBytes, bytes))
      return refuse(
          why, field,
          "is no well-formed base64 (standard alphabet, padded) of at most " + std::to_string(row.maxBytes) + " bytes");
    if (bytes.empty()) return refuse(why, field, "holds no bytes");
    return true;
  }
  if (s.size() > row.maxBytes)
    return refuse(why, field, "has " + std::to_string(s.size()) + " bytes, more than " + std::to_string(row.maxBytes));
  if (row.value == Value::Data) {
    if (s.empty()) return refuse(why, field, "is empty");
    // The print functions pass the data as a C string, so everything after a NUL would be lost.
    // Text needs no such test, as controlAt() finds a NUL too.
    if (s.find('\0') != std::string::npos) return refuse(why, field, "holds a NUL byte");
    return true;
  }
  if (const size_t at = controlAt(s); at != std::string::npos)
    return refuse(why, field,
                  "holds a control character at byte " + std::to_string(at) +
                      " (text takes tab, line feed and carriage return only; commands go in a raw operation)");
  // In the printer's characters the text grows by each change of character table: it must still fit its frame.
  std::vector<char> converted(TAVROPOS_TEXT_MAX + 1);
  // A trial conversion whose output is thrown away; a negative result means failure, and the
  // library's words then go into the refusal. An empty text is not refused by the tests above.
  if (TavroPos_FromUtf8(s.c_str(), converted.data(), static_cast<int32_t>(converted.size())) < 0) {
    std::array<char, 256> words{};
    TavroPos_LastError(words.data(), static_cast<int32_t>(words.size()));
    return refuse(why, field,
                  std::string("does not fit one text frame in the printer's characters (") + words.data() + ")");
  }
  return true;
}

bool checkOption(const Option& o, const Json& value, const std::string& field, Json& canonical, Refusal& why) {
  switch (o.takes) {
    case Takes::Boolean:
      if (!value.is_boolean()) return refuse(why, field, std::string("must be true or false, not ") + typeWords(value));
      break;
    case Takes::Range:
      // As in checkValue(), the type test comes first because get() throws on a value that is not
      // a number.
      if (!value.is_number_integer() || value.get<long long>() < o.low || value.get<long long>() > o.high)
        return refuse(why, field, "must be an integer " + std::to_string(o.low) + ".." + std::to_string(o.high));
      break;
    case Takes::Word:
      // The match is exact, so "Center" is refused. The message lists the words in the table's
      // order.
      if (!value.is_string() || std::find(o.words.begin(), o.words.end(), value.get<std::string>()) == o.words.end()) {
        std::string list;
        for (const auto& w : o.words) list += (list.empty() ? "\"" : ", \"") + std::string(w) + "\"";
        return refuse(why, field, "must be one of " + list);
      }
      break;
  }
  canonical[std::string(o.name)] = value;
  return true;
}

// Gives the default in the same JSON type a document would use: a boolean, an integer or the word
// itself rather than its index. The conflict test relies on this when it compares canonical values
// with defaults.
Json fallback(const Option& o) {
  switch (o.takes) {
    case Takes::Boolean:
      return o.fallback != 0;
    case Takes::Range:
      return o.fallback;
    case Takes::Word:
      break;
  }
  return std::string(o.words[static_cast<size_t>(o.fallback)]);
}

}  // namespace

bool checkOperation(const Json& operation, const std::string& path, Json& canonical, Refusal& why) {
  if (!operation.is_object())
    return refuse(why, path, std::string("must be an object such as {\"text\": \"...\"}, not ") + typeWords(operation));
  // The one key that names an operation; every other key must be one of its options.
  const Operation* row = nullptr;
  // The JSON object iterates its keys in sorted order, not in the order written: for {"text": "a",
  // "cut": true} the first operation is "cut" and the refusal is about "text".
  for (const auto& [key, value] : operation.items())
    if (const Operation* r = find(key)) {
      if (row)
        return refuse(why, member(path, key),
                      "a second operation in one object (\"" + std::string(row->name) + "\" is the first)");
      row = r;
    }
  if (!row) return refuse(why, path, "names no operation (one of " + names() + ")");
  const std::string name(row->name);
  // A second pass, because the options a key may name are known only once the row is.
  for (const auto& item : operation.items())
    if (item.key() != name &&
        std::none_of(row->options.begin(), row->options.end(), [&](const Option& o) { return o.name == item.key(); }))
      return refuse(why, member(path, item.key()), "is no option of " + name);
  if (!checkValue(*row, operation.at(name), member(path, name), why)) return false;
  // Left untouched until the value has passed. A failure further down leaves it partly filled, so
  // callers may use it only when the result is true.
  canonical = Json::object();
  canonical[name] = operation.at(name);
  for (const auto& o : row->options) {
    const auto given = operation.find(std::string(o.name));
    if (given == operation.end())
      canonical[std::string(o.name)] = fallback(o);
    else if (!checkOption(o, *given, member(path, o.name), canonical, why))
      return false;
  }
  // Compares values, not whether a key was given: {"text": "a", "size": "normal", "bold": true}
  // passes because "normal" is the default.
  for (const auto& c : row->conflicts)
    if (canonical[std::string(c.a)] != fallback(optionOf(row->options, c.a)) &&
        canonical[std::string(c.b)] != fallback(optionOf(row->options, c.b)))
      return refuse(why, member(path, c.b), "cannot be printed together with " + std::string(c.a));
  // Runs last among the checks on content, since it reads options from the canonical form and
  // counts on the value being of the right kind.
  if (row->check && !row->check(canonical, path, why)) return false;
  if (!row->print)
    return refuse(why, member(path, name), "is not printed by this version (the library has no call for it yet)");
  return true;
}

Printed printOperation(TavroPos_Printer* printer, const Json& canonical) {
  for (const auto& row : kOperations)
    if (canonical.contains(std::string(row.name))) return row.print(printer, canonical);
  // Reached when the object has no key that names an operation.
  return {false, TAVROPOS_E_ARGUMENT, "no operation"};
}

Json stampOperation(const std::string& text) {
  Json canonical;
  Refusal why;
  // Built through checkOperation() because printText() reads each of its options from the object;
  // the five not given here come from the table's defaults.
  checkOperation(Json{{"text", text}, {"align", "center"}, {"bold", true}}, "", canonical, why);
  return canonical;
}

std::string toBase64(std::string_view bytes) {
  // The library's length counts a closing NUL: 3 bytes need 4 characters and so 5 places.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // its NUL
  return text;
}

// The early test works in whole groups and so lets a little too much through: with maxBytes 4, two
// groups (8 characters) are accepted though they may hold 6 bytes. The exact limit is therefore
// tested again on the decoded length. That early refusal leaves `bytes` as it was, while a later
// one clears it.
bool fromBase64(std::string_view text, size_t maxBytes, std::string& bytes) {
  // Four characters carry three bytes: a text longer than that of maxBytes is refused before decoding.
  if (text.size() % 4 != 0 || text.size() / 4 > (maxBytes + 2) / 3) return false;
  bytes.resize(text.size() / 4 * 3);
  size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so a line break in the text is refused. Because `end` is
  // passed, the decoder does not itself fail on characters left over after the data; comparing it
  // with the end of the text does that.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length > maxBytes) {
    bytes.clear();
    return false;
  }
  bytes.resize(length);
  return true;
}

}  // namespace tavroserve
