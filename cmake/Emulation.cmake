# SPDX-License-Identifier: Apache-2.0
# Programs of a cross build run under the emulator of the toolchain file (CMAKE_CROSSCOMPILING_EMULATOR, say
# qemu-aarch64). CTest runs a test's own program under it; a program that a test script starts, or that
# another program starts, runs through a launcher: a shell script of the program's name that runs it under
# the emulator. In a native build every command below is the program itself.
#
# The emulator runs a program's own code only: an exec from inside it goes to this machine's kernel, which runs
# scripts but no program of the other architecture. So each program that starts a sibling from its own
# directory (as velmozel starts velmozel-vek) lies, for the emulator, in a folder of its own beside links to
# its siblings' launchers.

set(VELMOZEL_LAUNCHER_DIR ${PROJECT_BINARY_DIR}/launchers)

# velmozel_launchers(<target>...): a launcher in VELMOZEL_LAUNCHER_DIR for each program, the programs
# siblings of one another.
function(velmozel_launchers)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" emulator)
  foreach(target ${ARGN})
    set(home ${VELMOZEL_LAUNCHER_DIR}/programs/${target})
    file(MAKE_DIRECTORY ${home})
    file(CONFIGURE OUTPUT ${VELMOZEL_LAUNCHER_DIR}/${target}
      CONTENT "#!/bin/sh\nexec \"${emulator}\" \"${home}/${target}\" \"$@\"\n" @ONLY)
    file(CHMOD ${VELMOZEL_LAUNCHER_DIR}/${target} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    foreach(sibling ${ARGN})
      if(NOT sibling STREQUAL target)
        file(CREATE_LINK ../../${sibling} ${home}/${sibling} SYMBOLIC)
      endif()
    endforeach()
    # (a copy, not a link: the emulator names a linked program by the file linked to)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${home}/${target} VERBATIM)
  endforeach()
endfunction()

# velmozel_program_command(<var> <target>): in <var>, the command that runs the program from a script.
function(velmozel_program_command var target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} ${VELMOZEL_LAUNCHER_DIR}/${target} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()

# velmozel_python_command(<var>): in <var>, the Python that the tests of the module run: Debian's, or in a cross
# build the target system's (VELMOZEL_TARGET_PYTHON, from the toolchain file) through a launcher. The
# launcher names itself as the interpreter (sys.executable), so a test that starts Python starts the launcher.
function(velmozel_python_command var)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} ${Python_EXECUTABLE} PARENT_SCOPE)
    return()
  endif()
  if(NOT VELMOZEL_TARGET_PYTHON)
    set(${var} "" PARENT_SCOPE)
    return()
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" emulator)
  get_filename_component(home ${VELMOZEL_TARGET_PYTHON} DIRECTORY)
  get_filename_component(home ${home} DIRECTORY)
  set(launcher ${VELMOZEL_LAUNCHER_DIR}/python3)
  file(CONFIGURE OUTPUT ${launcher} CONTENT
    "#!/bin/sh\nPYTHONHOME=${home} exec \"${emulator}\" -0 \"$0\" \"${VELMOZEL_TARGET_PYTHON}\" \"$@\"\n" @ONLY)
  file(CHMOD ${launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
  set(${var} ${launcher} PARENT_SCOPE)
endfunction()
