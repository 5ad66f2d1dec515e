// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "text.h"

#include <langinfo.h>

#include <cstring>

#include "common/escape.h"
#include "report.h"

namespace tool {

std::string reading_text(int raw) {
  return text_of(reading_fields(raw), " ");
}

bool utf8_locale() {
  // The tool's locale, set from the environment at start.
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::string visible(const std::string& text) {
  return common::visible(text, {/*utf8=*/utf8_locale(), /*escape_backslash=*/true});
}

}  // namespace tool
