/* SPDX-License-Identifier: MIT */
// The implementations behind the exports, one per entry of TavroPos.exports.inc. Each family's unit defines its own;
// exports.cpp wraps every one in its exported, traced C function (and a printer export also in its twin, which runs
// the same implementation on a handle's connection). Each implementation that talks to a printer takes the
// connection it talks to first:
//   a printer export        Result Name(Connection&, the export's parameters): the flat export passes the flat
//                           connection, its twin the handle's;
//   a handle function       Result TavroPos_Name(Connection&, the parameters after the printer): the handle's
//                           connection, found by the export layer, or, for one listed in kOnHandle, the very
//                           parameters of the export;
//   a flat export without a twin, and a handle function without a printer: the export's own parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TavroPos.h"

namespace tavropos {

struct Connection;

// A handle function that acts on the handle itself, not on its connection: closing it.
template <auto Export>
inline constexpr bool kOnHandle = false;
template <>
inline constexpr bool kOnHandle<&::TavroPos_Close> = true;

// Reading the reason is no call of its own: it neither starts the reason afresh nor writes a trace line.
template <auto Export>
inline constexpr bool kReadsReason = false;
template <>
inline constexpr bool kReadsReason<&::TavroPos_LastError> = true;

// An implementation's function type: a printer export's with the connection before its parameters, a handle
// function's with the connection in place of the printer (unless it acts on the handle).
template <typename Function>
struct OnConnection;
template <typename Result, typename... Parameter>
struct OnConnection<Result(Parameter...)> {
  using type = Result(Connection&, Parameter...);
};
template <typename Function, bool OnHandle>
struct HandleImplementation {
  using type = Function;
};
template <typename Result, typename... Parameter>
struct HandleImplementation<Result(TavroPos_Printer*, Parameter...), false> {
  using type = Result(Connection&, Parameter...);
};

}  // namespace tavropos

// The implementation's name of a flat export: its name without the leading underscore, which C++ reserves for
// itself. exports.cpp checks each against the export's name.
#define TAVROPOS_IMPL(name) TAVROPOS_IMPL_JOIN_(TAVROPOS_IMPL_NAME, name)
#define TAVROPOS_IMPL_JOIN_(a, b) a##b
#define TAVROPOS_IMPL_NAME_AbrePortaSerial AbrePortaSerial
#define TAVROPOS_IMPL_NAME_FechaPortaSerial FechaPortaSerial
#define TAVROPOS_IMPL_NAME_AbreSocket AbreSocket
#define TAVROPOS_IMPL_NAME_FechaSocket FechaSocket
#define TAVROPOS_IMPL_NAME_concat concat
#define TAVROPOS_IMPL_NAME_strlen1 strlen1
#define TAVROPOS_IMPL_NAME_separa separa
#define TAVROPOS_IMPL_NAME_ComandoTx ComandoTx
#define TAVROPOS_IMPL_NAME_ImprimeTexto ImprimeTexto
#define TAVROPOS_IMPL_NAME_ImprimeTextoLF ImprimeTextoLF
#define TAVROPOS_IMPL_NAME_ImprimeTextoInvertido ImprimeTextoInvertido
#define TAVROPOS_IMPL_NAME_ImprimeTexto180 ImprimeTexto180
#define TAVROPOS_IMPL_NAME_ImprimeTxFormatado ImprimeTxFormatado
#define TAVROPOS_IMPL_NAME_Le_Status Le_Status
#define TAVROPOS_IMPL_NAME_Le_Status_Gaveta Le_Status_Gaveta
#define TAVROPOS_IMPL_NAME_AcionaGuilhotina AcionaGuilhotina
#define TAVROPOS_IMPL_NAME_Abre_Gaveta Abre_Gaveta
#define TAVROPOS_IMPL_NAME_ImprimeAutoTeste ImprimeAutoTeste
#define TAVROPOS_IMPL_NAME_ImprimeLogoNV ImprimeLogoNV
#define TAVROPOS_IMPL_NAME_Le_VersaoDLL Le_VersaoDLL
#define TAVROPOS_IMPL_NAME_ImprimeCodigoBarras ImprimeCodigoBarras
#define TAVROPOS_IMPL_NAME_ImprimeCodigoBarras_C ImprimeCodigoBarras_C
#define TAVROPOS_IMPL_NAME_ImprimeCode128C ImprimeCode128C
#define TAVROPOS_IMPL_NAME_ImprimeCode128_C ImprimeCode128_C
#define TAVROPOS_IMPL_NAME_ImprimeQRCODE_M1 ImprimeQRCODE_M1
#define TAVROPOS_IMPL_NAME_ImprimeQRCODE_M2 ImprimeQRCODE_M2
#define TAVROPOS_IMPL_NAME_ImprimePDF417_M2 ImprimePDF417_M2
#define TAVROPOS_IMPL_NAME_ImprimeDataMatrix_M2 ImprimeDataMatrix_M2

namespace tavropos::impl {

#define TAVROPOS_EXPORT(Result, name, parameters, arguments) Result TAVROPOS_IMPL(name) parameters;
#define TAVROPOS_PRINTER_EXPORT(Result, name, text, parameters, arguments) \
  OnConnection<Result parameters>::type TAVROPOS_IMPL(name);
#define TAVROPOS_FUNCTION(Result, name, parameters, arguments) \
  HandleImplementation<Result parameters, kOnHandle<&::name>>::type name;
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION

// The UTF-8 argument of each text export's twin, by its name in the export list, and the longest text, in the
// printer's bytes, the export takes: the twin refuses a longer conversion in the words of the export's own refusal.
struct TextArgument {
  const char* argument;  // NULL: the twin takes no UTF-8 text
  size_t limit;
};
template <auto Implementation>
inline constexpr TextArgument kTextArgument{nullptr, 0};
template <>
inline constexpr TextArgument kTextArgument<&ImprimeTexto>{"texto", TAVROPOS_IMPRIMETEXTO_MAX};
template <>
inline constexpr TextArgument kTextArgument<&ImprimeTextoLF>{"texto", TAVROPOS_IMPRIMETEXTOLF_MAX};
template <>
inline constexpr TextArgument kTextArgument<&ImprimeTextoInvertido>{"texto", TAVROPOS_IMPRIMETEXTOINVERTIDO_MAX};
template <>
inline constexpr TextArgument kTextArgument<&ImprimeTexto180>{"texto", TAVROPOS_IMPRIMETEXTO180_MAX};
template <>
inline constexpr TextArgument kTextArgument<&ImprimeTxFormatado>{"texto", TAVROPOS_IMPRIMETXFORMATADO_MAX};

}  // namespace tavropos::impl
