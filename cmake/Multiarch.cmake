# SPDX-License-Identifier: MIT
# The Debian architecture and multiarch triplet of what is being built. Both
# follow the compiler's target, not the machine running the build: a cross
# build for the device is armhf and arm-linux-gnueabihf, not amd64.
#
# Libraries install into lib/<triplet> below any prefix, the way Debian lays
# them out: the armhf and the amd64 packages then sit side by side, and a
# cross build's pkg-config finds the device's files, not the build machine's.
execute_process(
  COMMAND ${CMAKE_C_COMPILER} -dumpmachine
  OUTPUT_VARIABLE LIGHTSENSOR_TARGET_TRIPLE_FOUND
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

find_program(LIGHTSENSOR_DPKG_ARCHITECTURE dpkg-architecture)
if(LIGHTSENSOR_DPKG_ARCHITECTURE)
  foreach(field IN ITEMS ARCH MULTIARCH)
    execute_process(
      COMMAND ${LIGHTSENSOR_DPKG_ARCHITECTURE} -t ${LIGHTSENSOR_TARGET_TRIPLE_FOUND} -qDEB_HOST_${field}
      OUTPUT_VARIABLE LIGHTSENSOR_DEB_${field}
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
else()
  message(STATUS "dpkg-architecture not found: no Debian packages for ${LIGHTSENSOR_TARGET_TRIPLE_FOUND}")
endif()

# Set before GNUInstallDirs, which keeps a libdir that is already set.
if(LIGHTSENSOR_DEB_MULTIARCH AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib/${LIGHTSENSOR_DEB_MULTIARCH}
    CACHE PATH "Object code libraries (lib/${LIGHTSENSOR_DEB_MULTIARCH})")
endif()
