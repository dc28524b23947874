# SPDX-License-Identifier: MIT
# Writes the linker's export lists from the one list of exports, lib/include/TavroPos.exports.inc, as the C
# preprocessor reads it (export_names.c run through cc -E -P): the version script for Linux (exports.map) and the
# module-definition file for Windows (TavroPos.def). Every flat export (28 of them, checked), the twin
# TavroPos<name> of each printer export, and every function of the handle interface.
# cmake -DNAMES=.../export_names.i -DMAP=.../exports.map -DDEF=.../TavroPos.def -P gen_exports.cmake
file(STRINGS ${NAMES} words REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
set(kind "")
set(flat "")
set(twins "")
set(functions "")
foreach(word IN LISTS words)
  if(word STREQUAL "TAVROPOS_NAMES_FLAT")
    set(kind flat)
  elseif(word STREQUAL "TAVROPOS_NAMES_TWINS")
    set(kind twins)
  elseif(word STREQUAL "TAVROPOS_NAMES_FUNCTIONS")
    set(kind functions)
  elseif(word STREQUAL "TAVROPOS_NAMES_END")
    set(kind "")
  elseif(kind STREQUAL "")
    message(FATAL_ERROR "${NAMES}: ${word} stands outside the labelled lists")
  else()
    list(APPEND ${kind} ${word})
  endif()
endforeach()
list(LENGTH flat count)
if(NOT count EQUAL 28)
  message(FATAL_ERROR "TavroPos.exports.inc lists ${count} flat exports, not 28")
endif()
set(names ${flat} ${twins} ${functions})

set(map "/* Written by the build from TavroPos.exports.inc: only these names leave the library. */\n{\n  global:\n")
string(CONCAT def "; Written by the build from TavroPos.exports.inc. The functions are cdecl (caller pops); ld matches each name\n"
                    "; to its C symbol, which on i686 carries one more leading underscore in the object file (on x86-64 none).\n"
                    "LIBRARY TavroPos.dll\nEXPORTS\n")
foreach(name IN LISTS names)
  string(APPEND map "    ${name};\n")
  string(APPEND def "  ${name}\n")
endforeach()
string(APPEND map "  local: *;\n};\n")

file(WRITE ${MAP} "${map}")
file(WRITE ${DEF} "${def}")
