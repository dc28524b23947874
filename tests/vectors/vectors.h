/* SPDX-License-Identifier: MIT */
// Reader for the wire vectors in wire.txt and a caller that runs one vector against any build of the library.
// Header-only, standard C++ only, so the native tests and the Windows test program share it.
//
// Line format (blank lines and lines starting with # are skipped):
//   EXPORT ARG... => RESULT : FRAME [| FRAME]...
// ARG is a decimal integer or a double-quoted string; a string may use \xHH, \\ and \" escapes and may be
// followed by *N to repeat it N times ("A"*8174); pieces joined by + make one argument ("1,"*97+"0,1").
// FRAME is the hex bytes one frame puts on the wire (HH*N repeats a byte), or "-" for nothing sent at all.
// Every frame must arrive whole, in order.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "TavroPos.h"
#include "vector_file.h"

namespace wirevectors {

// The library's exports, every one of them, from the library's own list.
inline constexpr const char* kExportNames[] = {
#define TAVROPOS_EXPORT(Result, name, parameters, arguments) #name,
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
};

// Every name the library exports: the flat exports, each printer export's twin, the handle functions.
inline constexpr const char* kLibraryNames[] = {
#define TAVROPOS_EXPORT(Result, name, parameters, arguments) #name,
#define TAVROPOS_PRINTER_EXPORT(Result, name, text, parameters, arguments) #name, "TavroPos" #name,
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments) #name,
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION
};

// Bytes as spaced hex, for messages; past `limit` bytes only the count is shown.
inline std::string hex(const std::vector<uint8_t>& bytes, size_t limit = 100000) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  if (bytes.size() > limit) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

struct Arg {
  bool isText = false;
  int32_t number = 0;
  std::string text;
};

struct Vector {
  int line = 0;
  std::string exportName;
  std::vector<Arg> args;
  int32_t result = 0;
  std::vector<std::vector<uint8_t>> frames;  // empty: nothing may be sent

  std::string describe() const {
    std::ostringstream out;
    out << "wire.txt:" << line << " " << exportName;
    for (const auto& a : args) {
      if (a.isText)
        out << " \""
            << (a.text.size() > 40 ? a.text.substr(0, 40) + "...(" + std::to_string(a.text.size()) + ")" : a.text)
            << "\"";
      else
        out << " " << a.number;
    }
    return out.str();
  }
  size_t totalBytes() const {
    size_t n = 0;
    for (const auto& f : frames) n += f.size();
    return n;
  }
};

inline std::string parseString(const std::string& line, size_t& pos, int lineNo) {
  std::string out;
  ++pos;  // opening quote
  for (;;) {
    if (pos >= line.size()) throw std::runtime_error("unterminated string on line " + std::to_string(lineNo));
    char c = line[pos++];
    if (c == '"') break;
    if (c != '\\') {
      out += c;
      continue;
    }
    char e = line[pos++];
    if (e == 'x') {
      out += static_cast<char>(std::strtol(line.substr(pos, 2).c_str(), nullptr, 16));
      pos += 2;
    } else {
      out += e;
    }
  }
  if (pos < line.size() && line[pos] == '*') {
    size_t end = pos + 1;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    long count = std::strtol(line.substr(pos + 1, end - pos - 1).c_str(), nullptr, 10);
    std::string repeated;
    for (long i = 0; i < count; ++i) repeated += out;
    out = repeated;
    pos = end;
  }
  if (pos < line.size() && line[pos] == '+' && pos + 1 < line.size() && line[pos + 1] == '"') {
    ++pos;
    out += parseString(line, pos, lineNo);
  }
  return out;
}

