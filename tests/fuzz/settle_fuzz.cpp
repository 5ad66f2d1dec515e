// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// A reading whose successive reads deliver arbitrary 0 to 5 bytes or fail,
// with the LED accepting or rejecting full scale, against the settle rule.
//
// Input: one byte for the LED (0 reads "0", 1 reads "255", 2 missing), then
// per read one control byte (high bit: the read fails; else its value mod 6
// is the number of bytes delivered) followed by that many bytes.
#include <dirent.h>

#include <vector>

#include "contract_model.h"
#include "fake_platform.h"
#include "fuzz_support.h"
#include "lightsensor.h"

namespace {

constexpr uint8_t kReadFails = 0x80;
constexpr size_t kMaxDelivered = 5;
const std::string kLink = fuzz::kSensorDevice;

struct Read {
  bool fails = false;
  std::string text;
};

std::vector<Read> decode_reads(fuzz::Input& input) {
  std::vector<Read> reads;
  // The library takes at most 20 samples; one more shows an overrun.
  while (!input.empty() && reads.size() <= static_cast<size_t>(model::kSampleLimit)) {
    const uint8_t control = input.byte();
    Read read;
    read.fails = (control & kReadFails) != 0;
    if (!read.fails) {
      read.text = input.bytes(control % (kMaxDelivered + 1));
    }
    reads.push_back(read);
  }
  return reads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t led = input.byte() % 3;
  const std::vector<Read> reads = decode_reads(input);

  fake::Platform& fake = fake::platform();
  fake.reset();
  fake.directory(fuzz::kDriverDir, {{kLink, DT_LNK}});
  std::vector<fake::Sample> script;
  for (const Read& read : reads) {
    script.push_back(read.fails ? fake::read_error() : fake::text(read.text));
  }
  fake.attribute(fuzz::data_raw(kLink), script);
  if (led < 2) {
    fake.file(fuzz::kLedBrightness, led == 0 ? "0\n" : "255\n");
  }

  // The oracle: a script that runs out fails like any read.
  size_t next = 0;
  int successful_reads = 0;
  int full_scale_checks = 0;
  const model::Reading want = model::take_reading([&] {
    if (next >= reads.size() || reads[next].fails) {
      ++next;
      return model::kNoSample;
    }
    ++successful_reads;
    const int parsed = model::parse_sample(reads[next++].text);
    if (parsed != model::kFullScale) {
      return parsed;
    }
    ++full_scale_checks;
    return led == 0 ? parsed : model::kNoSample;
  });

  const int32_t got = light_sensor_get_data_raw();
  fuzz::expect_equal(got, want.result, "result");
  fuzz::expect_equal(fake.count(fake::Call::kRead), want.reads, "reads");
  fuzz::expect_equal(fake.count(fake::Call::kLseek), successful_reads, "rewinds");
  fuzz::expect_equal(fake.count(fake::Call::kFopen), full_scale_checks, "LED checks");
  for (const fake::Event& read : fake.events_of(fake::Call::kRead)) {
    fuzz::expect_equal(static_cast<long>(read.count), kMaxDelivered, "bytes asked for");
  }
  fuzz::expect_equal(static_cast<long>(fake.logs().size()), want.warned ? 1 : 0, "messages");
  if (want.warned) {
    fuzz::expect(fake.logs()[0].priority == fuzz::kLogWarning &&
                     fake.logs()[0].text == fuzz::kUnstableMessage,
                 "the warning");
  }
  fuzz::expect_equal(static_cast<long>(fake.open_streams()), 0, "LED streams left open");
  fuzz::expect_equal(light_sensor_teardown(), 0, "teardown of the open sensor");
  fuzz::expect_equal(static_cast<long>(fake.open_descriptors()), 0, "descriptors left open");
  return 0;
}
