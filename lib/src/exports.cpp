// SPDX-License-Identifier: MIT
// The export layer: every entry of TavroPos.exports.inc becomes its extern "C" function here, and only here. Each
// one records the call for the trace (its arguments by name, then its result), starts the thread's reason afresh
// and runs the implementation of the same name in tavropos::impl. A printer export's twin does the same on a
// printer handle: it makes the handle's connection the thread's current one for the call (so the implementation's
// frames and status exchanges go to that printer), converts a UTF-8 text argument into the printer's tables, and
// runs the very same implementation, so it sends exactly the flat export's bytes. Defining the functions from the
// list also checks the list against TavroPos.h: an entry whose types differ from the header's declaration does not
// compile.
#include "exports.h"

#include <type_traits>

#include "TavroPos.h"
#include "printers.h"
#include "reasons.h"
#include "trace.h"
#include "utf8text.h"

// call.arg("name", name); for each argument name.
#define TAVROPOS_ARG_COUNT(...) TAVROPOS_ARG_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 7, 6, 5, 4, 3, 2, 1, 0)
#define TAVROPOS_ARG_COUNT_(a1, a2, a3, a4, a5, a6, a7, n, ...) n
#define TAVROPOS_JOIN(a, b) TAVROPOS_JOIN_(a, b)
#define TAVROPOS_JOIN_(a, b) a##b
#define TAVROPOS_TRACE_ARGS(...) TAVROPOS_JOIN(TAVROPOS_TRACE_ARGS_, TAVROPOS_ARG_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define TAVROPOS_TRACE_ARGS_0()
#define TAVROPOS_TRACE_ARGS_1(a) TAVROPOS_TRACE_ONE(#a, a);
#define TAVROPOS_TRACE_ARGS_2(a, b) TAVROPOS_TRACE_ARGS_1(a) TAVROPOS_TRACE_ARGS_1(b)
#define TAVROPOS_TRACE_ARGS_3(a, b, c) TAVROPOS_TRACE_ARGS_2(a, b) TAVROPOS_TRACE_ARGS_1(c)
#define TAVROPOS_TRACE_ARGS_4(a, b, c, d) TAVROPOS_TRACE_ARGS_3(a, b, c) TAVROPOS_TRACE_ARGS_1(d)
#define TAVROPOS_TRACE_ARGS_5(a, b, c, d, e) TAVROPOS_TRACE_ARGS_4(a, b, c, d) TAVROPOS_TRACE_ARGS_1(e)
#define TAVROPOS_TRACE_ARGS_6(a, b, c, d, e, f) TAVROPOS_TRACE_ARGS_5(a, b, c, d, e) TAVROPOS_TRACE_ARGS_1(f)
#define TAVROPOS_TRACE_ARGS_7(a, b, c, d, e, f, g) TAVROPOS_TRACE_ARGS_6(a, b, c, d, e, f) TAVROPOS_TRACE_ARGS_1(g)
#define TAVROPOS_TRACE_ONE(name, value) call.arg(name, value)

// The first element of a parenthesised list, and whether a parameter list is (void).
#define TAVROPOS_FIRST(...) TAVROPOS_FIRST_(__VA_ARGS__, )
#define TAVROPOS_FIRST_(a, ...) a
#define TAVROPOS_SECOND_(a, b, ...) b
#define TAVROPOS_VOID_PROBE_void ~, 1
#define TAVROPOS_IS_VOID(x) TAVROPOS_IS_VOID_(TAVROPOS_JOIN(TAVROPOS_VOID_PROBE_, x))
#define TAVROPOS_IS_VOID_(...) TAVROPOS_SECOND_(__VA_ARGS__, 0, )
// A twin's parameters: the printer, then the flat export's own.
#define TAVROPOS_TWIN_PARAMETERS(parameters) \
  TAVROPOS_JOIN(TAVROPOS_TWIN_PARAMETERS_, TAVROPOS_IS_VOID(TAVROPOS_FIRST parameters)) parameters
