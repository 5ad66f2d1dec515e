# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# elf_loading: every program and library this tree builds, the tests'
# included, is read as the dynamic loader will load it from the build tree
# (tests/packaging/loading.sh): libraries needed by name, no directory
# searched relative to where the program is started, bound at load.
# Included at the end of the top-level CMakeLists.txt, once every target
# is declared.

# The files of the targets declared in DIR and below that the build makes.
function(lightsensor_built_files out dir)
  set(files "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$" AND NOT excluded)
      list(APPEND files $<TARGET_FILE:${target}>)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    lightsensor_built_files(below ${subdirectory})
    list(APPEND files ${below})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

lightsensor_built_files(built_files ${PROJECT_SOURCE_DIR})
# A cross tree builds the simulator for the build machine on its own.
if(CMAKE_CROSSCOMPILING AND LIGHTSENSOR_BUILD_SIMULATOR)
  list(APPEND built_files ${LIGHTSENSOR_SIM_COMMAND})
endif()
find_program(LIGHTSENSOR_LOADING_READELF NAMES ${CMAKE_READELF} readelf REQUIRED)
add_test(NAME elf_loading
  COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/loading.sh ${LIGHTSENSOR_LOADING_READELF} ${built_files})
set_tests_properties(elf_loading PROPERTIES LABELS ${LIGHTSENSOR_STANDALONE_LABEL})
