// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// lightsensor: read, watch and diagnose the ambient light sensor through
// liblightsensor, the way a host program on the device does.

#include <clocale>
#include <string>
#include <vector>

#include "cli.h"
#include "output.h"

#ifndef LIGHTSENSOR_VERSION
#define LIGHTSENSOR_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  tool::occupy_standard_descriptors();
  // The character set of the terminal, for what text output may show as is.
  std::setlocale(LC_CTYPE, "");
  return tool::run_cli(std::vector<std::string>(argv + 1, argv + argc), LIGHTSENSOR_VERSION);
}