#define TAVROPOS_TWIN_PARAMETERS_1(...) (TavroPos_Printer * printer)
#define TAVROPOS_TWIN_PARAMETERS_0(...) (TavroPos_Printer * printer, __VA_ARGS__)
// A twin's text argument: `bytes` goes out as given, `utf8` is converted first (and refused when malformed).
#define TAVROPOS_TWIN_TEXT_bytes(Result, name, argument)
#define TAVROPOS_TWIN_TEXT_utf8(Result, name, argument) TAVROPOS_TWIN_TEXT_UTF8_(Result, name, argument)
#define TAVROPOS_TWIN_TEXT_UTF8_(Result, name, argument)                                                      \
  static_assert(tavropos::impl::kTextLimit<&tavropos::impl::name> > 0, #name " has no text limit");           \
  const tavropos::Utf8Text converted(argument, #argument, tavropos::impl::kTextLimit<&tavropos::impl::name>); \
  if (!converted) return call.result(Result{});                                                               \
  argument = converted.text();

namespace tavropos {
namespace {

constexpr bool sameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// Reading the reason is no call of its own: it neither starts the reason afresh nor writes a trace line.
constexpr bool readsReason(const char* name) { return sameName(name, "TavroPos_LastError"); }

// A handle function's call: its output buffers (char*) are shown by address, never read as text.
class FunctionCall {
 public:
  explicit FunctionCall(trace::Call& call) : call_(call) {}
  template <typename T>
  void arg(const char* name, T value) {
    call_.arg(name, value);
  }
  void arg(const char* name, char* buffer) { call_.arg(name, static_cast<const void*>(buffer)); }

 private:
  trace::Call& call_;
};

}  // namespace
}  // namespace tavropos

// The list and the header agree entry by entry (also on Windows, where the definition alone would not catch a
// differing calling convention).
#define TAVROPOS_EXPORT(Result, name, parameters, arguments)                          \
  static_assert(std::is_same_v<decltype(&::name), Result(TAVROPOS_CALL*) parameters>, \
                #name " in TavroPos.exports.inc differs from its declaration in TavroPos.h");
#define TAVROPOS_PRINTER_EXPORT(Result, name, Text, parameters, arguments)                                      \
  TAVROPOS_EXPORT(Result, name, parameters, arguments)                                                          \
  static_assert(                                                                                                \
      std::is_same_v<decltype(&::TavroPos##name), Result(TAVROPOS_CALL*) TAVROPOS_TWIN_PARAMETERS(parameters)>, \
      "TavroPos" #name " differs from the twin of " #name " in TavroPos.exports.inc");
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments) TAVROPOS_EXPORT(Result, name, parameters, arguments)
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION

#define TAVROPOS_EXPORT(Result, name, parameters, arguments) +1
static_assert(0
#include "TavroPos.exports.inc"
                  == 28,
              "the library has 28 flat exports");
#undef TAVROPOS_EXPORT

extern "C" {

#define TAVROPOS_EXPORT(Result, name, parameters, arguments)  \
  TAVROPOS_API Result TAVROPOS_CALL name parameters {         \
    tavropos::trace::Call call(#name);                        \
    TAVROPOS_TRACE_ARGS arguments tavropos::reasons::clear(); \
    return call.result(tavropos::impl::name arguments);       \
  }
#define TAVROPOS_PRINTER_EXPORT(Result, name, Text, parameters, arguments)                       \
  TAVROPOS_EXPORT(Result, name, parameters, arguments)                                           \
  TAVROPOS_API Result TAVROPOS_CALL TavroPos##name TAVROPOS_TWIN_PARAMETERS(parameters) {        \
    tavropos::trace::Call call("TavroPos" #name);                                                \
    call.arg("printer", static_cast<const void*>(printer));                                      \
    TAVROPOS_TRACE_ARGS arguments tavropos::reasons::clear();                                    \
    const tavropos::PrinterUse use(printer);                                                     \
    if (!use) return call.result(Result{});                                                      \
    TAVROPOS_JOIN(TAVROPOS_TWIN_TEXT_, Text)                                                     \
    (Result, name, TAVROPOS_FIRST arguments) return call.result(tavropos::impl::name arguments); \
  }
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments)  \
  TAVROPOS_API Result TAVROPOS_CALL name parameters {           \
    if constexpr (tavropos::readsReason(#name)) {               \
      return tavropos::impl::name arguments;                    \
    } else {                                                    \
      tavropos::trace::Call traced(#name);                      \
      tavropos::FunctionCall call(traced);                      \
      TAVROPOS_TRACE_ARGS arguments tavropos::reasons::clear(); \
      return traced.result(tavropos::impl::name arguments);     \
    }                                                           \
  }
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION

}  // extern "C"
