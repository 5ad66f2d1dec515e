# Run by cpack: the package depends on libc6 at least as new as the newest
# GLIBC_x.y symbol version the shipped library needs.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
include(${CPACK_LIGHTSENSOR_LIBRARY_INFO})

execute_process(
  COMMAND ${LIGHTSENSOR_READELF} --version-info --wide ${LIGHTSENSOR_LIBRARY_FILE}
  OUTPUT_VARIABLE version_info COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" needed "${version_info}")
set(newest "")
foreach(entry IN LISTS needed)
  string(REPLACE "Name: GLIBC_" "" version "${entry}")
  if(newest STREQUAL "" OR version VERSION_GREATER newest)
    set(newest "${version}")
  endif()
endforeach()
if(newest STREQUAL "")
  message(FATAL_ERROR "${LIGHTSENSOR_LIBRARY_FILE} needs no GLIBC symbol version; is it the library?")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
