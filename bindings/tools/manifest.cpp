// SPDX-License-Identifier: MIT
// Prints the bindings' manifest as JSON: every export of TavroPos.exports.inc with its result and argument kinds,
// the handle twin of each printer export, the handle functions, every integer constant of TavroPos.h with its
// group, and each reason code with the category the bindings raise it as and the command line's exit code. The compiler
// checks each entry against its declaration in TavroPos.h, so the manifest cannot drift from the header. Usage:
// tavropos-manifest > manifest.json
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "TavroPos.h"

namespace {

// What a binding has to do with one argument or result.
template <class T>
constexpr const char* kind() {
  if constexpr (std::is_same_v<T, int32_t>)
    return "int32";
  else if constexpr (std::is_same_v<T, uint32_t>)
    return "uint32";
  else if constexpr (std::is_same_v<T, const char*>)
    return "text";  // read only, up to its NUL
  else if constexpr (std::is_same_v<T, char*>)
    return "chars";  // writable: a private copy of a list the library splits in place, or room for its words
  else if constexpr (std::is_same_v<T, const uint8_t*>)
    return "bytes";
  else if constexpr (std::is_same_v<T, uint8_t*>)
    return "buffer";  // written by the library
  else if constexpr (std::is_same_v<T, int32_t*>)
    return "int32_array";  // filled by the library
  else if constexpr (std::is_same_v<T, TavroPos_State*>)
    return "int32_array";  // fields of int32_t only: its size first, then filled by the library
  else if constexpr (std::is_same_v<T, uint32_t*>)
    return "uint32_array";  // filled by the library (a job ID)
  else if constexpr (std::is_same_v<T, TavroPos_Printer*>)
    return "printer";
  else
    static_assert(!sizeof(T), "an argument type the manifest has no kind for");
}

template <class F>
struct Shape;
template <class R, class... A>
struct Shape<R(A...)> {
  using Twin = R(TAVROPOS_CALL*)(TavroPos_Printer*, A...);
  using Pointer = R(TAVROPOS_CALL*)(A...);
  static constexpr const char* result = kind<R>();
  static std::vector<const char*> kinds() { return {kind<A>()...}; }
};

struct Entry {
  const char* form;
  const char* name;
  const char* twin;
  const char* text;
  const char* result;
  std::vector<const char*> kinds;
  const char* names;
};

std::vector<Entry> entries() {
  std::vector<Entry> list;
#define TAVROPOS_EXPORT(Result, name, parameters, arguments)                                                           \
  static_assert(std::is_same_v<decltype(&name), Shape<Result parameters>::Pointer>, #name " differs from TavroPos.h"); \
  list.push_back({"flat", #name, nullptr, nullptr, Shape<Result parameters>::result,                                   \
                  Shape<Result parameters>::kinds(), #arguments});
#define TAVROPOS_PRINTER_EXPORT(Result, name, text, parameters, arguments)                                             \
  static_assert(std::is_same_v<decltype(&name), Shape<Result parameters>::Pointer>, #name " differs from TavroPos.h"); \
  static_assert(std::is_same_v<decltype(&TavroPos##name), Shape<Result parameters>::Twin>,                             \
                "TavroPos" #name " differs from TavroPos.h");                                                          \
  list.push_back({"printer", #name, "TavroPos" #name, #text, Shape<Result parameters>::result,                         \
                  Shape<Result parameters>::kinds(), #arguments});
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments)                                                         \
  static_assert(std::is_same_v<decltype(&name), Shape<Result parameters>::Pointer>, #name " differs from TavroPos.h"); \
  list.push_back({"function", #name, nullptr, nullptr, Shape<Result parameters>::result,                               \
                  Shape<Result parameters>::kinds(), #arguments});
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION
  return list;
}

struct Constant {
  const char* name;
  long long value;
};

// Every integer #define of TavroPos.h, listed by the build from the preprocessor's own macro table.
constexpr Constant constants[] = {
#define TAVROPOS_CONSTANT(name) {#name, static_cast<long long>(name)},
#include "manifest_constants.inc"
#undef TAVROPOS_CONSTANT
};

// Every reason code, its category and the command line's exit code, from the rows of TavroPos.reasons.inc. The
// bindings raise an error by its category: "connection" when the link or the printer failed (the program's
// arguments were fine: a Python ConnectionError, a .NET IOException), "argument" when the program asked for
// something the library refuses (a Python ValueError, a .NET ArgumentException), "none" when the call did what it
// was asked. A printer that says it is not ready ("printer", the row's own category, published as "cause") raises
// as a connection failure.
struct Reason {
  const char* name;
  long long value;
  const char* cause;
  int exit;
};
constexpr const char* kNONE = "none";
constexpr const char* kARGUMENT = "argument";
constexpr const char* kCONNECTION = "connection";
constexpr const char* kPRINTER = "printer";
constexpr Reason reasons[] = {
#define TAVROPOS_REASON(code, name, category, exit, words) {"TAVROPOS_" #name, code, k##category, exit},
#include "TavroPos.reasons.inc"
#undef TAVROPOS_REASON
};
const char* raisedAs(const char* cause) { return std::strcmp(cause, kPRINTER) == 0 ? kCONNECTION : cause; }

// Constant name prefix → group. The argument codes of one argument are one group each; the two families of
// status replies are a group each, so that no group holds two names for one value.
struct Prefix {
  const char* prefix;
  const char* group;
};
constexpr Prefix prefixes[] = {
    {"TAVROPOS_STATUS_PAPER_", "paper_status"},  // family 2 (ESC v 1)
    {"TAVROPOS_STATUS_", "status"},              // families 0, 1 and 3 (DLE EOT 1); NONE belongs to both
    {"TAVROPOS_DRAWER_", "drawer"},
    {"TAVROPOS_FAMILY_", "family"},
    {"TAVROPOS_LINK_", "link"},
    {"TAVROPOS_VERSION_", "version"},
    {"TAVROPOS_ALIGN_", "align"},
    {"TAVROPOS_FONT_", "font"},
    {"TAVROPOS_SPACING_", "spacing"},
    {"TAVROPOS_FORMAT_", "format"},
    {"TAVROPOS_LOGO_", "logo"},
    {"TAVROPOS_BARCODE_", "barcode"},
    {"TAVROPOS_BAR_HEIGHT_", "bar_height"},
    {"TAVROPOS_MODULE_WIDTH_", "module_width"},
    {"TAVROPOS_DIGITS_", "digits"},
    {"TAVROPOS_QR_MODEL_", "qr_model"},
    {"TAVROPOS_QR_LEVEL_", "qr_level"},
    {"TAVROPOS_PDF417_LEVEL_", "pdf417_level"},
    {"TAVROPOS_DATAMATRIX_HEIGHT_", "datamatrix_height"},
    {"TAVROPOS_DATAMATRIX_WIDTH_", "datamatrix_width"},
    // The pictures' options: each part of the or-ed value a group of its own.
    {"TAVROPOS_DITHER_", "dither"},
    {"TAVROPOS_IMAGE_GREY", "image_format"},
    {"TAVROPOS_IMAGE_RGB", "image_format"},  // and _RGBA
    {"TAVROPOS_IMAGE_MONO", "image_format"},
    {"TAVROPOS_IMAGE_LEFT", "image_align"},
    {"TAVROPOS_IMAGE_CENTER", "image_align"},
    {"TAVROPOS_IMAGE_RIGHT", "image_align"},
    {"TAVROPOS_IMAGE_SCALE_", "image_scale"},
    {"TAVROPOS_IMAGE_NO_SCALE", "image_scale"},
    {"TAVROPOS_IMAGE_INVERT", "flag"},
};

const char* group(std::string_view name) {
  if (name.ends_with("_MASK")) return nullptr;  // a part of an or-ed value, not a value
  if (name.ends_with("_MAX") || name.ends_with("_MIN") || name.ends_with("_CAPACITY") || name.ends_with("_VALUES") ||
      name == "TAVROPOS_MAX_PRINTERS" || name.starts_with("TAVROPOS_PAPER_WIDTH_"))
    return "limit";  // the paper widths' default and 58 mm with their bounds
  for (const Prefix& p : prefixes)
    if (name.starts_with(p.prefix)) return p.group;
  return nullptr;
}

// "(texto, posicao)" → {"texto", "posicao"}
std::vector<std::string> argumentNames(std::string_view list) {
  std::vector<std::string> names;
  std::string current;
  for (char c : list) {
    if (c == '(' || c == ' ') continue;
    if (c == ',' || c == ')') {
      if (!current.empty()) names.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return names;
}

}  // namespace

int main() {
  std::vector<std::string> errors;
  std::printf("{\n  \"version\": \"%s\",\n  \"exports\": [\n", TAVROPOS_VERSION_TEXT);
  const auto list = entries();
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry& e = list[i];
    const auto names = argumentNames(e.names);
    if (names.size() != e.kinds.size())
      errors.push_back(std::string(e.name) + ": the argument names do not match the parameters");
    std::printf("    {\"name\": \"%s\", \"form\": \"%s\", \"result\": \"%s\", ", e.name, e.form, e.result);
    if (e.twin) std::printf("\"twin\": \"%s\", \"text\": \"%s\", ", e.twin, e.text);
    std::printf("\"arguments\": [");
    for (size_t a = 0; a < e.kinds.size() && a < names.size(); ++a)
      std::printf("%s{\"name\": \"%s\", \"kind\": \"%s\"}", a ? ", " : "", names[a].c_str(), e.kinds[a]);
    std::printf("]}%s\n", i + 1 < list.size() ? "," : "");
  }
  std::printf("  ],\n  \"constants\": [\n");
  bool first = true;
  for (const Reason& r : reasons) {
    std::printf(
        "%s    {\"name\": \"%s\", \"group\": \"reason\", \"value\": %lld, \"category\": \"%s\", "
        "\"cause\": \"%s\", \"exit\": %d}",
        first ? "" : ",\n", r.name, r.value, raisedAs(r.cause), r.cause, r.exit);
    first = false;
  }
  for (const Constant& c : constants) {
    const char* g = group(c.name);
    if (!g) continue;
    std::printf("%s    {\"name\": \"%s\", \"group\": \"%s\", \"value\": %lld}", first ? "" : ",\n", c.name, g, c.value);
    first = false;
  }
  std::printf("\n  ]\n}\n");
  for (const auto& e : errors) std::fprintf(stderr, "tavropos-manifest: %s\n", e.c_str());
  return errors.empty() ? 0 : 1;
}
