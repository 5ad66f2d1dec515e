// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Standard output with its failures kept. A reading nobody received is not
// a success: a full disk, a closed descriptor or a broken file must end in a
// message and a status of their own, never in exit 0 with nothing written.
// (A pipe whose reader has gone ends the tool at the write instead, by
// SIGPIPE, as it ends any program in a pipeline, unless SIGPIPE is ignored.)
#ifndef LIGHTSENSOR_TOOL_OUTPUT_H
#define LIGHTSENSOR_TOOL_OUTPUT_H

#include <string>

namespace tool {

// Gives descriptors 0, 1 and 2 something to refer to when the tool was
// started with one closed, so that no file the tool or the library opens
// lands on them. /dev/null opened read-only: a write to a closed stdout
// still fails, with EBADF, as it would have.
void occupy_standard_descriptors();

// Writes text to stdout and flushes it at once; false when that or an
// earlier write failed.
bool write_out(const std::string& text);

// Flushes and closes stdout: empty when everything written arrived,
// otherwise the system's text for the first failure.
std::string close_out();

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_OUTPUT_H
