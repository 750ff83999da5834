# SPDX-License-Identifier: Apache-2.0
# Cross build for aarch64 (64-bit ARM) Linux with Debian's cross toolchain (g++-aarch64-linux-gnu), the tests
# run under qemu-user. The libraries the build links and the programs run on come from Debian's arm64 packages
# unpacked into VELMOZEL_ARM64_SYSROOT (scripts/install-arm64-deps.sh lays it; `make build-arm64` does both):
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#     -DVELMOZEL_ARM64_SYSROOT=$PWD/build-arm64-sysroot
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(VELMOZEL_DEBIAN_ARCHITECTURE arm64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT VELMOZEL_ARM64_SYSROOT)
  set(VELMOZEL_ARM64_SYSROOT "$ENV{VELMOZEL_ARM64_SYSROOT}")
endif()
if(NOT VELMOZEL_ARM64_SYSROOT OR NOT EXISTS "${VELMOZEL_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "VELMOZEL_ARM64_SYSROOT (${VELMOZEL_ARM64_SYSROOT}) holds no arm64 packages: lay it with "
                      "scripts/install-arm64-deps.sh DIR")
endif()
# (try_compile projects see the same folder)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMOZEL_ARM64_SYSROOT)
set(sysroot "${VELMOZEL_ARM64_SYSROOT}")

# Packages, libraries and headers from the folder only; programs (the build's own tools) from this machine.
set(CMAKE_FIND_ROOT_PATH "${sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian keeps the headers that differ between architectures under include/aarch64-linux-gnu, which this
# compiler searches only in its own tree.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${sysroot}/usr/include/aarch64-linux-gnu")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${sysroot}/usr/include/aarch64-linux-gnu")
set(ENV{PKG_CONFIG_LIBDIR} "${sysroot}/usr/lib/aarch64-linux-gnu/pkgconfig:${sysroot}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sysroot}")
# The folder's shared libraries need theirs at link time too (libcpp-httplib needs OpenSSL, Brotli, zlib).
string(CONCAT rpath_link "-Wl,-rpath-link,${sysroot}/usr/lib/aarch64-linux-gnu"
              ":${sysroot}/lib/aarch64-linux-gnu")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${rpath_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${rpath_link}")

# The tests, and every program the build runs, run under qemu-user on the folder's C library and loader.
find_program(VELMOZEL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VELMOZEL_QEMU_AARCH64};-L;${sysroot}")

# The Python modules are built for the folder's Python (its headers and module suffix); the interpreter that
# FindPython asks is this machine's Debian Python of the same version.
file(GLOB python_includes "${sysroot}/usr/include/python3.*")
if(python_includes)
  list(GET python_includes 0 python_include)
  get_filename_component(python_version "${python_include}" NAME)
  string(REPLACE "python3." "" python_minor "${python_version}")
  set(Python_INCLUDE_DIR "${python_include}" CACHE PATH "")
  # (a variable of the directory, which pybind11 keeps: it resets the cache entry of the same name)
  set(PYTHON_MODULE_EXTENSION ".cpython-3${python_minor}-aarch64-linux-gnu.so")
  set(VELMOZEL_TARGET_PYTHON "${sysroot}/usr/bin/${python_version}" CACHE FILEPATH
      "The Python of the target system, which the tests of the Python module run under the emulator")
endif()
