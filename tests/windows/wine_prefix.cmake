# Makes the private wine prefix of the Windows tests (once; later runs reuse it) and starts its wineserver.
# cmake -DWINEBOOT=... -DWINESERVER=... -DPREFIX=... -P wine_prefix.cmake, with WINEPREFIX=PREFIX, WINEDEBUG and
# WINEDLLOVERRIDES="mscoree,mshtml=" in the environment (without the last, wineboot waits for installers).
if(NOT EXISTS "${PREFIX}/system.reg" OR NOT EXISTS "${PREFIX}/dosdevices/z:")
  execute_process(COMMAND ${WINEBOOT} -i RESULT_VARIABLE result)
  execute_process(COMMAND ${WINESERVER} -w)
  if(NOT result EQUAL 0 OR NOT EXISTS "${PREFIX}/system.reg")
    message(FATAL_ERROR "wineboot could not make the wine prefix ${PREFIX} (${result})")
  endif()
endif()
# One server for all the tests, started here with its output in a log of its own: a server started by a test
# would hold that test's output open after it ended. It stops by itself 30 s after the last program.
execute_process(COMMAND ${WINESERVER} -p30 OUTPUT_FILE ${PREFIX}/wineserver.log ERROR_FILE ${PREFIX}/wineserver.log)
