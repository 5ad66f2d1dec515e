# SPDX-License-Identifier: MIT
# Installing and packaging: install rules, then Debian packages of them for
# the architecture being built (armhf on the device, the host's own
# architecture otherwise), split as Debian splits a library:
#   liblightsensor      the library, in /usr/lib/<triplet>/, Multi-Arch: same
#   liblightsensor-dev  header, pkg-config file, CMake package, liblightsensor(3)
#   lightsensor-tools   the programs of tools/ and their manual pages
# `cmake --build <tree> --target deb` builds them into <tree>/packages/
# (cmake/debian/build-debs.sh; Debian's files are in cmake/debian/).
include(${CMAKE_CURRENT_LIST_DIR}/Install.cmake)

set(LIGHTSENSOR_DEB_MAINTAINER "The liblightsensor developers <liblightsensor@example.org>"
  CACHE STRING "Maintainer field of the Debian packages (name <address>)")

set(LIGHTSENSOR_DEBIAN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/debian)
set(LIGHTSENSOR_DEBIAN_BINARY ${PROJECT_BINARY_DIR}/debian)

# What lightsensor-tools holds depends on the build: a cross build for the
# device builds the simulator (if at all) for the build machine only, so it
# is not in the device's package.
if(CMAKE_CROSSCOMPILING OR NOT LIGHTSENSOR_BUILD_SIMULATOR)
  set(LIGHTSENSOR_DEB_TOOLS_DESCRIPTION
" lightsensor reads, watches and diagnoses the ambient light sensor through
 liblightsensor, the way a program on the device does.")
else()
  set(LIGHTSENSOR_DEB_TOOLS_DESCRIPTION
" lightsensor reads, watches and diagnoses the ambient light sensor through
 liblightsensor, the way a program on the device does.
 .
 lightsensor-sim runs a command where a simulated sensor, its driver
 directory and the status LED exist in /sys, served by a FUSE filesystem
 that behaves like sysfs, and shows what the command logs.")
endif()
configure_file(${LIGHTSENSOR_DEBIAN_SOURCE}/control.in ${LIGHTSENSOR_DEBIAN_BINARY}/control @ONLY)
configure_file(${LIGHTSENSOR_DEBIAN_SOURCE}/changelog.in ${LIGHTSENSOR_DEBIAN_BINARY}/changelog @ONLY)

# Manual pages and changelogs are installed compressed, as Debian ships
# them; -n leaves out the time stamp, so the files of the armhf and amd64
# packages are the same bytes (Multi-Arch: same requires it).
function(lightsensor_gzip target source output)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}.tmp/${name}
    COMMAND gzip -9nf ${output}.tmp/${name}
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.tmp/${name}.gz ${output}
    DEPENDS ${source}
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

add_custom_target(lightsensor-debian-docs ALL)
lightsensor_gzip(lightsensor-debian-docs
  ${LIGHTSENSOR_DEBIAN_BINARY}/changelog ${LIGHTSENSOR_DEBIAN_BINARY}/changelog.gz)

# Debian's files in each package: the machine-readable copyright, the
# changelog, and the library's lintian override. A plain install leaves
# them out; they are installed with their package's component only.
foreach(package IN ITEMS liblightsensor liblightsensor-dev lightsensor-tools)
  install(FILES
    ${LIGHTSENSOR_DEBIAN_SOURCE}/copyright
    ${LIGHTSENSOR_DEBIAN_BINARY}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${package} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${LIGHTSENSOR_DEBIAN_SOURCE}/liblightsensor.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME liblightsensor
  COMPONENT liblightsensor EXCLUDE_FROM_ALL)

if(LIGHTSENSOR_DEB_ARCH)
  # Without the tools there is no lightsensor-tools package to build.
  set(LIGHTSENSOR_DEB_PACKAGES "")
  if(NOT LIGHTSENSOR_BUILD_TOOLS)
    set(LIGHTSENSOR_DEB_PACKAGES liblightsensor liblightsensor-dev)
  endif()
  set(LIGHTSENSOR_DEB_COMMAND
    ${LIGHTSENSOR_DEBIAN_SOURCE}/build-debs.sh ${PROJECT_BINARY_DIR}
    ${PROJECT_BINARY_DIR}/packages ${LIGHTSENSOR_DEB_ARCH} ${PROJECT_VERSION} ${CMAKE_READELF} ${CMAKE_STRIP}
    ${LIGHTSENSOR_DEB_PACKAGES})
  add_custom_target(deb
    COMMAND ${LIGHTSENSOR_DEB_COMMAND}
    COMMENT "Building the Debian packages in ${PROJECT_BINARY_DIR}/packages"
    VERBATIM)
  # Installing needs everything built: the programs are added to this list
  # with their manual pages (docs/man/).
  add_dependencies(deb lightsensor lightsensor-debian-docs)
endif()
