# SPDX-License-Identifier: MIT
# TavroPos.pc in two forms from one template (lib/TavroPos.pc.in):
# - installed, for the prefix it is installed under (the configured one, the --prefix of cmake --install, or a
#   package's /usr): plain absolute paths, -I/usr/include and not a path that climbs out of the pkgconfig folder;
# - uninstalled, lib/pc/TavroPos.pc in the build folder, naming the build tree itself (the library where the build
#   puts it, the source headers and the generated version header), with the library's folder as the program's
#   run-time search path, so that PKG_CONFIG_PATH=build/dev/lib/pc builds a program that runs as it is.
# Libs.private names what a static libTavroPos.a needs from the C++ run-time, so that `pkg-config --static` links a
# C program against it; the CMake package says the same (TAVROPOS_CXX_RUNTIME).
include_guard()

set(_tavropos_private)
set(TAVROPOS_CXX_RUNTIME)
foreach(_lib IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
  # What the C compiler driver links by itself stays out.
  if(NOT _lib MATCHES "^(c|gcc|gcc_s|gcc_eh)$")
    list(APPEND TAVROPOS_CXX_RUNTIME "${_lib}")
  endif()
endforeach()
list(REMOVE_DUPLICATES TAVROPOS_CXX_RUNTIME)
list(TRANSFORM TAVROPOS_CXX_RUNTIME PREPEND "-l" OUTPUT_VARIABLE _tavropos_private)
list(JOIN _tavropos_private " " TAVROPOS_PC_LIBS_PRIVATE)

# The same for CMake consumers of libTavroPos.a that link with another language's driver (a C program).
get_target_property(_tavropos_type TavroPos TYPE)
if(_tavropos_type STREQUAL "STATIC_LIBRARY" AND TAVROPOS_CXX_RUNTIME)
  target_link_libraries(TavroPos INTERFACE "$<$<NOT:$<LINK_LANGUAGE:CXX>>:${TAVROPOS_CXX_RUNTIME}>")
endif()

# The build tree's file: written now, with the library's folder as the build system knows it.
set(TAVROPOS_PC_PREFIX "${PROJECT_BINARY_DIR}")
set(TAVROPOS_PC_LIBDIR "$<TARGET_LINKER_FILE_DIR:TavroPos>")
set(TAVROPOS_PC_INCLUDEDIR "${CMAKE_CURRENT_SOURCE_DIR}/include")
set(TAVROPOS_PC_CFLAGS_EXTRA " -I${TAVROPOS_GENERATED_INCLUDE}")
set(TAVROPOS_PC_LIBS_EXTRA " -Wl,-rpath,\${libdir}")
configure_file(${PROJECT_SOURCE_DIR}/lib/TavroPos.pc.in ${CMAKE_CURRENT_BINARY_DIR}/TavroPos.pc.build @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pc/TavroPos.pc INPUT ${CMAKE_CURRENT_BINARY_DIR}/TavroPos.pc.build)

# The installed file: libdir and includedir under ${prefix} unless configured as absolute paths; everything but
# the prefix now, the prefix when installing.
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(TAVROPOS_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(TAVROPOS_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
set(TAVROPOS_PC_PREFIX "@TAVROPOS_PC_PREFIX@")
set(TAVROPOS_PC_CFLAGS_EXTRA "")
set(TAVROPOS_PC_LIBS_EXTRA "")
configure_file(${PROJECT_SOURCE_DIR}/lib/TavroPos.pc.in ${CMAKE_CURRENT_BINARY_DIR}/TavroPos.pc.install @ONLY)

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_tavropos_pc_dest "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(_tavropos_pc_dest "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
set(_tavropos_pc_template "${CMAKE_CURRENT_BINARY_DIR}/TavroPos.pc.install")
# Made for each install, beside the build tree's file and never in its place; in a folder of its own per
# destination, so installs of one build tree to several places at once (the tests do) never share the file.
set(_tavropos_pc_dir "${CMAKE_CURRENT_BINARY_DIR}/pc-install")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/TavroPosPcInstall.cmake CONTENT [==[
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE TAVROPOS_PC_PREFIX)
if(TAVROPOS_PC_PREFIX MATCHES "^(.+)/$")
  set(TAVROPOS_PC_PREFIX "${CMAKE_MATCH_1}")
endif()
string(SHA1 _tavropos_pc_key "$ENV{DESTDIR}|${TAVROPOS_PC_PREFIX}")
set(_tavropos_pc_out "@_tavropos_pc_dir@/${_tavropos_pc_key}/TavroPos.pc")
configure_file("@_tavropos_pc_template@" "${_tavropos_pc_out}" @ONLY)
file(INSTALL "${_tavropos_pc_out}" DESTINATION "@_tavropos_pc_dest@")
]==] @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/TavroPosPcInstall.cmake COMPONENT libtavropos-dev)
