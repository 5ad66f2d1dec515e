// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "cli.h"

#include <cstdio>

#include "common/message.h"
#include "device_facts.h"
#include "diagnosis.h"
#include "doctor.h"
#include "json.h"
#include "lightsensor.h"
#include "observe.h"
#include "options.h"
#include "output.h"
#include "report.h"
#include "second_look.h"
#include "status.h"
#include "text.h"
#include "watch.h"

namespace tool {

using common::formatted;

namespace {

// What read reports: the reading, or why none settled. The text of a
// failure goes to stderr, in either output.
Report read_report(const LibraryReading& library) {
  const int raw = library.result;
  // A reading that worked needs no second look at the device.
  if (raw >= 0) {
    return reading_fields(raw);
  }
  // The library fails with -1; any other count below 0 comes from another
  // library of its ABI, and is named as it came.
  const std::string returned = raw == -1 ? "" : formatted(" (the library returned %d)", raw);
  // The second look is taken only here, after the reading failed. A result of -3 reads "no settled
  // reading (the library returned -3): " and then the problem.
  const std::string reason =
      "no settled reading" + returned + ": " + diagnose(library, take_second_look()).problem;
  // The reason is prepared twice, as a JSON string and as text for a terminal.
  return {{"raw", "null", ""}, {"error", json_string(reason), visible(reason)}};
}

int run_read(bool json) {
  const LibraryReading library = observe_reading();
  // The diagnosis works from what observe_reading() recorded, so the library can let go of what it
  // holds before the second look.
  light_sensor_teardown();
  const Report report = read_report(library);
  const bool failed = library.result < 0;
  // A failure in text mode leaves stdout empty; with JSON the report goes to stdout and the
  // message below still goes to stderr.
  if (json || !failed) {
    const std::string out = json ? json_of(report) : text_of(report, " ");
    if (!write_out(out + "\n")) {
      // A failed write outranks a failed reading: it returns before the reading's message is
      // printed.
      return kExitWriteError;
    }
  }
  if (failed) {
    std::fprintf(stderr, "%s: %s (see '%s doctor')\n", kProgram, text_of(report, " ").c_str(),
                 kProgram);
    return kExitNoReading;
  }
  return kExitOk;
}

int run(const Invocation& invocation, const char* version) {
  switch (invocation.action) {
    case Invocation::Action::help: return write_out(help_text()) ? kExitOk : kExitWriteError;
    case Invocation::Action::version:
      return write_out(std::string(kProgram) + " " + version + "\n") ? kExitOk : kExitWriteError;
    case Invocation::Action::run: break;
  }
  // Only an action of run gets here; help and version have returned from the switch.
  if (invocation.command == "read") {
    return run_read(invocation.json);
  }
  if (invocation.command == "doctor") {
    return run_doctor(invocation.json);
  }
  // Every command other than read and doctor ends up here. The options are copied because the
  // invocation is const and the JSON choice is kept outside them.
  WatchOptions watch = invocation.watch;
  watch.json = invocation.json;
  return run_watch(watch);
}

}  // namespace

int run_cli(const std::vector<std::string>& args, const char* version) {
  Invocation invocation;
  try {
    // Only the parsing is inside the try, so a UsageError thrown while a command runs would not be
    // caught here.
    invocation = parse_arguments(args);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s: %s (see '%s --help')\n", kProgram, error.what(), kProgram);
    return kExitUsage;
  }
  const int status = run(invocation, version);
  // The status is kept until stdout is closed, since buffered output may fail only then. Lost
  // output replaces any status, kExitNoReading included.
  const std::string lost = close_out();
  if (!lost.empty()) {
    std::fprintf(stderr, "%s: write error: %s\n", kProgram, lost.c_str());
    return kExitWriteError;
  }
  return status;
}

}  // namespace tool
