# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Test cases are named once, where they are written; CMake reads the
# names from there.

# The names in FILE that REGEX's first group captures, line by line, in
# the file's order; FILE becomes a configure dependency, so CMake reads it
# again whenever it changes.
#   lightsensor_case_names(OUT FILE REGEX)
function(lightsensor_case_names out file regex)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines REGEX "${regex}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "${regex}.*" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "no cases in ${file}")
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
