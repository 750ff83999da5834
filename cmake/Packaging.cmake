# SPDX-License-Identifier: Apache-2.0
# Debian packages, one per install component (cpack -G DEB in a tree configured with the prefix /usr; `make
# package` does both):
#   libvelmozel1      component libraries  both shared libraries
#   libvelmozel-dev   component dev        headers, the CMake package, pkg-config files, the .so links
#   velmozel-tools    component tools      velmozel and velmozel-vek
#   python3-velmozel  component python     the velmozel package under /usr/lib/python3/dist-packages
# Each carries the licence as /usr/share/doc/<package>/copyright (Debian's machine-readable format) and the
# changelog as /usr/share/doc/<package>/changelog.gz.

set(VELMOZEL_PACKAGE_CONTACT "VelmoZel maintainers <maintainers@velmozel.example>" CACHE STRING
  "The maintainer the Debian packages name")

set(VELMOZEL_PACKAGE_COMPONENTS libraries dev)
if(VELMOZEL_BUILD_TOOLS)
  list(APPEND VELMOZEL_PACKAGE_COMPONENTS tools)
endif()
if(TARGET velmozel_python)
  list(APPEND VELMOZEL_PACKAGE_COMPONENTS python)
endif()

set(VELMOZEL_PACKAGE_libraries libvelmozel1)
set(VELMOZEL_PACKAGE_dev libvelmozel-dev)
set(VELMOZEL_PACKAGE_tools velmozel-tools)
set(VELMOZEL_PACKAGE_python python3-velmozel)

# One changelog for every package of the source package "velmozel", dated by SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP VELMOZEL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
find_program(VELMOZEL_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${VELMOZEL_GZIP} -9nkf ${PROJECT_BINARY_DIR}/debian/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_target(velmozel_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
# The python component's target builds all the component installs: pyproject.toml's backend installs the
# component from a tree built for that target alone.
if(TARGET velmozel_python)
  add_dependencies(velmozel_python velmozel_debian_changelog)
endif()

foreach(component ${VELMOZEL_PACKAGE_COMPONENTS})
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VELMOZEL_PACKAGE_${component}})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${doc} COMPONENT ${component} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

set(CPACK_PACKAGE_NAME velmozel)
set(CPACK_PACKAGE_VENDOR "The VelmoZel authors")
set(CPACK_PACKAGE_CONTACT "${VELMOZEL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ISP parameter-configuration engine")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${VELMOZEL_PACKAGE_COMPONENTS})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE velmozel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build packages for the target's Debian architecture (VELMOZEL_DEBIAN_ARCHITECTURE, from the toolchain
# file). dpkg-shlibdeps as CPack runs it knows only this machine's libraries, so the dependencies on shared
# libraries come from scripts/build-packages.sh instead, one list per component: VELMOZEL_PACKAGE_SHLIBS_<name>.
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELMOZEL_DEBIAN_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
# `component` followed by its shared-library dependencies in a cross build (nothing natively).
function(velmozel_with_shlibs out component)
  set(depends ${ARGN})
  if(CMAKE_CROSSCOMPILING AND VELMOZEL_PACKAGE_SHLIBS_${component})
    list(APPEND depends "${VELMOZEL_PACKAGE_SHLIBS_${component}}")
  endif()
  list(JOIN depends ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# A description's first line is the package's synopsis; CPack indents the rest as Debian's control file wants.
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME libvelmozel1)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
velmozel_with_shlibs(CPACK_DEBIAN_LIBRARIES_PACKAGE_DEPENDS libraries)
# A shlibs file for the libraries (the only package with any), and the ldconfig trigger Debian wants.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_LIBRARIES_DESCRIPTION
  "ISP parameter-configuration engine (shared libraries)
A camera stack calls the engine once per frame with its 3A results and
manual controls; the engine interpolates its tuning tables at the frame's
gain, colour temperature and exposure and computes the configuration record
of every ISP kernel.

This package holds libVelmoZel (the single-pipe engine) and libVelmoZelVek
(the same engine with the multi-pipe facade, RGB-IR, video HDR and the
low-light step).")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvelmozel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libvelmozel1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "ISP parameter-configuration engine (development files)
The headers of libVelmoZel and libVelmoZelVek, their CMake package
(find_package(VelmoZel)) and pkg-config files (VelmoZel, VelmoZelVek).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME velmozel-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
velmozel_with_shlibs(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS tools)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "ISP parameter-configuration engine (command-line tools)
velmozel (on libVelmoZel) and velmozel-vek (on libVelmoZelVek) build,
show, check and evaluate tunings, run scenes through the engine, write
HTML reports, replay debug dumps and serve the live explorer.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-velmozel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
velmozel_with_shlibs(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS python "${VELMOZEL_PYTHON_DEPENDS}")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
  "ISP parameter-configuration engine (Python 3 module)
The velmozel module runs the engine of either library in-process on NumPy
arrays: build, check and evaluate tunings exactly as the kernels evaluate
them, and run frames and scenes. It is typed (stubs and py.typed).")

include(CPack)
