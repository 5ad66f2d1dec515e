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
endfunction()
