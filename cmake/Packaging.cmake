# SPDX-License-Identifier: MIT
# Debian packages, made by CPack from an install with the prefix /usr (scripts/package):
#   libtavropos1     the shared library
#   libtavropos-dev  the headers, the CMake package, the pkg-config file and, when built, libTavroPos.a
#   tavropos-tools   the virtual printer tavropos-sim and the test panel TavroPosExemplo, each with its menu
#                    entry, icon and manual page (and the command-line program tavropos when it is built)
# Each package has its own synopsis, the license as its copyright file, the Debian changelog
# (packaging/debian/changelog) and the upstream one (CHANGELOG.md); the manual pages come from docs/.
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
if(TARGET tavropos-sim OR TARGET TavroPosExemplo OR TARGET tavropos)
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
  # tavropos serve's systemd unit, installed and not enabled (no maintainer script starts it).
  if(TARGET tavropos AND TAVROPOS_BUILD_SERVE)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_get_variable(_tavropos_unit_dir systemd systemdsystemunitdir)
    endif()
    if(NOT _tavropos_unit_dir)
      set(_tavropos_unit_dir /lib/systemd/system)
    endif()
    install(FILES ${_tavropos_packaging}/systemd/tavropos-serve.service DESTINATION ${_tavropos_unit_dir}
            COMPONENT tavropos-tools)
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
foreach(_component IN LISTS _tavropos_components)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_component}
          RENAME copyright COMPONENT ${_component})
endforeach()

