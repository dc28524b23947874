# SPDX-License-Identifier: MIT
# Makes the private wine prefix of the Windows tests (once; later runs reuse it) and starts its wineserver.
# cmake -DWINE=... -DWINESERVER=... -DPREFIX=... -DWINEARCH=win32|win64 -P wine_prefix.cmake, with WINEPREFIX=PREFIX,
# WINEARCH, WINEDEBUG and WINEDLLOVERRIDES="mscoree,mshtml=" in the environment (without the last, wineboot waits
# for installers). WINE is the loader of the tests' architecture: wine for win32, wine64 for win64.
set(arch_line "#arch=${WINEARCH}")
if(EXISTS "${PREFIX}/system.reg")
  file(STRINGS "${PREFIX}/system.reg" found REGEX "^#arch=" LIMIT_COUNT 1)
  if(NOT found STREQUAL arch_line)
    # A prefix of the other architecture (made before the tests chose one): wine would refuse it.
    message(STATUS "Replacing the wine prefix ${PREFIX} (${found}, wanted ${arch_line})")
    execute_process(COMMAND ${WINESERVER} -k)
    file(REMOVE_RECURSE "${PREFIX}")
  endif()
endif()
if(NOT EXISTS "${PREFIX}/system.reg" OR NOT EXISTS "${PREFIX}/dosdevices/z:")
  execute_process(COMMAND ${WINE} wineboot -i RESULT_VARIABLE result)
  execute_process(COMMAND ${WINESERVER} -w)
  if(NOT result EQUAL 0 OR NOT EXISTS "${PREFIX}/system.reg")
    message(FATAL_ERROR "wineboot could not make the wine prefix ${PREFIX} (${result})")
  endif()
endif()
# One server for all the tests, started here with its output in a log of its own: a server started by a test
# would hold that test's output open after it ended. It stops by itself 30 s after the last program. A server left
# by an earlier run goes first: wine makes its programs' sockets in the server, so a server started in another
# network namespace (an earlier run under unshare -n) would put them where this run's harness cannot be reached.
execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${WINESERVER} -w)
execute_process(COMMAND ${WINESERVER} -p30 OUTPUT_FILE ${PREFIX}/wineserver.log ERROR_FILE ${PREFIX}/wineserver.log)
