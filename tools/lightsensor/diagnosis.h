// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Why a reading failed, from two kinds of evidence kept apart: what the
// library showed during its own reading (what it logged, what it held open
// afterwards) and what the tool's second look found a moment later. A cause
// is named when the two agree; when they differ, each is stated for what it
// is, and nothing the library's evidence contradicts is blamed.
#ifndef LIGHTSENSOR_TOOL_DIAGNOSIS_H
#define LIGHTSENSOR_TOOL_DIAGNOSIS_H

#include <string>

#include "observe.h"
#include "second_look.h"

namespace tool {

// What ended the library's reading, as far as its own evidence tells. Each
// has a row in diagnosis.cpp's table of them (common/keyed_table.h).
enum class FailureSeen {
  unknown,           // its log could not be caught
  open_failed,       // it logged "Failed to open '<path>"
  no_device_link,    // it logged nothing and held a directory: the fallback
  unusable_samples,  // it logged nothing and held data_raw: the first or two in a row unusable
  did_not_settle,    // it logged "Did not get a stable value from the light sensor"
  count,
};

// What the second look found, the first thing of these that stops a
// reading, in the order the library meets them. Each has a row in
// diagnosis.cpp's table of them: how it is told, what the library's
// evidence shows when it ends a reading, its texts.
enum class Finding {
  no_driver_dir,
  driver_dir_is_file,  // a file where the driver directory belongs: the library reads it
  driver_dir_unlistable,
  no_device_link,
  name_too_long,
  no_data_raw,
  read_fails,
  full_scale_rejected,
  reads_minus_one,
  reads_negative,  // a negative count, which never settles
  no_stable_pair,
  settles,
  count,
};

// The problem line, and the explanation: what the report's other lines do
// not say (what the library's evidence means, whether the second look
// agrees with it, what follows for the host). Both empty when nothing is
// wrong. A reading that worked has a problem too where the library read a
// file in place of the driver directory: its count is no sensor's.
struct Diagnosis {
  std::string problem;
  std::string explanation;

  bool ok() const { return problem.empty(); }
};

FailureSeen failure_seen(const LibraryReading& library);
Finding finding(const SecondLook& found);

Diagnosis diagnose(const LibraryReading& library, const SecondLook& found);

// Names for the JSON output.
const char* failure_seen_name(FailureSeen seen);
const char* finding_name(Finding what);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_DIAGNOSIS_H
