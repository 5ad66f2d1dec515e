// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "text.h"

#include <langinfo.h>

#include <cstring>

#include "common/escape.h"
#include "device_facts.h"

namespace tool {

std::string reading_text(int raw) {
  if (raw < 0) {
    // The library's failure is -1; another count below 0, from a library
    // of the same ABI, is a failure too, shown as it came.
    return std::to_string(raw) + " (no settled reading)";
  }
  return std::to_string(raw) + (raw == lightsensor::kFullScale ? " (full scale)" : "");
}

bool utf8_locale() {
  // The tool's locale, set from the environment at start.
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::string visible(const std::string& text) {
  return common::visible(text, {/*utf8=*/utf8_locale(), /*escape_backslash=*/true});
}

}  // namespace tool
