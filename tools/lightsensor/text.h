// SPDX-License-Identifier: MIT
// How the tool's text output shows a raw reading.
#ifndef LIGHTSENSOR_TOOL_TEXT_H
#define LIGHTSENSOR_TOOL_TEXT_H

#include <string>

namespace tool {

// A raw reading as the text output shows it: the count, with full scale
// (65535) and the library's -1 named for what they are.
std::string reading_text(int raw);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_TEXT_H
