# SPDX-License-Identifier: MIT
# TavroPos.pc, written as it is installed, for the prefix it is installed under (the configured one, the
# --prefix of cmake --install, or a package's /usr): plain absolute paths, -I/usr/include and not a path that
# climbs out of the pkgconfig folder. Libs.private names what a static libTavroPos.a needs from the C++
# run-time, so that `pkg-config --static` links a C program against it; the CMake package says the same.
include_guard()

set(_tavropos_private)
foreach(_lib IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
  # What the C compiler driver links by itself stays out.
  if(NOT _lib MATCHES "^(c|gcc|gcc_s|gcc_eh)$")
    list(APPEND _tavropos_private "-l${_lib}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _tavropos_private)
list(JOIN _tavropos_private " " TAVROPOS_PC_LIBS_PRIVATE)

# The same for CMake consumers of libTavroPos.a that link with another language's driver (a C program).
get_target_property(_tavropos_type TavroPos TYPE)
if(_tavropos_type STREQUAL "STATIC_LIBRARY" AND _tavropos_private)
  string(REPLACE "-l" "" _tavropos_runtime "${_tavropos_private}")
  target_link_libraries(TavroPos INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:${_tavropos_runtime}>")
endif()

# libdir and includedir under ${prefix} unless configured as absolute paths.
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(TAVROPOS_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(TAVROPOS_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()

# Everything but the prefix now; the prefix when installing.
set(TAVROPOS_PC_PREFIX "@TAVROPOS_PC_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/lib/TavroPos.pc.in ${CMAKE_CURRENT_BINARY_DIR}/TavroPos.pc.install @ONLY)

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_tavropos_pc_dest "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(_tavropos_pc_dest "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
set(_tavropos_pc_template "${CMAKE_CURRENT_BINARY_DIR}/TavroPos.pc.install")
set(_tavropos_pc_out "${CMAKE_CURRENT_BINARY_DIR}/pc/TavroPos.pc")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/TavroPosPcInstall.cmake CONTENT [==[
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE TAVROPOS_PC_PREFIX)
if(TAVROPOS_PC_PREFIX MATCHES "^(.+)/$")
  set(TAVROPOS_PC_PREFIX "${CMAKE_MATCH_1}")
endif()
configure_file("@_tavropos_pc_template@" "@_tavropos_pc_out@" @ONLY)
file(INSTALL "@_tavropos_pc_out@" DESTINATION "@_tavropos_pc_dest@")
]==] @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/TavroPosPcInstall.cmake COMPONENT libtavropos-dev)
