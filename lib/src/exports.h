/* SPDX-License-Identifier: MIT */
// The implementations behind the exports, one per entry of TavroPos.exports.inc and with its very signature. Each
// family's unit defines its own; exports.cpp wraps every one in its exported, traced C function (and a printer
// export also in its twin, which runs the same implementation on a handle's connection).
#pragma once

#include <cstdint>

#include "TavroPos.h"

namespace tavropos::impl {

#define TAVROPOS_EXPORT(Result, name, parameters, arguments) Result name parameters;
#define TAVROPOS_PRINTER_EXPORT(Result, name, text, parameters, arguments) Result name parameters;
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments) Result name parameters;
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION

}  // namespace tavropos::impl
