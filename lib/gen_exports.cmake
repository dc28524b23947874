# SPDX-License-Identifier: MIT
# Writes the linker's export lists from the one list of exports, lib/include/TavroPos.exports.inc:
# the version script for Linux (exports.map) and the module-definition file for Windows (TavroPos.def).
# Every flat export (28 of them, checked), the twin TavroPos<name> of each printer export, and every function of
# the handle interface.
# cmake -DLIST=.../TavroPos.exports.inc -DMAP=.../exports.map -DDEF=.../TavroPos.def -P gen_exports.cmake
file(READ ${LIST} text)
string(REGEX MATCHALL "\nTAVROPOS_(PRINTER_EXPORT|EXPORT|FUNCTION)\\([^,]+, *[A-Za-z0-9_]+" entries "${text}")
set(flat "")
set(twins "")
set(functions "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*, *([A-Za-z0-9_]+)$" "\\1" name "${entry}")
  if(entry MATCHES "^\nTAVROPOS_PRINTER_EXPORT")
    list(APPEND flat ${name})
    list(APPEND twins TavroPos${name})
  elseif(entry MATCHES "^\nTAVROPOS_EXPORT")
    list(APPEND flat ${name})
  else()
    list(APPEND functions ${name})
  endif()
endforeach()
list(LENGTH flat count)
if(NOT count EQUAL 28)
  message(FATAL_ERROR "${LIST} lists ${count} flat exports, not 28")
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
