# SPDX-License-Identifier: MIT
# Cross build for 32-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-i686).
# Makes TavroPos.dll; its tests run the Windows programs under wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAVROPOS_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
