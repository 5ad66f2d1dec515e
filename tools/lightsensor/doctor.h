// `lightsensor doctor`: the probe's findings and the diagnosis, as text for
// a person or as one JSON object.
#ifndef LIGHTSENSOR_TOOL_DOCTOR_H
#define LIGHTSENSOR_TOOL_DOCTOR_H

#include <string>

#include "diagnosis.h"
#include "probe.h"

namespace tool {

std::string doctor_text(const Inspection& found, const Diagnosis& diagnosis, int reading);
std::string doctor_json(const Inspection& found, const Diagnosis& diagnosis, int reading);

// Probes, takes one library reading, diagnoses and prints; 0 when the
// reading works, 1 when it fails.
int run_doctor(bool json);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_DOCTOR_H
