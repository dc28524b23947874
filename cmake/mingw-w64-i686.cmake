# Cross build for 32-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-i686).
# Makes TavroPos.dll; its tests run the Windows programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TAVROPOS_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVROPOS_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAVROPOS_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${TAVROPOS_MINGW_TRIPLET}-windres)

# Headers and libraries come from the mingw-w64 tree only; programs (wine, objdump, the host compiler) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVROPOS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
