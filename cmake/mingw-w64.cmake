# SPDX-License-Identifier: MIT
# The part of the mingw-w64 cross builds that both Windows targets share; the toolchain file of each target
# (mingw-w64-i686.cmake, mingw-w64-x86_64.cmake) sets CMAKE_SYSTEM_PROCESSOR and TAVROPOS_MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TAVROPOS_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAVROPOS_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${TAVROPOS_MINGW_TRIPLET}-windres)

# Headers and libraries come from the mingw-w64 tree only; programs (wine, objdump, the host compiler) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVROPOS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
