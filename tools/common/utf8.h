// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// UTF-8 as the programs meet it in untrusted text: device names and link
// targets from the driver directory, what a program logged about them and
// a command's name arrive as whatever bytes they hold.
#ifndef LIGHTSENSOR_COMMON_UTF8_H
#define LIGHTSENSOR_COMMON_UTF8_H

#include <cstddef>
#include <string>

namespace common {

// The length of the well-formed UTF-8 sequence at text[at], with its code
// point in code; 0 when the byte there starts none (a stray continuation
// byte, an overlong form, a surrogate, beyond U+10FFFF, a cut sequence).
inline size_t utf8_sequence(const std::string& text, size_t at, unsigned& code) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length = 0;
  unsigned lowest = 0;  // the smallest code point of this length: shorter forms are overlong
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1fU, lowest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0fU, lowest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07U, lowest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0U) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(at + i) & 0x3fU);
  }
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  return code < lowest || surrogate || code > 0x10ffff ? 0 : length;
}

}  // namespace common

#endif  // LIGHTSENSOR_COMMON_UTF8_H
