# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# 32-bit ARM Linux, hard-float EABI, glibc: the device.
# Debian's cross toolchain (g++-12-arm-linux-gnueabihf) defaults to ARMv7-A,
# Thumb-2, VFPv3-D16 and the hard-float calling convention.
#
# What the device's files are built against is the device's own userland,
# not the build machine's: the C library's and the C++ library's headers
# and link files come from a Debian 12 armhf root (LIGHTSENSOR_DEVICE_ROOT,
# made by scripts/setup-debian.sh with libc6-dev and libstdc++-12-dev), and
# the compiler is GCC 12 on every build host, the compiler of that release.
# A build on Debian 13 would otherwise take glibc 2.41's headers and a C++
# runtime built against them, which needs the C23 strtoul at GLIBC_2.38, a
# symbol a Debian 12 device lacks (the library's own module keeps away from
# the C23 names by its feature macros, cmake/LightsensorFlags.cmake). Only the
# compiler itself, its built-in headers and its start files come from the
# build machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(LIGHTSENSOR_TARGET_TRIPLE arm-linux-gnueabihf)
set(LIGHTSENSOR_TARGET_ROOT /usr/${LIGHTSENSOR_TARGET_TRIPLE})
set(LIGHTSENSOR_DEVICE_GCC_VERSION 12)

if(DEFINED ENV{LIGHTSENSOR_DEVICE_ROOT})
  set(device_root_default $ENV{LIGHTSENSOR_DEVICE_ROOT})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(device_root_default $ENV{XDG_CACHE_HOME}/liblightsensor/device-root/bookworm-armhf)
else()
  set(device_root_default $ENV{HOME}/.cache/liblightsensor/device-root/bookworm-armhf)
endif()
set(LIGHTSENSOR_DEVICE_ROOT ${device_root_default} CACHE PATH
  "Debian 12 armhf root the device's files are built against (scripts/setup-debian.sh makes it)")
# CMake's compiler checks read this file again in projects of their own,
# which see the environment but not this cache: a root given with -D is
# handed on to them, or they would link against another root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LIGHTSENSOR_DEVICE_ROOT)
# scripts/debian-armhf-root.sh writes the root's package list last, once the
# root is whole.
set(cxx_include ${LIGHTSENSOR_DEVICE_ROOT}/usr/include/c++/${LIGHTSENSOR_DEVICE_GCC_VERSION})
if(NOT EXISTS ${LIGHTSENSOR_DEVICE_ROOT}.packages OR
   NOT EXISTS ${LIGHTSENSOR_DEVICE_ROOT}/usr/include/stdio.h OR NOT EXISTS ${cxx_include}/cstdio)
  message(FATAL_ERROR "No Debian 12 armhf root with libc6-dev and libstdc++-12-dev at "
    "${LIGHTSENSOR_DEVICE_ROOT}: run scripts/setup-debian.sh all (or set LIGHTSENSOR_DEVICE_ROOT)")
endif()
set(CMAKE_SYSROOT ${LIGHTSENSOR_DEVICE_ROOT})

set(CMAKE_C_COMPILER ${LIGHTSENSOR_TARGET_TRIPLE}-gcc-${LIGHTSENSOR_DEVICE_GCC_VERSION})
set(CMAKE_CXX_COMPILER ${LIGHTSENSOR_TARGET_TRIPLE}-g++-${LIGHTSENSOR_DEVICE_GCC_VERSION})

# Debian's cross compiler searches its own copy of the build machine's armhf
# C and C++ libraries (/usr/arm-linux-gnueabihf) before any sysroot, so its
# standard search is replaced by an explicit one: the root's C++ headers,
# the compiler's built-in headers, then the root's C library. -B and -L put
# the root's start files and libraries ahead of the build machine's copy
# the same way.
execute_process(
  COMMAND ${CMAKE_C_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(root_include
  ${LIGHTSENSOR_DEVICE_ROOT}/usr/include/${LIGHTSENSOR_TARGET_TRIPLE}
  ${LIGHTSENSOR_DEVICE_ROOT}/usr/include)
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${gcc_include} ${root_include})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${cxx_include}
  ${LIGHTSENSOR_DEVICE_ROOT}/usr/include/${LIGHTSENSOR_TARGET_TRIPLE}/c++/${LIGHTSENSOR_DEVICE_GCC_VERSION}
  ${cxx_include}/backward
  ${gcc_include} ${root_include})

set(device_flags "-march=armv7-a+fp -mfloat-abi=hard -nostdinc")
set(CMAKE_C_FLAGS_INIT "${device_flags}")
set(CMAKE_CXX_FLAGS_INIT "${device_flags}")
set(root_libdir ${LIGHTSENSOR_DEVICE_ROOT}/usr/lib/${LIGHTSENSOR_TARGET_TRIPLE})
set(root_gcc_libdir
  ${LIGHTSENSOR_DEVICE_ROOT}/usr/lib/gcc/${LIGHTSENSOR_TARGET_TRIPLE}/${LIGHTSENSOR_DEVICE_GCC_VERSION})
# The device's pages are 4 KiB. Newer binutils (Debian 13's 2.44) align
# 32-bit ARM segments to 64 KiB by default, which pads the library's file
# to 64 KiB; the alignment is pinned so the layout is the same from any host.
set(device_link_flags "-B${root_libdir}/ -L${root_gcc_libdir} -L${root_libdir}")
string(APPEND device_link_flags " -Wl,-z,max-page-size=4096 -Wl,-z,common-page-size=4096")
foreach(kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "${device_link_flags}")
endforeach()

set(CMAKE_FIND_ROOT_PATH ${LIGHTSENSOR_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Run target binaries (tests, test discovery) under user-mode emulation,
# where it is installed: only the tests need it (the project says so when
# they are on and it is missing).
# The emulated programs load the device root's C and C++ runtimes, the
# ones they were linked against. The cross toolchain's own directory is no
# whole userland: its loader looks up libc.so.6 through the build machine's
# ld.so.cache and /lib/arm-linux-gnueabihf, which the emulator serves from
# the build machine wherever the root lacks a path, so a build machine with
# libc6:armhf installed pairs one glibc build's loader with another's
# libc.so.6 (a child of fork() then crashes).
set(LIGHTSENSOR_EMULATOR_ROOT ${LIGHTSENSOR_DEVICE_ROOT})
find_program(LIGHTSENSOR_QEMU_ARM qemu-arm)
if(LIGHTSENSOR_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LIGHTSENSOR_QEMU_ARM} -L ${LIGHTSENSOR_EMULATOR_ROOT})
endif()
