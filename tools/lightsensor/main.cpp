// SPDX-License-Identifier: MIT
// lightsensor: read, watch and diagnose the ambient light sensor through
// liblightsensor, the way a host program on the device does.

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "common/message.h"
#include "device_facts.h"
#include "diagnosis.h"
#include "doctor.h"
#include "json.h"
#include "lightsensor.h"
#include "observe.h"
#include "options.h"
#include "output.h"
#include "probe.h"
#include "status.h"
#include "text.h"
#include "watch.h"

#ifndef LIGHTSENSOR_VERSION
#define LIGHTSENSOR_VERSION "unknown"
#endif

namespace {

using namespace tool;
using common::formatted;

int run_read(bool json) {
  const LibraryReading library = observe_reading();
  light_sensor_teardown();
  const int raw = library.result;
  if (raw >= 0) {
    const bool full_scale = raw == lightsensor::kFullScale;
    const std::string line =
        json ? formatted("{\"raw\":%d,\"full_scale\":%s}\n", raw, json_bool(full_scale).c_str())
             : reading_text(raw) + "\n";
    return write_out(line) ? kExitOk : kExitWriteError;
  }
  const std::string reason = "no settled reading: " + diagnose(library, inspect()).problem;
  if (json && !write_out(formatted("{\"raw\":null,\"error\":%s}\n", json_string(reason).c_str()))) {
    return kExitWriteError;
  }
  std::fprintf(stderr, "%s: %s (see '%s doctor')\n", kProgram, visible(reason).c_str(), kProgram);
  return kExitNoReading;
}

int run(const Invocation& invocation) {
  switch (invocation.action) {
    case Invocation::Action::help: return write_out(help_text()) ? kExitOk : kExitWriteError;
    case Invocation::Action::version:
      return write_out(std::string(kProgram) + " " + LIGHTSENSOR_VERSION + "\n") ? kExitOk
                                                                                 : kExitWriteError;
    case Invocation::Action::run: break;
  }
  if (invocation.command == "read") {
    return run_read(invocation.json);
  }
  if (invocation.command == "doctor") {
    return run_doctor(invocation.json);
  }
  WatchOptions watch = invocation.watch;
  watch.json = invocation.json;
  return run_watch(watch);
}

}  // namespace

int main(int argc, char** argv) {
  occupy_standard_descriptors();
  // The character set of the terminal, for what text output may show as is.
  std::setlocale(LC_CTYPE, "");
  Invocation invocation;
  try {
    invocation = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s: %s (see '%s --help')\n", kProgram, error.what(), kProgram);
    return kExitUsage;
  }
  const int status = run(invocation);
  const std::string lost = close_out();
  if (!lost.empty()) {
    std::fprintf(stderr, "%s: write error: %s\n", kProgram, lost.c_str());
    return kExitWriteError;
  }
  return status;
}
