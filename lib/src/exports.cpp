// SPDX-License-Identifier: MIT
// The export layer: every entry of TavroPos.exports.inc becomes its extern "C" function here, and only here. Each
// one records the call for the trace (its arguments by name, then its result), starts the thread's reason afresh
// and runs its implementation in tavropos::impl (exports.h), handing it the connection it talks to: a flat printer
// export the flat connection, its twin the printer handle's. A twin converts its UTF-8 text argument into the
// printer's tables first and runs the very same implementation, so it sends exactly the flat export's bytes; a
// handle function runs on the handle's connection likewise. Defining the functions from the list also checks the
// list against TavroPos.h: an entry whose types differ from the header's declaration does not compile.
#include "exports.h"

#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "TavroPos.h"
#include "connection.h"
#include "printers.h"
#include "reasons.h"
#include "trace.h"
#include "utf8text.h"

// An entry's argument values after a leading comma, none for ().
#define TAVROPOS_VALUES(...) __VA_OPT__(, ) __VA_ARGS__

// Whether a parameter list is (void), and a twin's parameters: the printer, then the flat export's own.
#define TAVROPOS_JOIN(a, b) TAVROPOS_JOIN_(a, b)
#define TAVROPOS_JOIN_(a, b) a##b
#define TAVROPOS_FIRST(...) TAVROPOS_FIRST_(__VA_ARGS__, )
#define TAVROPOS_FIRST_(a, ...) a
#define TAVROPOS_SECOND_(a, b, ...) b
#define TAVROPOS_VOID_PROBE_void ~, 1
#define TAVROPOS_IS_VOID(x) TAVROPOS_IS_VOID_(TAVROPOS_JOIN(TAVROPOS_VOID_PROBE_, x))
#define TAVROPOS_IS_VOID_(...) TAVROPOS_SECOND_(__VA_ARGS__, 0, )
#define TAVROPOS_TWIN_PARAMETERS(parameters) \
  TAVROPOS_JOIN(TAVROPOS_TWIN_PARAMETERS_, TAVROPOS_IS_VOID(TAVROPOS_FIRST parameters)) parameters
#define TAVROPOS_TWIN_PARAMETERS_1(...) (TavroPos_Printer * printer)
#define TAVROPOS_TWIN_PARAMETERS_0(...) (TavroPos_Printer * printer, __VA_ARGS__)
// The list's text column: a twin that converts UTF-8 text, or one whose arguments go out as given.
#define TAVROPOS_TAKES_UTF8_utf8 true
#define TAVROPOS_TAKES_UTF8_bytes false

