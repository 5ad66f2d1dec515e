# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The fake platform and the suites built on it, for the test tree and for
# the ptest payload an image carries (tests/ptest). Included by both; the
# first to include it defines the targets.
include_guard(GLOBAL)

# The library's contract over the fake platform: discovery, readings, the
# full-scale rule and the device's facts; and every platform call failed in
# turn, checked against a model of the contract. Neither needs FUSE, root
# or anything of the build machine.
set(LIGHTSENSOR_CONTRACT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_facts_test.cpp ${CMAKE_CURRENT_LIST_DIR}/discovery_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/full_scale_test.cpp ${CMAKE_CURRENT_LIST_DIR}/reading_test.cpp)
set(LIGHTSENSOR_FAULT_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fault_injection_test.cpp)

# The fake platform: a scripted sysfs model, and glibc's names defined in the
# test executable to hand the library's calls to it.
add_library(fake_platform OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/fake_platform.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_glibc.cpp)
target_include_directories(fake_platform PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Its table of calls is keyed by their enumeration (tools/common/keyed_table.h).
target_include_directories(fake_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tools)
lightsensor_apply_program_flags(fake_platform)
# Built with the C library's default off_t and struct dirent, the ones the
# library calls with, so that both these and the 64-bit entry points of the
# device's tools can be defined side by side.
target_compile_options(fake_platform PRIVATE ${LIGHTSENSOR_LIBRARY_ABI_FLAGS})

# A test executable that carries the fake platform, over the shipped
# library or the twin named by LIBRARY. Exported, the fake's definitions
# come before glibc's for the library.
#   lightsensor_add_fake_platform_executable(TARGET [LIBRARY lib] SOURCES ... [LINK ...])
function(lightsensor_add_fake_platform_executable target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIBRARY" "SOURCES;LINK")
  if(NOT arg_LIBRARY)
    set(arg_LIBRARY lightsensor)
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE
    ${arg_LIBRARY}_by_name fake_platform lightsensor_device_facts ${arg_LINK} ${CMAKE_DL_LIBS})
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  lightsensor_apply_program_flags(${target})
endfunction()
