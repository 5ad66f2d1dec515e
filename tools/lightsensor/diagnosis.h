// Why a reading fails, from what the probe found on the device.
#ifndef LIGHTSENSOR_TOOL_DIAGNOSIS_H
#define LIGHTSENSOR_TOOL_DIAGNOSIS_H

#include <string>

#include "probe.h"

namespace tool {

// The cause in one line, and at length; both empty when nothing is wrong.
struct Diagnosis {
  std::string problem;
  std::string explanation;

  bool ok() const { return problem.empty(); }
};

// The first thing seen in `found` that makes a library reading of `reading`
// fail; nothing when the reading worked, whatever else looks odd.
Diagnosis diagnose(const Inspection& found, int reading);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_DIAGNOSIS_H
