// SPDX-License-Identifier: MIT
#include "visible.h"

#include "common/escape.h"
#include "common/message.h"

namespace sim {

namespace {

constexpr common::Visibility kVisibility = {/*utf8=*/true, /*escape_backslash=*/false};
constexpr std::size_t kQuotedBytes = 40;       // of a value shown in a message
constexpr std::size_t kQuotedPathBytes = 160;  // of a file name

std::string quoted_up_to(const std::string& text, std::size_t limit) {
  return common::quoted(text, {/*limit=*/limit, /*ascii_only=*/true, /*tells_length=*/true});
}

}  // namespace

std::string visible(const std::string& text) {
  return common::visible(text, kVisibility);
}

std::string quoted(const std::string& text) {
  return quoted_up_to(text, kQuotedBytes);
}

std::string quoted_path(const std::string& path) {
  return quoted_up_to(path, kQuotedPathBytes);
}

}  // namespace sim
