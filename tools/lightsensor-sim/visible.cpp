// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "visible.h"

#include "common/escape.h"
#include "common/message.h"

namespace sim {

namespace {

constexpr common::Visibility kVisibility = {/*utf8=*/true, /*escape_backslash=*/false};
// A log line's text is all from elsewhere, so a backslash in it is shown
// doubled as well: a logged backslash-x-1-b is told from an ESC shown as
// \x1b. (A message quotes its values already, a backslash as \x5c.)
constexpr common::Visibility kLogVisibility = {/*utf8=*/true, /*escape_backslash=*/true};
constexpr std::size_t kQuotedBytes = 40;       // of a value shown in a message
constexpr std::size_t kQuotedPathBytes = 160;  // of a file name

std::string quoted_up_to(const std::string& text, std::size_t limit) {
  return common::quoted(
      text, {/*limit=*/limit, /*ascii_only=*/true, /*utf8=*/false, /*tells_length=*/true});
}

}  // namespace

std::string visible(const std::string& text) {
  return common::visible(text, kVisibility);
}

std::string log_visible(const std::string& text) {
  return common::visible(text, kLogVisibility);
}

std::string quoted(const std::string& text) {
  return quoted_up_to(text, kQuotedBytes);
}

std::string quoted_path(const std::string& path) {
  return quoted_up_to(path, kQuotedPathBytes);
}

}  // namespace sim
