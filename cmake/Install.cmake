# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Install layout: the library, its header, a pkg-config file and a CMake
# package, all below GNUInstallDirs locations and DESTDIR-aware. Each file
# belongs to the component named after the Debian package that ships it:
# liblightsensor (the library), liblightsensor-dev (what hosts build
# against) and lightsensor-tools (the programs, see tools/).
include(CMakePackageConfigHelpers)

set(LIGHTSENSOR_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/lightsensor)

install(TARGETS lightsensor EXPORT lightsensorTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT liblightsensor
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT liblightsensor-dev)

# The imported target carries IMPORTED_NO_SONAME, so consumers link it with
# -llightsensor and record the bare file name, never a build or stage path.
install(EXPORT lightsensorTargets
  NAMESPACE lightsensor::
  DESTINATION ${LIGHTSENSOR_CMAKE_PACKAGE_DIR}
  COMPONENT liblightsensor-dev)

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/lightsensorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/lightsensorConfig.cmake
  INSTALL_DESTINATION ${LIGHTSENSOR_CMAKE_PACKAGE_DIR})
# The version file also checks the pointer size, so a host build never
# picks up the 32-bit ARM package by mistake.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/lightsensorConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/lightsensorConfig.cmake
  ${PROJECT_BINARY_DIR}/lightsensorConfigVersion.cmake
  DESTINATION ${LIGHTSENSOR_CMAKE_PACKAGE_DIR}
  COMPONENT liblightsensor-dev)

# pkg-config: a relative install dir is written against ${prefix}, an
# absolute one as it stands.
function(lightsensor_pc_dir out_var install_dir)
  if(IS_ABSOLUTE "${install_dir}")
    set(${out_var} "${install_dir}" PARENT_SCOPE)
  else()
    set(${out_var} "\${prefix}/${install_dir}" PARENT_SCOPE)
  endif()
endfunction()
lightsensor_pc_dir(LIGHTSENSOR_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
lightsensor_pc_dir(LIGHTSENSOR_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")

# The prefix is only known when installing (cmake --install --prefix, or
# the packages' /usr), so the file is written then, in one pass straight
# into its place. Nothing is written to the build tree: cpack and a staged
# install of the same tree may run at the same time.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(LIGHTSENSOR_PC_DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(LIGHTSENSOR_PC_DESTINATION "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
install(CODE "
  set(LIGHTSENSOR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(LIGHTSENSOR_PC_LIBDIR [[${LIGHTSENSOR_PC_LIBDIR}]])
  set(LIGHTSENSOR_PC_INCLUDEDIR [[${LIGHTSENSOR_PC_INCLUDEDIR}]])
  set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
  set(PROJECT_VERSION [[${PROJECT_VERSION}]])
  set(lightsensor_pc \"${LIGHTSENSOR_PC_DESTINATION}/lightsensor.pc\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${lightsensor_pc}\")
  configure_file([[${CMAKE_CURRENT_LIST_DIR}/lightsensor.pc.in]]
    \"\$ENV{DESTDIR}\${lightsensor_pc}\" @ONLY NO_SOURCE_PERMISSIONS)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${lightsensor_pc}\")
" COMPONENT liblightsensor-dev)

# Manual pages are installed compressed, as distributions ship them; -n
# leaves out the time stamp, so the pages of every architecture's build
# are the same bytes (Debian's Multi-Arch: same packages require it).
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
