// SPDX-License-Identifier: MIT
// The export layer: every entry of TavroPos.exports.inc becomes its extern "C" function here, and only here. Each
// one records the call for the trace (its arguments by name, then its result) and runs the implementation of the
// same name in tavropos::impl. Defining the function from the list also checks the list against TavroPos.h: an
// entry whose types differ from the header's declaration does not compile.
#include "exports.h"

#include <type_traits>

#include "TavroPos.h"
#include "trace.h"

// call.arg("name", name); for each argument name.
#define TAVROPOS_ARG_COUNT(...) TAVROPOS_ARG_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 6, 5, 4, 3, 2, 1, 0)
#define TAVROPOS_ARG_COUNT_(a1, a2, a3, a4, a5, a6, n, ...) n
#define TAVROPOS_JOIN(a, b) TAVROPOS_JOIN_(a, b)
#define TAVROPOS_JOIN_(a, b) a##b
#define TAVROPOS_TRACE_ARGS(...) TAVROPOS_JOIN(TAVROPOS_TRACE_ARGS_, TAVROPOS_ARG_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define TAVROPOS_TRACE_ARGS_0()
#define TAVROPOS_TRACE_ARGS_1(a) call.arg(#a, a);
#define TAVROPOS_TRACE_ARGS_2(a, b) TAVROPOS_TRACE_ARGS_1(a) TAVROPOS_TRACE_ARGS_1(b)
#define TAVROPOS_TRACE_ARGS_3(a, b, c) TAVROPOS_TRACE_ARGS_2(a, b) TAVROPOS_TRACE_ARGS_1(c)
#define TAVROPOS_TRACE_ARGS_4(a, b, c, d) TAVROPOS_TRACE_ARGS_3(a, b, c) TAVROPOS_TRACE_ARGS_1(d)
#define TAVROPOS_TRACE_ARGS_5(a, b, c, d, e) TAVROPOS_TRACE_ARGS_4(a, b, c, d) TAVROPOS_TRACE_ARGS_1(e)
#define TAVROPOS_TRACE_ARGS_6(a, b, c, d, e, f) TAVROPOS_TRACE_ARGS_5(a, b, c, d, e) TAVROPOS_TRACE_ARGS_1(f)

// The list and the header agree entry by entry (also on Windows, where the definition alone would not catch a
// differing calling convention).
#define TAVROPOS_EXPORT(Result, name, parameters, arguments)                          \
  static_assert(std::is_same_v<decltype(&::name), Result(TAVROPOS_CALL*) parameters>, \
                #name " in TavroPos.exports.inc differs from its declaration in TavroPos.h");
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT

#define TAVROPOS_EXPORT(Result, name, parameters, arguments) +1
static_assert(0
#include "TavroPos.exports.inc"
                  == 28,
              "the library has 28 exports");
#undef TAVROPOS_EXPORT

extern "C" {

#define TAVROPOS_EXPORT(Result, name, parameters, arguments)                          \
  TAVROPOS_API Result TAVROPOS_CALL name parameters {                                 \
    tavropos::trace::Call call(#name);                                                \
    TAVROPOS_TRACE_ARGS arguments return call.result(tavropos::impl::name arguments); \
  }
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT

}  // extern "C"
