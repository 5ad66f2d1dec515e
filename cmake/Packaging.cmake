# Installing and packaging: install rules, then a Debian package of them
# for the architecture being built (armhf on the device, the host's own
# architecture otherwise).
include(${CMAKE_CURRENT_LIST_DIR}/Install.cmake)

# The Debian architecture follows the compiler's target triple, not the
# machine running the build: dpkg would otherwise say amd64 for a cross build.
execute_process(
  COMMAND ${CMAKE_C_COMPILER} -dumpmachine
  OUTPUT_VARIABLE LIGHTSENSOR_TARGET_TRIPLE_FOUND
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_program(LIGHTSENSOR_DPKG_ARCHITECTURE dpkg-architecture)
if(LIGHTSENSOR_DPKG_ARCHITECTURE)
  execute_process(
    COMMAND ${LIGHTSENSOR_DPKG_ARCHITECTURE} -t ${LIGHTSENSOR_TARGET_TRIPLE_FOUND} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
else()
  message(STATUS "dpkg-architecture not found: no Debian package for ${LIGHTSENSOR_TARGET_TRIPLE_FOUND}")
endif()

set(LIGHTSENSOR_PACKAGE_MAINTAINER "liblightsensor developers <liblightsensor@localhost>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME liblightsensor)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${LIGHTSENSOR_PACKAGE_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

# The libc6 dependency is read from the built library when cpack runs
# (see DebDepends.cmake); cpack does not evaluate generator expressions, so
# the library's path and the matching readelf are handed over in a file.
set(CPACK_LIGHTSENSOR_LIBRARY_INFO ${PROJECT_BINARY_DIR}/lightsensor-library.cmake)
file(GENERATE OUTPUT ${CPACK_LIGHTSENSOR_LIBRARY_INFO} CONTENT
  "set(LIGHTSENSOR_LIBRARY_FILE [[$<TARGET_FILE:lightsensor>]])\nset(LIGHTSENSOR_READELF [[${CMAKE_READELF}]])\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DebDepends.cmake)

include(CPack)
