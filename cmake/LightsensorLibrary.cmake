# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The library's build in one place: the shipped target and the twins the
# tests build from the same sources are all made here.

# A build of the library's one module with everything the shipped library
# has: its sources, properties and flags. Twins differ from it only in what
# their callers add.
function(lightsensor_add_library target)
  add_library(${target} SHARED ${PROJECT_SOURCE_DIR}/src/lightsensor.cpp)
  target_include_directories(${target}
    PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${target} PROPERTIES
    NO_SONAME ON                 # hosts load it by its file name
    CXX_VISIBILITY_PRESET hidden # only LIGHTSENSOR_API functions are exported
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON
    LINKER_LANGUAGE C)           # link like C: no libstdc++, no libgcc_s
  lightsensor_apply_library_flags(${target})
  # The static checks take the module's flags from the compile database:
  # the shipped library's, once, not again for each twin.
  if(NOT target STREQUAL "lightsensor")
    set_target_properties(${target} PROPERTIES EXPORT_COMPILE_COMMANDS OFF)
  endif()
  lightsensor_add_link_by_name(${target})
endfunction()

# What the project's own programs link instead of the library target:
# ${target}_by_name. A library without a shared-object name is recorded in
# a program's NEEDED exactly as the linker was handed it, and CMake hands
# its own targets over by path, relative to wherever the generator runs the
# link (../../liblightsensor.so under Makefiles, Release/liblightsensor.so
# under Ninja Multi-Config). Such a program cannot start once installed,
# and loads whatever library sits at that path from the directory it is run
# in. Linked as -llightsensor from the library's own output directory, the
# program records the bare file name, under every generator and output
# layout, and its build-tree RUNPATH is that directory relative to $ORIGIN.
function(lightsensor_add_link_by_name target)
  add_library(${target}_by_name INTERFACE)
  target_include_directories(${target}_by_name INTERFACE ${PROJECT_SOURCE_DIR}/include)
  target_link_directories(${target}_by_name INTERFACE $<TARGET_FILE_DIR:${target}>)
  target_link_libraries(${target}_by_name INTERFACE -l${target})
  add_dependencies(${target}_by_name ${target})
endfunction()

# Installs a program that links the library by name (see above), with no
# library search path. CMake installs a target by editing the build tree's
# RUNPATH in the installed copy, and to keep room for that edit it ends the
# build tree's RUNPATH with a separator: $ORIGIN/../../: — an empty entry,
# which the loader takes for the current directory, so the program run from
# the build tree would load a libstdc++.so.6 or libgcc_s.so.1 planted
# wherever it is started. Installed as a file instead, the target keeps the
# plain $ORIGIN RUNPATH in the build tree, and the installed copy loses it.
#   lightsensor_install_program(TARGET DESTINATION dir [COMPONENT name] [EXCLUDE_FROM_ALL])
function(lightsensor_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL" "DESTINATION;COMPONENT" "")
  set(where "")
  if(arg_COMPONENT)
    list(APPEND where COMPONENT ${arg_COMPONENT})
  endif()
  if(arg_EXCLUDE_FROM_ALL)
    list(APPEND where EXCLUDE_FROM_ALL)
  endif()
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${arg_DESTINATION} ${where})
  # The destination as the install step resolves it: relative to the
  # prefix given then (cmake --install --prefix), under DESTDIR.
  set(destination ${arg_DESTINATION})
  if(NOT IS_ABSOLUTE "${destination}")
    set(destination "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  set(installed "\$ENV{DESTDIR}${destination}/$<TARGET_FILE_NAME:${target}>")
  install(CODE "file(RPATH_REMOVE FILE \"${installed}\")" ${where})
  # cmake --install --strip strips it, as it strips the targets it installs.
  if(CMAKE_STRIP)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" \"${installed}\" COMMAND_ERROR_IS_FATAL ANY)
endif()" ${where})
  endif()
endfunction()
