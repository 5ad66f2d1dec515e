# SPDX-License-Identifier: MIT
# The Debian architecture and multiarch triplet of what is being built. Both
# follow the compiler's target, not the machine running the build: a cross
# build for the device is armhf and arm-linux-gnueabihf, not amd64.
#
# A build is for Debian when its compiler is one of Debian's (it knows its
# multiarch triplet: gcc -print-multiarch) and dpkg-architecture is at hand.
# An image builder's own toolchain (Yocto, Buildroot) knows none, even on a
# Debian machine, and its image has no multiarch directories.
#
# Libraries of a build for Debian install into lib/<triplet> below any
# prefix, the way Debian lays them out: the armhf and the amd64 packages then
# sit side by side, and a cross build's pkg-config finds the device's files,
# not the build machine's. A CMAKE_INSTALL_LIBDIR the caller gives is kept.
execute_process(
  COMMAND ${CMAKE_C_COMPILER} -print-multiarch
  OUTPUT_VARIABLE LIGHTSENSOR_COMPILER_MULTIARCH
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE multiarch_failed)
if(multiarch_failed)
  set(LIGHTSENSOR_COMPILER_MULTIARCH "")
endif()

find_program(LIGHTSENSOR_DPKG_ARCHITECTURE dpkg-architecture)
if(LIGHTSENSOR_DPKG_ARCHITECTURE AND LIGHTSENSOR_COMPILER_MULTIARCH)
  foreach(field IN ITEMS ARCH MULTIARCH)
    execute_process(
      COMMAND ${LIGHTSENSOR_DPKG_ARCHITECTURE} -t ${LIGHTSENSOR_COMPILER_MULTIARCH} -qDEB_HOST_${field}
      OUTPUT_VARIABLE LIGHTSENSOR_DEB_${field}
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
elseif(LIGHTSENSOR_COMPILER_MULTIARCH)
  message(STATUS "dpkg-architecture not found: no Debian packages for ${LIGHTSENSOR_COMPILER_MULTIARCH}")
else()
  message(STATUS "${CMAKE_C_COMPILER} is no multiarch compiler: not a build for Debian")
endif()

# Set before GNUInstallDirs, which keeps a libdir that is already set.
if(LIGHTSENSOR_DEB_MULTIARCH AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib/${LIGHTSENSOR_DEB_MULTIARCH}
    CACHE PATH "Object code libraries (lib/${LIGHTSENSOR_DEB_MULTIARCH})")
endif()