namespace tavropos {
namespace {

// The argument names of an entry as the list writes them, "(a, b, c)", apart.
constexpr bool isNamePart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
constexpr size_t nameCount(std::string_view list) {
  size_t n = 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (isNamePart(list[i]) && (i == 0 || !isNamePart(list[i - 1]))) ++n;
  return n;
}
template <size_t N>
constexpr std::array<std::string_view, N> namesOf(std::string_view list) {
  std::array<std::string_view, N> names{};
  size_t n = 0;
  for (size_t i = 0; i < list.size() && n < N;) {
    if (!isNamePart(list[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < list.size() && isNamePart(list[i])) ++i;
    names[n++] = list.substr(start, i - start);
  }
  return names;
}
// The position of the argument `name` among `names`; N when none has it.
template <size_t N>
constexpr size_t positionOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return i;
  return N;
}

// A handle function's call: its output buffers (char*) are shown by address, never read as text.
class FunctionCall {
 public:
  explicit FunctionCall(trace::Call& call) : call_(call) {}
  template <typename T>
  void arg(std::string_view name, T value) {
    call_.arg(name, value);
  }
  void arg(std::string_view name, char* buffer) { call_.arg(name, static_cast<const void*>(buffer)); }

 private:
  trace::Call& call_;
};

// Each value to the trace under its name.
template <typename Call, size_t N, typename... Value>
void traceArguments(Call& call, const std::array<std::string_view, N>& names, const Value&... values) {
  static_assert(N == sizeof...(Value), "an entry names each of its arguments once");
  if (!trace::on()) return;
  [&]<size_t... I>(std::index_sequence<I...>) { (call.arg(names[I], values), ...); }
  (std::index_sequence_for<Value...>{});
}

// A flat export without a twin, and a handle function without a connection.
template <auto Implementation, size_t N, typename... Value>
auto runOwn(const char* exportName, const std::array<std::string_view, N>& names, Value... values) {
  trace::Call call(exportName);
  traceArguments(call, names, values...);
  reasons::clear();
  return call.result(Implementation(values...));
}

// A flat printer export: its implementation on the flat connection.
template <auto Implementation, size_t N, typename... Value>
auto runFlat(const char* exportName, const std::array<std::string_view, N>& names, Value... values) {
  trace::Call call(exportName);
  traceArguments(call, names, values...);
  reasons::clear();
  return call.result(Implementation(flatConnection(), values...));
}

// The position of a twin's UTF-8 argument among its argument names; N when it takes none.
template <auto Implementation, size_t N>
constexpr size_t textPosition(const std::array<std::string_view, N>& names) {
  constexpr const char* argument = impl::kTextArgument<Implementation>.argument;
  if constexpr (argument == nullptr) {
    return N;
  } else {
    return positionOf(names, argument);
  }
}

// A twin: the same implementation on the handle's connection, its UTF-8 text argument (the one at Text, when it
// has one) converted.
template <auto Implementation, size_t Text, size_t N, typename... Value>
auto runTwin(const char* exportName, const std::array<std::string_view, N>& names, TavroPos_Printer* printer,
             Value... values) {
  using Result = decltype(Implementation(std::declval<Connection&>(), values...));
  constexpr impl::TextArgument text = impl::kTextArgument<Implementation>;
  trace::Call call(exportName);
  call.arg("printer", static_cast<const void*>(printer));
  traceArguments(call, names, values...);
  reasons::clear();
  const PrinterUse use(printer);
  if (!use) return call.result(Result{});
  if constexpr (text.argument == nullptr) {
    return call.result(Implementation(use.connection(), values...));
  } else {
    static_assert(Text < N, "the twin's UTF-8 argument is one of its export's arguments");
    std::tuple<Value...> arguments(values...);
    const Utf8Text converted(std::get<Text>(arguments), text.argument, text.limit);
    if (!converted) return call.result(Result{});
    std::get<Text>(arguments) = converted.text();
    return call.result(
        std::apply([&use](auto... given) { return Implementation(use.connection(), given...); }, arguments));
  }
}

// A handle function: its implementation on the handle's connection, or on the handle itself (kOnHandle).
template <auto Export, auto Implementation, size_t N, typename... Value>
auto runFunction(const char* exportName, const std::array<std::string_view, N>& names, Value... values) {
  if constexpr (kReadsReason<Export>) {
    return Implementation(values...);
  } else if constexpr (std::is_invocable_v<decltype(Implementation), Value...>) {
    trace::Call traced(exportName);
    FunctionCall call(traced);
    traceArguments(call, names, values...);
    reasons::clear();
    return traced.result(Implementation(values...));
  } else {
    return [&]<typename... Rest>(TavroPos_Printer* printer, Rest... rest) {
      using Result = decltype(Implementation(std::declval<Connection&>(), rest...));
      trace::Call traced(exportName);
      FunctionCall call(traced);
      traceArguments(call, names, printer, rest...);
      reasons::clear();
      const PrinterUse use(printer);
      if (!use) return traced.result(Result{});
      return traced.result(Implementation(use.connection(), rest...));
    }(values...);
  }
}

constexpr bool sameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace
}  // namespace tavropos

namespace tavropos {
// A twin's type: the printer, then the flat export's parameters.
template <typename Function>
struct TwinOf;
template <typename Result, typename... Parameter>
struct TwinOf<Result(Parameter...)> {
  using type = Result(TAVROPOS_CALL*)(TavroPos_Printer*, Parameter...);
};
}  // namespace tavropos

// The list and the header agree entry by entry (also on Windows, where the definition alone would not catch a
// differing calling convention), each implementation bears its export's name without the underscore, and a twin
// names its UTF-8 argument exactly when the list says it takes one.
#define TAVROPOS_DECLARED(Result, name, parameters)                                   \
  static_assert(std::is_same_v<decltype(&::name), Result(TAVROPOS_CALL*) parameters>, \
                #name " in TavroPos.exports.inc differs from its declaration in TavroPos.h");
#define TAVROPOS_IMPL_STRING(x) TAVROPOS_IMPL_STRING_(x)
#define TAVROPOS_IMPL_STRING_(x) #x
#define TAVROPOS_EXPORT(Result, name, parameters, arguments)                              \
  TAVROPOS_DECLARED(Result, name, parameters)                                             \
  static_assert(tavropos::sameName(&#name[1], TAVROPOS_IMPL_STRING(TAVROPOS_IMPL(name))), \
                #name "'s implementation is named as the export without its underscore");
#define TAVROPOS_PRINTER_EXPORT(Result, name, Text, parameters, arguments)                                   \
  TAVROPOS_EXPORT(Result, name, parameters, arguments)                                                       \
  static_assert(std::is_same_v<decltype(&::TavroPos##name), tavropos::TwinOf<Result parameters>::type>,      \
                "TavroPos" #name " differs from the twin of " #name " in TavroPos.exports.inc");             \
  static_assert((tavropos::impl::kTextArgument<&tavropos::impl::TAVROPOS_IMPL(name)>.argument != nullptr) == \
                    TAVROPOS_TAKES_UTF8_##Text,                                                              \
                #name ": its twin names its UTF-8 argument in kTextArgument (exports.h) when it takes UTF-8 text");
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments) TAVROPOS_DECLARED(Result, name, parameters)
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

// An entry's argument names, apart.
#define TAVROPOS_NAMES(arguments) tavropos::namesOf<tavropos::nameCount(#arguments)>(#arguments)

extern "C" {

#define TAVROPOS_EXPORT(Result, name, parameters, arguments)         \
  TAVROPOS_API Result TAVROPOS_CALL name parameters {                \
    return tavropos::runOwn<&tavropos::impl::TAVROPOS_IMPL(name)>(   \
        #name, TAVROPOS_NAMES(arguments) TAVROPOS_VALUES arguments); \
  }
#define TAVROPOS_PRINTER_EXPORT(Result, name, Text, parameters, arguments)                                             \
  TAVROPOS_API Result TAVROPOS_CALL name parameters {                                                                  \
    return tavropos::runFlat<&tavropos::impl::TAVROPOS_IMPL(name)>(                                                    \
        #name, TAVROPOS_NAMES(arguments) TAVROPOS_VALUES arguments);                                                   \
  }                                                                                                                    \
  TAVROPOS_API Result TAVROPOS_CALL TavroPos##name TAVROPOS_TWIN_PARAMETERS(parameters) {                              \
    return tavropos::runTwin<&tavropos::impl::TAVROPOS_IMPL(name),                                                     \
                             tavropos::textPosition<&tavropos::impl::TAVROPOS_IMPL(name)>(TAVROPOS_NAMES(arguments))>( \
        "TavroPos" #name, TAVROPOS_NAMES(arguments), printer TAVROPOS_VALUES arguments);                               \
  }
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments)                                                         \
  TAVROPOS_API Result TAVROPOS_CALL name parameters {                                                                  \
    return tavropos::runFunction<&::name, &tavropos::impl::name>(#name,                                                \
                                                                 TAVROPOS_NAMES(arguments) TAVROPOS_VALUES arguments); \
  }
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION

}  // extern "C"