inline Vector parseLine(const std::string& line, int lineNo) {
  Vector v;
  v.line = lineNo;
  size_t arrow = line.find("=>");
  if (arrow == std::string::npos) throw std::runtime_error("no => on line " + std::to_string(lineNo));
  std::string head = line.substr(0, arrow);
  size_t pos = 0;
  auto skipSpace = [&] {
    while (pos < head.size() && std::isspace(static_cast<unsigned char>(head[pos]))) ++pos;
  };
  skipSpace();
  while (pos < head.size() && !std::isspace(static_cast<unsigned char>(head[pos]))) v.exportName += head[pos++];
  for (;;) {
    skipSpace();
    if (pos >= head.size()) break;
    Arg a;
    if (head[pos] == '"') {
      a.isText = true;
      a.text = parseString(head, pos, lineNo);
    } else {
      size_t end = pos;
      while (end < head.size() && !std::isspace(static_cast<unsigned char>(head[end]))) ++end;
      a.number = static_cast<int32_t>(std::strtoll(head.substr(pos, end - pos).c_str(), nullptr, 10));
      pos = end;
    }
    v.args.push_back(a);
  }
  std::string tail = line.substr(arrow + 2);
  size_t colon = tail.find(':');
  if (colon == std::string::npos) throw std::runtime_error("no : on line " + std::to_string(lineNo));
  v.result = static_cast<int32_t>(std::strtol(tail.substr(0, colon).c_str(), nullptr, 10));
  std::istringstream frames(tail.substr(colon + 1));
  std::string tok;
  std::vector<uint8_t> current;
  bool nothing = false;
  while (frames >> tok) {
    if (tok == "-") {
      nothing = true;
    } else if (tok == "|") {
      v.frames.push_back(current);
      current.clear();
    } else {
      size_t star = tok.find('*');
      long count = star == std::string::npos ? 1 : std::strtol(tok.c_str() + star + 1, nullptr, 10);
      uint8_t byte = static_cast<uint8_t>(std::strtol(tok.substr(0, star).c_str(), nullptr, 16));
      current.insert(current.end(), static_cast<size_t>(count), byte);
    }
  }
  if (!nothing) v.frames.push_back(current);
  return v;
}

inline std::vector<Vector> load(const std::string& path) {
  std::vector<Vector> out;
  vectorfile::forEachCase(path, [&](const std::string& line, int lineNo) { out.push_back(parseLine(line, lineNo)); });
  return out;
}

// Calling an export with a vector's arguments, typed from its declaration in TavroPos.h: an integer parameter takes
// a number, a text parameter (char* or const char*) a writable copy of a string. Exports with other parameters or
// results (_concat, _separa, _Le_VersaoDLL) are not called from vectors.
// A pixel or byte parameter (const uint8_t*) takes a string's bytes.
template <typename T>
inline constexpr bool kVectorParameter = std::is_same_v<T, int32_t> || std::is_same_v<T, char*> ||
                                         std::is_same_v<T, const char*> || std::is_same_v<T, const uint8_t*>;

template <typename Function>
struct Caller;

template <typename Result, typename... Parameter>
struct Caller<Result(TAVROPOS_CALL*)(Parameter...)> {
  static constexpr bool kCallable = std::is_same_v<Result, int32_t> && (kVectorParameter<Parameter> && ...);

  static int32_t call(void* fn, const Vector& v, std::vector<std::vector<char>>& texts) {
    if constexpr (kCallable) {
      if (v.args.size() != sizeof...(Parameter)) throw std::runtime_error("wrong argument count: " + v.describe());
      const auto f = reinterpret_cast<Result(TAVROPOS_CALL*)(Parameter...)>(fn);
      return [&]<size_t... I>(std::index_sequence<I...>) { return f(argument<Parameter>(v, I, texts)...); }
      (std::index_sequence_for<Parameter...>{});
    } else {
      (void)fn;
      (void)texts;
      throw std::runtime_error("not callable from a vector: " + v.exportName);
    }
  }

  template <typename T>
  static T argument(const Vector& v, size_t i, std::vector<std::vector<char>>& texts) {
    if constexpr (std::is_same_v<T, int32_t>) {
      if (v.args[i].isText) throw std::runtime_error("a number expected: " + v.describe());
      return v.args[i].number;
    } else {
      if (!v.args[i].isText) throw std::runtime_error("a text expected: " + v.describe());
      if constexpr (std::is_same_v<T, const uint8_t*>)
        return reinterpret_cast<const uint8_t*>(texts[i].data());
      else
        return texts[i].data();
    }
  }
};