# The changelogs and manual pages, compressed as Debian wants them (gzip -9n: the same bytes on every build).
# Only for the Linux packages: the Windows builds install the library and its headers alone.
if(NOT WIN32)
  find_program(TAVROPOS_GZIP gzip REQUIRED)
  set(_tavropos_gz_dir ${PROJECT_BINARY_DIR}/packaging/gz)
  set(_tavropos_gz_files)
  # tavropos_gzip(SOURCE NAME COMPONENT DESTINATION): SOURCE compressed as NAME.gz, installed in DESTINATION.
  function(tavropos_gzip source name component destination)
    set(_out ${_tavropos_gz_dir}/${component}/${name}.gz)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_tavropos_gz_dir}/${component}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${_tavropos_gz_dir}/${component}/${name}
      COMMAND ${TAVROPOS_GZIP} -9nf ${_tavropos_gz_dir}/${component}/${name}
      DEPENDS ${source}
      VERBATIM)
    set(_tavropos_gz_files ${_tavropos_gz_files} ${_out} PARENT_SCOPE)
    install(FILES ${_out} DESTINATION ${destination} COMPONENT ${component})
  endfunction()

  foreach(_component IN LISTS _tavropos_components)
    tavropos_gzip(${_tavropos_packaging}/debian/changelog changelog.Debian ${_component}
                  ${CMAKE_INSTALL_DATADIR}/doc/${_component})
    tavropos_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog ${_component} ${CMAKE_INSTALL_DATADIR}/doc/${_component})
  endforeach()
  # lintian's overrides, each with its reason (packaging/debian/lintian-overrides.in).
  foreach(_component IN LISTS _tavropos_components)
    set(PACKAGE ${_component})
    configure_file(${_tavropos_packaging}/debian/lintian-overrides.in
                   ${PROJECT_BINARY_DIR}/packaging/lintian/${_component} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/lintian/${_component}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${_component})
  endforeach()
  unset(PACKAGE)
  # The library's manual page (scripts/gen-api-docs makes it from docs/api.md), and the reference it is made from.
  tavropos_gzip(${PROJECT_SOURCE_DIR}/docs/tavropos.3 tavropos.3 libtavropos-dev ${CMAKE_INSTALL_MANDIR}/man3)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/api.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtavropos-dev
          COMPONENT libtavropos-dev)
  # A page for each function, made from TavroPos.h's comments whenever the header changes (compressed, the twins
  # as links to their flat exports' pages).
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_tavropos_man3 ${PROJECT_BINARY_DIR}/packaging/man3)
  add_custom_command(OUTPUT ${_tavropos_man3}.stamp
    COMMAND ${Python3_EXECUTABLE} ${_tavropos_packaging}/man3/make-pages ${PROJECT_SOURCE_DIR}/lib/include/TavroPos.h
            ${PROJECT_VERSION} ${_tavropos_man3}
    COMMAND ${CMAKE_COMMAND} -E touch ${_tavropos_man3}.stamp
    DEPENDS ${PROJECT_SOURCE_DIR}/lib/include/TavroPos.h ${_tavropos_packaging}/man3/make-pages
    COMMENT "Writing the manual pages of TavroPos.h's functions"
    VERBATIM)
  list(APPEND _tavropos_gz_files ${_tavropos_man3}.stamp)
  install(DIRECTORY ${_tavropos_man3}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT libtavropos-dev)
  # The programs' pages.
  if(TARGET tavropos-sim)
    tavropos_gzip(${PROJECT_SOURCE_DIR}/docs/tavropos-sim.1 tavropos-sim.1 tavropos-tools ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  if(TARGET TavroPosExemplo)
    tavropos_gzip(${PROJECT_SOURCE_DIR}/docs/TavroPosExemplo.1 TavroPosExemplo.1 tavropos-tools
                  ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  if(TARGET tavropos)
    tavropos_gzip(${PROJECT_SOURCE_DIR}/docs/tavropos.1 tavropos.1 tavropos-tools ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  # Made with the library, so that installing after building the library alone (scripts/package's static build)
  # finds them.
  add_custom_target(TavroPosPackageDocs ALL DEPENDS ${_tavropos_gz_files})
  add_dependencies(TavroPos TavroPosPackageDocs)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavropos)
set(CPACK_PACKAGE_VENDOR "The TavroPos authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# No summary shared by the packages: CPack would put it before each package's description as its synopsis, so
# all three would read the same. Each package's synopsis is the first line of its own description below.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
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
# A program of the tools that links the library (the command-line program) needs it found by dpkg-shlibdeps, which
# does not look into the other packages being made: it is in the build's own folder. Its dependency is the exact
# one named below anyway.
get_target_property(_tavropos_library_dir TavroPos LIBRARY_OUTPUT_DIRECTORY)
if(NOT _tavropos_library_dir)
  get_target_property(_tavropos_library_dir TavroPos BINARY_DIR)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_tavropos_library_dir})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(_tavropos_exact "libtavropos1 (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")

# The descriptions: the synopsis, then paragraphs separated by an empty line (CPack indents them and writes the
# empty line as " ."). Lines of at most 79 characters.
set(CPACK_DEBIAN_LIBTAVROPOS1_PACKAGE_NAME libtavropos1)
set(CPACK_DEBIAN_LIBTAVROPOS1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBTAVROPOS1_DESCRIPTION "driver library for ESC/POS-style receipt printers
TavroPos drives thermal receipt printers over a serial port, a USB
printer-class device or TCP port 9100 through plain C functions: text in
several styles, barcodes, QR, PDF417 and DataMatrix symbols, stored logos,
the paper cutter, the cash drawer and the printer's status.

This package holds the shared library.")
# ldconfig runs through dpkg's trigger, not from maintainer scripts. CPack writes a postinst and a postrm calling
# ldconfig for a library in /usr/lib unless the control files it is given include scripts of those names; the
# two named here do not exist, and CPack leaves out a listed file that is not there (with a warning, which
# scripts/package filters), so the package has neither; tests/lib/install/packages.sh checks that it has none.
set(CPACK_DEBIAN_LIBTAVROPOS1_PACKAGE_CONTROL_EXTRA
    "${_tavropos_packaging}/debian/triggers;${PROJECT_BINARY_DIR}/packaging/none/postinst;${PROJECT_BINARY_DIR}/packaging/none/postrm")

set(CPACK_DEBIAN_LIBTAVROPOS-DEV_PACKAGE_NAME libtavropos-dev)
set(CPACK_DEBIAN_LIBTAVROPOS-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBTAVROPOS-DEV_PACKAGE_DEPENDS "${_tavropos_exact}")
set(CPACK_DEBIAN_LIBTAVROPOS-DEV_DESCRIPTION "development files for the TavroPos receipt printer library
TavroPos drives ESC/POS-style thermal receipt printers over a serial port, a
USB printer-class device or TCP port 9100 through plain C functions.

This package holds what building a program against it needs: the header
TavroPos.h with the list of exports, the CMake package (find_package), the
pkg-config file, the static library libTavroPos.a, the reference api.md, the
manual page tavropos(3) and a manual page for each function.")

set(CPACK_DEBIAN_TAVROPOS-TOOLS_PACKAGE_NAME tavropos-tools)
set(CPACK_DEBIAN_TAVROPOS-TOOLS_PACKAGE_SECTION utils)
# The panel loads the library by name; the virtual printer draws with DejaVu Sans Mono.
set(CPACK_DEBIAN_TAVROPOS-TOOLS_PACKAGE_DEPENDS "${_tavropos_exact}, fonts-dejavu-core")
set(CPACK_DEBIAN_TAVROPOS-TOOLS_DESCRIPTION "virtual receipt printer and test panel for TavroPos
tavropos-sim is a virtual ESC/POS receipt printer: it listens on TCP port
9100 and on a pseudo-terminal and writes every receipt as a PNG picture and
a text transcript.

TavroPosExemplo is a test panel that calls each function of the TavroPos
library from one window, against a real printer or the virtual one.")
if(TARGET tavropos)
  string(APPEND CPACK_DEBIAN_TAVROPOS-TOOLS_DESCRIPTION "

tavropos is the library's command-line program.")
endif()

include(CPack)
