# SPDX-License-Identifier: MIT
# Debian packages, made by CPack from an install with the prefix /usr (scripts/package):
#   libtavropos1     the shared library
#   libtavropos-dev  the headers, the CMake package, the pkg-config file and, when built, libTavroPos.a
#   tavropos-tools   the virtual printer tavropos-sim and the test panel TavroPosExemplo, each with its menu
#                    entry and icon
# The run-time dependencies of each package come from dpkg-shlibdeps; the panel loads the library by name
# at run time, so tavropos-tools names libtavropos1 itself.
include_guard()
include(GNUInstallDirs)

set(TAVROPOS_PACKAGE_STATIC_ARCHIVE "" CACHE FILEPATH
    "libTavroPos.a of a -DBUILD_SHARED_LIBS=OFF build, shipped in libtavropos-dev")
set(TAVROPOS_PACKAGE_MAINTAINER "The TavroPos authors <maintainers@tavropos.invalid>" CACHE STRING
    "Maintainer field of the packages")

if(TAVROPOS_PACKAGE_STATIC_ARCHIVE)
  if(NOT EXISTS "${TAVROPOS_PACKAGE_STATIC_ARCHIVE}")
    message(FATAL_ERROR "TAVROPOS_PACKAGE_STATIC_ARCHIVE: no file ${TAVROPOS_PACKAGE_STATIC_ARCHIVE}")
  endif()
  install(FILES "${TAVROPOS_PACKAGE_STATIC_ARCHIVE}" DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libtavropos-dev)
endif()

set(_tavropos_components libtavropos1 libtavropos-dev)
set(_tavropos_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The programs, their menu entries and icons. From the menu, the virtual printer starts through a launcher
# that keeps its receipts in the user's data folder and its serial link in the user's run-time folder.
if(TARGET tavropos-sim OR TARGET TavroPosExemplo)
  list(APPEND _tavropos_components tavropos-tools)
  set(TAVROPOS_SIM_MENU ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tavropos/tavropos-sim-menu)
  if(TARGET tavropos-sim)
    configure_file(${_tavropos_packaging}/tavropos-sim-menu.in ${PROJECT_BINARY_DIR}/packaging/tavropos-sim-menu @ONLY)
    install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/tavropos-sim-menu DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tavropos
            COMPONENT tavropos-tools)
    configure_file(${_tavropos_packaging}/tavropos-sim.desktop.in ${PROJECT_BINARY_DIR}/packaging/tavropos-sim.desktop
                   @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/tavropos-sim.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tavropos-tools)
    install(FILES ${_tavropos_packaging}/icons/tavropos-sim.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT tavropos-tools)
  endif()
  if(TARGET TavroPosExemplo)
    install(TARGETS TavroPosExemplo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tavropos-tools)
    # In /usr/bin the panel finds the library by the system's own search; no search path of its own.
    # Elsewhere it keeps its build's $ORIGIN, as it was linked (nothing to rewrite when installing).
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      set_target_properties(TavroPosExemplo PROPERTIES INSTALL_RPATH "")
    else()
      set_target_properties(TavroPosExemplo PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
    endif()
    install(FILES ${_tavropos_packaging}/tavropos-exemplo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
            COMPONENT tavropos-tools)
    install(FILES ${_tavropos_packaging}/icons/tavropos-exemplo.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT tavropos-tools)
  endif()
endif()

# Each package carries the license as its copyright file.
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  foreach(_component IN LISTS _tavropos_components)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_component}
            RENAME copyright COMPONENT ${_component})
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavropos)
set(CPACK_PACKAGE_VENDOR "The TavroPos authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with DESTDIR under the real prefix, so the pkg-config file names /usr and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${_tavropos_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVROPOS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(_tavropos_exact "libtavropos1 (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")

set(CPACK_DEBIAN_LIBTAVROPOS1_PACKAGE_NAME libtavropos1)
set(CPACK_DEBIAN_LIBTAVROPOS1_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBTAVROPOS1_DESCRIPTION "driver library for ESC/POS-style receipt printers
 TavroPos drives thermal receipt printers over a serial port, a USB printer-class
 device or TCP port 9100 through 28 flat C functions (print text, barcodes, QR,
 PDF417 and DataMatrix symbols, cut, drawer, status).
 .
 This package holds the shared library.")

set(CPACK_DEBIAN_LIBTAVROPOS-DEV_PACKAGE_NAME libtavropos-dev)
set(CPACK_DEBIAN_LIBTAVROPOS-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBTAVROPOS-DEV_PACKAGE_DEPENDS "${_tavropos_exact}")
set(CPACK_COMPONENT_LIBTAVROPOS-DEV_DESCRIPTION "driver library for ESC/POS-style receipt printers - development files
 TavroPos drives thermal receipt printers through 28 flat C functions.
 .
 This package holds the header, the CMake package (find_package(TavroPos)),
 the pkg-config file and the static library.")

set(CPACK_DEBIAN_TAVROPOS-TOOLS_PACKAGE_NAME tavropos-tools)
set(CPACK_DEBIAN_TAVROPOS-TOOLS_PACKAGE_SECTION utils)
# The panel loads the library by name; the virtual printer draws with DejaVu Sans Mono.
set(CPACK_DEBIAN_TAVROPOS-TOOLS_PACKAGE_DEPENDS "${_tavropos_exact}, fonts-dejavu-core")
set(CPACK_COMPONENT_TAVROPOS-TOOLS_DESCRIPTION "virtual receipt printer and test panel for TavroPos
 tavropos-sim is a virtual ESC/POS receipt printer: it listens on TCP port
 9100 and on a pseudo-terminal and writes every receipt as a PNG picture.
 TavroPosExemplo is a test panel that calls each function of the TavroPos
 library from one window.")

include(CPack)
