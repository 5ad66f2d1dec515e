# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# The device's facts and rules (src/device_facts.h), shared by the library,
# the programs around it and the tests: an internal header, never installed.
# Declared here only; the simulator includes this file when it is built on
# its own.
add_library(lightsensor_device_facts INTERFACE)
target_include_directories(lightsensor_device_facts INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../src)
