/* SPDX-License-Identifier: MIT */
// The implementations behind the exports, one per entry of TavroPos.exports.inc and with its very signature. Each
// family's unit defines its own; exports.cpp wraps every one in its exported, traced C function (and a printer
// export also in its twin, which runs the same implementation on a handle's connection).
#pragma once

#include <cstddef>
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

// The longest text, in the printer's bytes, each text export takes: its UTF-8 twin refuses a longer conversion
// in the words of the export's own refusal.
template <auto Export>
inline constexpr size_t kTextLimit = 0;
template <>
inline constexpr size_t kTextLimit<&_ImprimeTexto> = TAVROPOS_IMPRIMETEXTO_MAX;
template <>
inline constexpr size_t kTextLimit<&_ImprimeTextoLF> = TAVROPOS_IMPRIMETEXTOLF_MAX;
template <>
inline constexpr size_t kTextLimit<&_ImprimeTextoInvertido> = TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX;
template <>
inline constexpr size_t kTextLimit<&_ImprimeTexto180> = TAVROPOS_IMPRIMETEXTO180_MAX;
template <>
inline constexpr size_t kTextLimit<&_ImprimeTxFormatado> = TAVROPOS_IMPRIMETXFORMATADO_MAX;

}  // namespace tavropos::impl
