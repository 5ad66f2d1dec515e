// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Shared set-up for the tests that drive the built library through the fake
// platform: a fixture that checks, after every test, what must hold whatever
// the test did, and helpers to script the sensor.
#ifndef LIGHTSENSOR_TESTS_SENSOR_FIXTURE_H
#define LIGHTSENSOR_TESTS_SENSOR_FIXTURE_H

#include <fcntl.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "device.h"
#include "fake_platform.h"
#include "lightsensor.h"

namespace sensor_test {

using namespace device;

inline const std::string kDeviceLink = kSensorDevice;

// Successive attribute texts; nullptr stands for a failed read (EIO).
inline std::vector<fake::Sample> reads(std::initializer_list<const char*> texts) {
  std::vector<fake::Sample> script;
  for (const char* text : texts) {
    script.push_back(text == nullptr ? fake::read_error() : fake::text(text));
  }
  return script;
}

// n samples alternating between two texts, starting with the first.
inline std::vector<fake::Sample> alternating(int n, const char* first, const char* second) {
  std::vector<fake::Sample> script;
  for (int i = 0; i < n; ++i) {
    script.push_back(fake::text(i % 2 == 0 ? first : second));
  }
  return script;
}

inline std::vector<fake::Sample> operator+(std::vector<fake::Sample> a,
                                           const std::vector<fake::Sample>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class SensorTest : public ::testing::Test {
 protected:
  fake::Platform& fake = fake::platform();

  void SetUp() override { fake.reset(); }

  void TearDown() override {
    light_sensor_teardown();
    EXPECT_EQ(fake.open_descriptors(), 0u) << "a descriptor outlived the sensor";
    EXPECT_EQ(fake.open_listings(), 0u) << "a directory listing was left open";
    EXPECT_EQ(fake.open_streams(), 0u) << "a stream was left open";
    for (const fake::Event& open : fake.events_of(fake::Call::kOpen)) {
      EXPECT_EQ(open.flags, O_RDONLY) << "open of " << open.path;
    }
    for (const fake::Event& open : fake.events_of(fake::Call::kFopen)) {
      EXPECT_EQ(open.mode, "r") << "fopen of " << open.path;
    }
    EXPECT_EQ(fake.count(fake::Call::kOpenlog), 0) << "the host's log settings are its own";
    EXPECT_EQ(fake.count(fake::Call::kCloselog), 0) << "the host's log settings are its own";
    for (const fake::LogRecord& log : fake.logs()) {
      EXPECT_TRUE(log.priority == kLogErr || log.priority == kLogWarning)
          << "bare priority without facility bits, got " << log.priority;
      EXPECT_EQ(log.text.back(), '\n') << log.text;
    }
    fake.reset();
  }

  // A driver directory as the kernel lists it, with one bound device whose
  // data_raw produces these samples.
  void bind_sensor(std::vector<fake::Sample> samples, const std::string& link = kDeviceLink) {
    fake.directory(kDriverDir, {{".", DT_DIR},
                                {"..", DT_DIR},
                                {"bind", DT_REG},
                                {"uevent", DT_REG},
                                {link, DT_LNK},
                                {"unbind", DT_REG}});
    fake.attribute(data_raw(link), std::move(samples));
  }

  void led(std::optional<std::string> text) { fake.file(kLedBrightness, std::move(text)); }

  std::vector<std::string> log_texts() const {
    std::vector<std::string> texts;
    for (const fake::LogRecord& log : fake.logs()) {
      texts.push_back(log.text);
    }
    return texts;
  }
};

}  // namespace sensor_test

#endif  // LIGHTSENSOR_TESTS_SENSOR_FIXTURE_H
