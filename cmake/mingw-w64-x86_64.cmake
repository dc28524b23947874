# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64).
# Makes the 64-bit TavroPos.dll; its tests run the Windows programs under 64-bit wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVROPOS_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
