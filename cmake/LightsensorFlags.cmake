# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# Compile and link flags of the shipped library, in one place.
include(GNUInstallDirs)

# Warnings for everything the project compiles itself. A switch over an
# enumeration that leaves out one of its values is an error in every build,
# presets or not: such a switch is how a table keyed by the enumeration is
# held complete.
set(LIGHTSENSOR_WARNINGS
  -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Wformat=2
  -Wcast-qual -Wundef -Wmissing-declarations -Werror=switch)

# The library's calls into glibc are part of its contract
# (tests/elf_contract.sh); a compiler that defaults to 64-bit offsets or
# times (Debian 13's for 32-bit ARM) must not change them.
set(LIGHTSENSOR_LIBRARY_ABI_FLAGS -U_FILE_OFFSET_BITS -U_TIME_BITS)

# The library's own module asks glibc's headers for POSIX and the BSD
# directory types only, not for everything g++ turns on (_GNU_SOURCE):
# from glibc 2.38 on, _GNU_SOURCE binds fscanf and strtol to their C23
# names at GLIBC_2.38, which a device with an older glibc lacks. So the
# import list stays the same with any glibc's headers, an image builder's
# sysroot included. The programs around it include the C++ library, which
# needs _GNU_SOURCE, and keep it.
set(LIGHTSENSOR_LIBRARY_SOURCE_FLAGS -U_GNU_SOURCE -D_DEFAULT_SOURCE)

# The device's programs count time and file offsets in 64 bits, so that
# watch's time stamps go on past 2038 (glibc 2.34 and later).
set(LIGHTSENSOR_DEVICE_PROGRAM_ABI_FLAGS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)

# Every program and library the project links is bound at load, as the
# library itself is: against a liblightsensor.so that lacks one of the four
# functions a program stops before main, with the loader's message on its
# stderr. Bound lazily it would stop at the first call, and the tool calls
# the library while stderr is the pipe through which it captures the
# library's log, so the message would be lost and the tool exit 127
# without a word.
add_link_options(-Wl,-z,now)

# The simulator's offsets are FUSE's, 64 bits on every machine (libfuse3's
# headers refuse to build otherwise, and its pkg-config file does not say
# so). Its time_t is the one the machine's libfuse3 was built with, which
# is the compiler's default: 64 bits where a release moved its 32-bit
# libraries to it (Debian 13's armhf), 32 where it did not (Debian 12,
# i386), so it is left alone.
set(LIGHTSENSOR_SIMULATOR_ABI_FLAGS -D_FILE_OFFSET_BITS=64)

set(LIGHTSENSOR_SANITIZER_FLAGS
  -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(lightsensor_apply_library_flags target)
  target_compile_options(${target} PRIVATE
    ${LIGHTSENSOR_WARNINGS}
    -O2
    # No C++ runtime: nothing may throw, no type info, no unwind tables.
    -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    # Exported functions call each other directly, not through the PLT.
    -fno-semantic-interposition
    -fstack-protector-strong
    -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
    # The device's loader contract names the plain 32-bit-offset entry
    # points (open, lseek, readdir), whatever a compiler's defaults (Debian
    # 13's for 32-bit ARM) or an image builder's flags (Buildroot defines
    # _FILE_OFFSET_BITS=64) ask for.
    ${LIGHTSENSOR_LIBRARY_ABI_FLAGS} ${LIGHTSENSOR_LIBRARY_SOURCE_FLAGS})
  target_link_options(${target} PRIVATE
    # No crt files: loading and unloading the library run none of its code.
    -nostartfiles
    -Wl,-z,now -Wl,-z,relro -Wl,-z,noexecstack -Wl,-z,defs
    -Wl,--as-needed -Wl,--hash-style=gnu)
  if(LIGHTSENSOR_SANITIZE)
    target_compile_options(${target} PRIVATE ${LIGHTSENSOR_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${LIGHTSENSOR_SANITIZER_FLAGS})
    # clang leaves the sanitizer runtimes to the executable, so a sanitized
    # library keeps their symbols undefined.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_link_options(${target} PRIVATE -Wl,-z,undefs)
    endif()
  endif()
endfunction()

# Programs and tests around the library: same warnings, sanitizers if asked.
function(lightsensor_apply_program_flags target)
  # The C library's default offsets and times, as the library has them,
  # whatever the compiler's own default.
  target_compile_options(${target} PRIVATE ${LIGHTSENSOR_WARNINGS} ${LIGHTSENSOR_LIBRARY_ABI_FLAGS})
  if(LIGHTSENSOR_SANITIZE)
    target_compile_options(${target} PRIVATE ${LIGHTSENSOR_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${LIGHTSENSOR_SANITIZER_FLAGS})
  endif()
endfunction()

# The programs of the lightsensor-tools package: program flags and 64-bit
# time_t and off_t. Test programs keep the library's 32-bit ones, so that
# what they call is what the library calls.
function(lightsensor_apply_device_program_flags target)
  lightsensor_apply_program_flags(${target})
  target_compile_options(${target} PRIVATE ${LIGHTSENSOR_DEVICE_PROGRAM_ABI_FLAGS})
endfunction()

# The simulator's program, which includes libfuse3's headers: program flags
# with FUSE's offsets and the machine's own time_t.
function(lightsensor_apply_simulator_flags target)
  target_compile_options(${target} PRIVATE ${LIGHTSENSOR_WARNINGS} ${LIGHTSENSOR_SIMULATOR_ABI_FLAGS})
  if(LIGHTSENSOR_SANITIZE)
    target_compile_options(${target} PRIVATE ${LIGHTSENSOR_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${LIGHTSENSOR_SANITIZER_FLAGS})
  endif()
endfunction()
