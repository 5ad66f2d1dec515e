# SPDX-License-Identifier: MIT
# 32-bit ARM Linux, hard-float EABI, glibc: the device.
# Debian's cross toolchain (g++-arm-linux-gnueabihf) defaults to ARMv7-A,
# Thumb-2, VFPv3-D16 and the hard-float calling convention.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(LIGHTSENSOR_TARGET_TRIPLE arm-linux-gnueabihf)
set(LIGHTSENSOR_TARGET_ROOT /usr/${LIGHTSENSOR_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${LIGHTSENSOR_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LIGHTSENSOR_TARGET_TRIPLE}-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a+fp -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a+fp -mfloat-abi=hard")

set(CMAKE_FIND_ROOT_PATH ${LIGHTSENSOR_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Run target binaries (tests, test discovery) under user-mode emulation,
# where it is installed: only the tests need it (the project says so when
# they are on and it is missing).
find_program(LIGHTSENSOR_QEMU_ARM qemu-arm)
if(LIGHTSENSOR_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LIGHTSENSOR_QEMU_ARM} -L ${LIGHTSENSOR_TARGET_ROOT})
endif()
