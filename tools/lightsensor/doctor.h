// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// `lightsensor doctor`: the library's reading as the tool saw it, the second
// look at the device and the diagnosis, as text for a person or as one JSON
// object.
#ifndef LIGHTSENSOR_TOOL_DOCTOR_H
#define LIGHTSENSOR_TOOL_DOCTOR_H

#include <string>

#include "diagnosis.h"
#include "observe.h"
#include "second_look.h"

namespace tool {

std::string doctor_text(const LibraryReading& library, const SecondLook& found,
                        const Diagnosis& diagnosis);
std::string doctor_json(const LibraryReading& library, const SecondLook& found,
                        const Diagnosis& diagnosis);

// Takes one library reading, then the second look; prints the report.
// 0 when the reading works, 1 when it fails, 3 when the report is lost.
int run_doctor(bool json);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_DOCTOR_H
