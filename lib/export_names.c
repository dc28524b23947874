/* SPDX-License-Identifier: MIT */
/* The names the library exports, for the build's export lists: run through the C preprocessor alone
 * (cc -E -P), it gives each kind of name after its label, in the export list's order. gen_exports.cmake writes
 * the version script and the .def file from that output. */
TAVROPOS_NAMES_FLAT
#define TAVROPOS_EXPORT(result, name, parameters, arguments) name
#define TAVROPOS_PRINTER_EXPORT(result, name, text, parameters, arguments) name
#define TAVROPOS_FUNCTION(result, name, parameters, arguments)
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION
TAVROPOS_NAMES_TWINS
#define TAVROPOS_EXPORT(result, name, parameters, arguments)
#define TAVROPOS_PRINTER_EXPORT(result, name, text, parameters, arguments) TavroPos##name
#define TAVROPOS_FUNCTION(result, name, parameters, arguments)
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION
TAVROPOS_NAMES_FUNCTIONS
#define TAVROPOS_EXPORT(result, name, parameters, arguments)
#define TAVROPOS_PRINTER_EXPORT(result, name, text, parameters, arguments)
#define TAVROPOS_FUNCTION(result, name, parameters, arguments) name
#include "TavroPos.exports.inc"
#undef TAVROPOS_EXPORT
#undef TAVROPOS_PRINTER_EXPORT
#undef TAVROPOS_FUNCTION
TAVROPOS_NAMES_END
