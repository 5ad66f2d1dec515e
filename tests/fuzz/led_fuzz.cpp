// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The full-scale check against arbitrary LED brightness text, against the
// rules of "%d" formatted input, with the LED's stream failing to open or to
// read now and then.
//
// Input: one byte choosing the stream's fate (0: fopen fails, 1: fscanf
// fails, anything else: both work), then the attribute's text.
#include <cstdio>
#include <string>

#include "contract_model.h"
#include "fake_platform.h"
#include "fuzz_support.h"
#include "lightsensor.h"

namespace {

enum Fate : uint8_t { kFopenFails = 0, kFscanfFails = 1 };

// Whether "%d" converts an integer at the start of the text: white space,
// one optional sign, at least one digit.
bool starts_with_integer(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && model::is_space(text[i])) {
    ++i;
  }
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t fate = input.byte();
  const std::string text = input.rest();

  fake::Platform& fake = fake::platform();
  fake.reset();
  fake.file(fuzz::kLedBrightness, text);
  if (fate == kFopenFails) {
    fake.fail(fake::Call::kFopen, 1);
  } else if (fate == kFscanfFails) {
    fake.fail(fake::Call::kFscanf, 1);
  }

  // The oracle. The value of a number too long for an int is glibc's
  // business, so it is taken from sscanf on the same text; whether there is
  // a number at all is decided here.
  int32_t want = model::kNoSample;
  if (fate > kFscanfFails && starts_with_integer(text)) {
    int brightness = 0;
    fuzz::expect(sscanf(text.c_str(), "%d", &brightness) == 1, "sscanf finds no integer");
    want = brightness == model::kLedRejects ? model::kNoSample : model::kFullScale;
  }

  fuzz::expect_equal(validate_light_measure(model::kFullScale), want, "full-scale result");
  const bool opened = fate != kFopenFails;
  fuzz::expect_equal(fake.count(fake::Call::kFopen), 1, "LED opens");
  fuzz::expect_equal(fake.count(fake::Call::kFscanf), opened ? 1 : 0, "LED reads");
  fuzz::expect_equal(fake.count(fake::Call::kFclose), opened ? 1 : 0, "LED closes");
  fuzz::expect_equal(static_cast<long>(fake.open_streams()), 0, "LED streams left open");
  // Any other sample passes untouched, without a look at the LED.
  fuzz::expect_equal(validate_light_measure(model::kFullScale - 1), model::kFullScale - 1,
                     "one below full scale");
  fuzz::expect_equal(fake.count(fake::Call::kFopen), 1, "LED opened for another sample");
  return 0;
}
