// SPDX-License-Identifier: MIT
// The implementations behind the exports, one per entry of TavroPos.exports.inc and with its very signature. Each
// family's unit defines its own; exports.cpp wraps every one in its exported, traced C function.
#pragma once

#include <cstdint>

namespace tavropos::impl {

#define TAVROPOS_EXPORT(Result, name, parameters, arguments) Result name parameters;
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT

}  // namespace tavropos::impl