struct Shape {
  const char* exportName;
  int32_t (*call)(void* fn, const Vector& v, std::vector<std::vector<char>>& texts);
};

// A twin takes the printer first, then the flat export's parameters.
template <typename Function>
struct TwinCaller;

template <typename Result, typename... Parameter>
struct TwinCaller<Result(TAVROPOS_CALL*)(TavroPos_Printer*, Parameter...)> {
  static constexpr bool kCallable = std::is_same_v<Result, int32_t> && (kVectorParameter<Parameter> && ...);

  static int32_t call(void* fn, TavroPos_Printer* printer, const Vector& v, std::vector<std::vector<char>>& texts) {
    if constexpr (kCallable) {
      if (v.args.size() != sizeof...(Parameter)) throw std::runtime_error("wrong argument count: " + v.describe());
      const auto f = reinterpret_cast<Result(TAVROPOS_CALL*)(TavroPos_Printer*, Parameter...)>(fn);
      return [&]<size_t... I>(std::index_sequence<I...>) {
        return f(printer, Caller<int32_t(TAVROPOS_CALL*)(Parameter...)>::template argument<Parameter>(v, I, texts)...);
      }
      (std::index_sequence_for<Parameter...>{});
    } else {
      (void)fn;
      (void)printer;
      (void)texts;
      throw std::runtime_error("not callable from a vector: " + v.exportName);
    }
  }
};

struct TwinShape {
  const char* exportName;  // the flat export's name
  const char* twinName;
  bool utf8;  // the twin takes its first argument as UTF-8
  int32_t (*call)(void* fn, TavroPos_Printer* printer, const Vector& v, std::vector<std::vector<char>>& texts);
};

