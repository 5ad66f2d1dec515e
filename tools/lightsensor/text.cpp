// SPDX-License-Identifier: MIT
#include "text.h"

#include "device_facts.h"

namespace tool {

std::string reading_text(int raw) {
  if (raw < 0) {
    return "-1 (no settled reading)";
  }
  return std::to_string(raw) + (raw == lightsensor::kFullScale ? " (full scale)" : "");
}

}  // namespace tool
