# Cross build for 64-bit ARM Linux (a Raspberry Pi 4 or 5 on 64-bit Raspberry Pi OS or Debian 12)
# with Debian's cross compiler, against a Debian 12 arm64 sysroot that scripts/arm64-sysroot.sh
# makes (here, the first time, if it is missing or out of date). The build's programs, the tests'
# included, run on this machine under qemu-user with the sysroot as the root of their files.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's multiarch folders: the sysroot's libraries are in usr/lib/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The sysroot: VERMICOR_ARM64_SYSROOT, by default sysroot/ in the build folder. The compiler
# checks CMake makes are projects of their own, read this file again and get the same folder.
if(NOT VERMICOR_ARM64_SYSROOT)
  set(VERMICOR_ARM64_SYSROOT ${CMAKE_BINARY_DIR}/sysroot CACHE PATH "The Debian 12 arm64 sysroot")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VERMICOR_ARM64_SYSROOT)
if(NOT CMAKE_PROJECT_NAME STREQUAL "CMAKE_TRY_COMPILE")
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/arm64-sysroot.sh
                          ${VERMICOR_ARM64_SYSROOT}
                  RESULT_VARIABLE sysroot_status)
  if(NOT sysroot_status EQUAL 0)
    message(FATAL_ERROR "no arm64 sysroot at ${VERMICOR_ARM64_SYSROOT}")
  endif()
endif()
set(CMAKE_SYSROOT ${VERMICOR_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the sysroot's .pc files only, and prefixes the paths they give with it.
set(ENV{PKG_CONFIG_LIBDIR}
    ${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})

# No run path in the build's programs: every library they need is the sysroot's own, which
# qemu-user finds (below). CMake would add one when a space in the sysroot's path hides the
# compiler's library folders from it (it splits the compiler's link line at spaces), and
# installing blanks the run path but leaves its length, the folder's, in the program.
set(CMAKE_SKIP_BUILD_RPATH ON)

# qemu-user's -L: the programs' loader and every absolute path they open (libraries, Mesa's
# drivers and its EGL vendor file) are looked up in the sysroot first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${CMAKE_SYSROOT})