#define TAVROPOS_EXPORT(Result, name, parameters, arguments)
#define TAVROPOS_PRINTER_EXPORT(Result, name, text, parameters, arguments) \
  {#name, "TavroPos" #name, TAVROPOS_VECTORS_IS_##text, &TwinCaller<decltype(&::TavroPos##name)>::call},
#define TAVROPOS_VECTORS_IS_utf8 true
#define TAVROPOS_VECTORS_IS_bytes false
inline constexpr TwinShape kTwinShapes[] = {
#include "TavroPos.exports.inc"
};
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_VECTORS_IS_utf8
#undef TAVROPOS_VECTORS_IS_bytes

// The handle functions that take the printer first and give a result (TavroPos_Feed, TavroPos_PrintImage, ...):
// vectors call them on a handle, as the twins are called; the flat exports' runs leave them out.
using HandleCall = int32_t (*)(void* fn, TavroPos_Printer* printer, const Vector& v,
                               std::vector<std::vector<char>>& texts);
template <typename Function>
struct HandleFunction {
  static constexpr HandleCall kCall = nullptr;
};
template <typename... Parameter>
struct HandleFunction<int32_t(TAVROPOS_CALL*)(TavroPos_Printer*, Parameter...)> {
  static constexpr HandleCall kCall = &TwinCaller<int32_t(TAVROPOS_CALL*)(TavroPos_Printer*, Parameter...)>::call;
};

struct HandleShape {
  const char* name;
  HandleCall call;  // nullptr: not called from vectors
};

#define TAVROPOS_EXPORT(Result, name, parameters, arguments)
#define TAVROPOS_PRINTER_EXPORT(Result, name, text, parameters, arguments)
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments) {#name, HandleFunction<decltype(&::name)>::kCall},
inline constexpr HandleShape kHandleShapes[] = {
#include "TavroPos.exports.inc"
};
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION

// A vector of a handle function, which only a run on a handle calls.
inline const HandleShape* handleFunction(const Vector& v) {
  for (const auto& s : kHandleShapes)
    if (s.call != nullptr && v.exportName == s.name) return &s;
  return nullptr;
}

// Windows-1252 text as UTF-8, so that a twin's conversion gives the flat export's bytes back; false for a byte
// Windows-1252 leaves undefined.
inline bool windows1252ToUtf8(const std::string& in, std::string& out) {
  static const uint16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  out.clear();
  for (unsigned char c : in) {
    uint32_t u = c;
    if (c >= 0x80 && c < 0xA0) u = k80[c - 0x80];
    if (u == 0 && c != 0) return false;
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return true;
}

// Calls the twin of the vector's export (or the vector's handle function) on `printer`, found through `lookup`; a text
// the twin takes as UTF-8 is passed as the UTF-8 of the vector's Windows-1252 text. False (nothing called) for a vector
// whose export has no twin or whose text has no UTF-8 form.
template <typename Lookup>
bool invokeTwin(const Vector& v, TavroPos_Printer* printer, Lookup lookup, int32_t& result) {
  if (const HandleShape* function = handleFunction(v)) {
    void* fn = lookup(function->name);
    if (!fn) throw std::runtime_error(std::string("export not found: ") + function->name);
    std::vector<std::vector<char>> texts;
    for (const auto& a : v.args) texts.emplace_back(a.text.begin(), a.text.end()).push_back('\0');
    result = function->call(fn, printer, v, texts);
    return true;
  }
  const TwinShape* shape = nullptr;
  for (const auto& s : kTwinShapes)
    if (v.exportName == s.exportName) shape = &s;
  if (!shape) return false;
  void* fn = lookup(shape->twinName);
  if (!fn) throw std::runtime_error(std::string("export not found: ") + shape->twinName);
  std::vector<std::vector<char>> texts;
  for (size_t i = 0; i < v.args.size(); ++i) {
    std::string text = v.args[i].text;
    if (i == 0 && shape->utf8 && v.args[i].isText && !windows1252ToUtf8(v.args[i].text, text)) return false;
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    texts.push_back(std::move(copy));
  }
  result = shape->call(fn, printer, v, texts);
  return true;
}

inline constexpr Shape kShapes[] = {
#define TAVROPOS_EXPORT(Result, name, parameters, arguments) {#name, &Caller<decltype(&::name)>::call},
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
};

// The address of an export of a library linked into the program (shared or static), by name; nullptr for a name
// that is no export. Only programs that link the library may call it (the Windows test program loads the DLL by
// name and uses GetProcAddress instead).
inline void* linkedExport(const char* name) {
#define TAVROPOS_EXPORT(Result, exportName, parameters, arguments) \
  if (std::strcmp(name, #exportName) == 0) return reinterpret_cast<void*>(&::exportName);
#define TAVROPOS_PRINTER_EXPORT(Result, exportName, text, parameters, arguments) \
  TAVROPOS_EXPORT(Result, exportName, parameters, arguments)                     \
  if (std::strcmp(name, "TavroPos" #exportName) == 0) return reinterpret_cast<void*>(&::TavroPos##exportName);
#define TAVROPOS_FUNCTION(Result, exportName, parameters, arguments) \
  if (std::strcmp(name, #exportName) == 0) return reinterpret_cast<void*>(&::exportName);
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION
  return nullptr;
}

// Calls the vector's export, found through `lookup` (dlsym, GetProcAddress or linkedExport).
// Text arguments are passed as writable copies, as a caller of the library would.
template <typename Lookup>
int32_t invoke(const Vector& v, Lookup lookup) {
  const Shape* shape = nullptr;
  for (const auto& s : kShapes)
    if (v.exportName == s.exportName) shape = &s;
  if (!shape) throw std::runtime_error("unknown export " + v.exportName);
  void* fn = lookup(v.exportName.c_str());
  if (!fn) throw std::runtime_error("export not found: " + v.exportName);

  std::vector<std::vector<char>> texts;
  for (const auto& a : v.args) {
    std::vector<char> copy(a.text.begin(), a.text.end());
    copy.push_back('\0');
    texts.push_back(std::move(copy));
  }
  return shape->call(fn, v, texts);
}

}  // namespace wirevectors
