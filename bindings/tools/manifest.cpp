// SPDX-License-Identifier: MIT
// Prints the bindings' manifest as JSON: every export of TavroPos.exports.inc with its result and argument kinds,
// the handle twin of each printer export, the handle functions, every integer constant of TavroPos.h with its
// group, and each reason code with the category the bindings raise it as. The compiler checks each entry against
// its declaration in TavroPos.h, so the manifest cannot drift from the header.
// Usage: tavropos-manifest > manifest.json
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

// How the bindings raise each reason: "connection" when the link or the printer failed (the program's arguments
// were fine: a Python ConnectionError, a .NET IOException), "argument" when the program asked for something the
// library refuses (a Python ValueError, a .NET ArgumentException), "none" when the call did what it was asked.
// A reason code without a row here stops the build, so each new code gets its category decided.
struct Category {
  const char* reason;
  const char* category;
};
constexpr Category categories[] = {
    {"TAVROPOS_OK", "none"},
    {"TAVROPOS_E_ARGUMENT", "argument"},
    {"TAVROPOS_E_NOT_OPEN", "connection"},
    {"TAVROPOS_E_UNKNOWN_PRINTER", "argument"},  // a closed handle: like a closed file, a misuse of the object
    {"TAVROPOS_E_ADDRESS", "argument"},
    {"TAVROPOS_E_CONNECTION_REFUSED", "connection"},
    {"TAVROPOS_E_CONNECT_TIMEOUT", "connection"},
    {"TAVROPOS_E_WRITE_TIMEOUT", "connection"},
    {"TAVROPOS_E_LINK_TORN", "connection"},
    {"TAVROPOS_E_HUNG_UP", "connection"},
    {"TAVROPOS_E_NO_REPLY", "connection"},
    {"TAVROPOS_E_BAD_REPLY", "connection"},
    {"TAVROPOS_E_DEVICE", "connection"},
    {"TAVROPOS_E_CONFIRM_TIMEOUT", "connection"},
    {"TAVROPOS_E_NOT_PRINTABLE", "none"},  // printed; only some characters went out as "?"
    {"TAVROPOS_E_TOO_MANY_PRINTERS", "connection"},
    {"TAVROPOS_E_MALFORMED_TEXT", "argument"},
    {"TAVROPOS_E_OFFLINE", "connection"},
    {"TAVROPOS_E_PAPER_OUT", "connection"},
    {"TAVROPOS_E_COVER_OPEN", "connection"},
    {"TAVROPOS_E_ALREADY_OPEN", "connection"},
    {"TAVROPOS_E_NO_STATUS_REQUEST", "argument"},  // the family code given has no status request
    {"TAVROPOS_E_NO_RASTER", "argument"},          // the family code given prints no pictures
    {"TAVROPOS_E_BAD_IMAGE", "argument"},          // the caller's file
    {"TAVROPOS_E_IMAGE_TOO_LARGE", "argument"},
};

const char* group(std::string_view name) {
  if (name == "TAVROPOS_OK" || name.starts_with("TAVROPOS_E_")) return "reason";
  if (name.starts_with("TAVROPOS_STATUS_")) return "status";
  if (name.starts_with("TAVROPOS_DRAWER_")) return "drawer";
  if (name.starts_with("TAVROPOS_FAMILY_")) return "family";
  if (name.starts_with("TAVROPOS_LINK_")) return "link";
  if (name.starts_with("TAVROPOS_VERSION_")) return "version";
  if (name.ends_with("_MAX") || name.ends_with("_CAPACITY") || name.ends_with("_VALUES") ||
      name == "TAVROPOS_MAX_PRINTERS")
    return "limit";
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
  for (const Constant& c : constants) {
    const char* g = group(c.name);
    if (!g) continue;
    const char* category = nullptr;
    if (std::strcmp(g, "reason") == 0) {
      for (const Category& row : categories)
        if (std::strcmp(row.reason, c.name) == 0) category = row.category;
      if (!category) errors.push_back(std::string(c.name) + " has no category in the manifest's table");
    }
    std::printf("%s    {\"name\": \"%s\", \"group\": \"%s\", \"value\": %lld", first ? "" : ",\n", c.name, g, c.value);
    if (category) std::printf(", \"category\": \"%s\"", category);
    std::printf("}");
    first = false;
  }
  std::printf("\n  ]\n}\n");
  for (const auto& e : errors) std::fprintf(stderr, "tavropos-manifest: %s\n", e.c_str());
  return errors.empty() ? 0 : 1;
}
