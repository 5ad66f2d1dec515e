// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The full-scale check against the green status LED.
#include <climits>
#include <optional>
#include <string>

#include "sensor_fixture.h"

namespace sensor_test {
namespace {

using fake::Call;

using lightsensor::kFullScale;

// A null brightness and an empty one are different cases: with null the LED's fopen fails, while
// "" opens and then yields no integer. Both expect -1, but they differ in how many reads and
// closes the test counts.
struct LedCase {
  const char* brightness;  // nullptr: no such attribute
  int32_t expected;
};

// The quotes keep an empty or blank text visible in a failure message and apart from the bare word
// missing.
std::string describe(const LedCase& c) {
  return c.brightness == nullptr ? std::string("missing") : '"' + std::string(c.brightness) + '"';
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LedCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const LedCase& c, std::ostream* os) {
  *os << "LED " << describe(c);
}

class FullScaleAgainstLed : public SensorTest, public ::testing::WithParamInterface<LedCase> {};

TEST_P(FullScaleAgainstLed, AcceptsFullScaleOnlyWhenTheLedReadsAnIntegerOtherThan255) {
  const LedCase& c = GetParam();
  // The explicit optional gives both branches a common type, which nullopt and a const char* lack.
  led(c.brightness == nullptr ? std::nullopt : std::optional<std::string>(c.brightness));

  EXPECT_EQ(validate_light_measure(kFullScale), c.expected) << "LED " << describe(c);

  // One open, one formatted read and one close per full-scale sample.
  EXPECT_EQ(fake.count(Call::kFopen), 1);
  EXPECT_EQ(fake.events_of(Call::kFopen).front().path, kLedBrightness);
  // A failed open leaves no stream to read or close. Text such as "abc" opens, so it still needs
  // its one read and one close although the sample is rejected.
  EXPECT_EQ(fake.count(Call::kFscanf), c.brightness == nullptr ? 0 : 1);
  EXPECT_EQ(fake.count(Call::kFclose), c.brightness == nullptr ? 0 : 1);
  EXPECT_TRUE(fake.logs().empty());
}

// "%d" skips leading white space, takes a sign, reads decimal and stops at the first other
// character. So "0255" is 255, not octal 173, and "255abc" is 255 too.
INSTANTIATE_TEST_SUITE_P(LedAt255Rejects, FullScaleAgainstLed,
                         ::testing::Values(LedCase{"255\n", -1}, LedCase{"255", -1},
                                           LedCase{"  \n\n255\n", -1}, LedCase{"+255", -1},
                                           LedCase{"0255", -1}, LedCase{"00255", -1},
                                           LedCase{"255 0\n", -1}, LedCase{"255abc", -1}));
// "0 255" is accepted because conversion ends at the space, giving 0.
INSTANTIATE_TEST_SUITE_P(LedAtAnotherValueAccepts, FullScaleAgainstLed,
                         // 511 and -1 share the low 8 bits of 255: the whole integer is compared.
                         ::testing::Values(LedCase{"0\n", kFullScale}, LedCase{"1", kFullScale},
                                           LedCase{"254\n", kFullScale},
                                           LedCase{"256\n", kFullScale}, LedCase{"511", kFullScale},
                                           LedCase{"-1", kFullScale}, LedCase{"-255", kFullScale},
                                           LedCase{"0 255", kFullScale}));
// fscanf returns EOF for empty or blank text but 0 for "abc"; both must count as no integer.
INSTANTIATE_TEST_SUITE_P(LedUnreadableRejects, FullScaleAgainstLed,
                         ::testing::Values(LedCase{nullptr, -1}, LedCase{"", -1},
                                           LedCase{" \n\t", -1}, LedCase{"abc", -1},
                                           LedCase{"x255", -1}));

class OtherSamples : public SensorTest, public ::testing::WithParamInterface<int32_t> {};

// For the parameter -1 a rejection would return the same value, so only the zero fopen count tells
// the two apart.
TEST_P(OtherSamples, PassUnchangedWithoutLookingAtTheLed) {
  for (const char* brightness : {"255", static_cast<const char*>(nullptr)}) {
    led(brightness == nullptr ? std::nullopt : std::optional<std::string>(brightness));
    EXPECT_EQ(validate_light_measure(GetParam()), GetParam());
  }
  EXPECT_EQ(fake.count(Call::kFopen), 0);
}

// Neighbours of full scale, and values whose low 16 bits are all ones.
INSTANTIATE_TEST_SUITE_P(Values, OtherSamples,
                         ::testing::Values(-1, 0, 1, 255, 65534, 65536, 0x1FFFF, -65537, INT32_MAX,
                                           INT32_MIN));

// A result remembered from an earlier call would fail the second or third expectation.
TEST_F(SensorTest, LedIsReadAfreshOnEveryFullScaleSample) {
  led("255\n");
  EXPECT_EQ(validate_light_measure(kFullScale), -1);
  led("0\n");
  EXPECT_EQ(validate_light_measure(kFullScale), kFullScale);
  led(std::nullopt);
  EXPECT_EQ(validate_light_measure(kFullScale), -1);
  EXPECT_EQ(fake.count(Call::kFopen), 3);
}

TEST_F(SensorTest, FullScaleCheckIgnoresAFailingClose) {
  led("0\n");
  fake.fail(Call::kFclose, 1);
  EXPECT_EQ(validate_light_measure(kFullScale), kFullScale);
  led("255\n");
  // Faults are numbered from the last reset, and the first check already used close number 1.
  fake.fail(Call::kFclose, 2);
  EXPECT_EQ(validate_light_measure(kFullScale), -1);
}

TEST_F(SensorTest, FullScaleCheckLeavesTheSensorAlone) {
  bind_sensor(reads({"100", "100"}));
  light_sensor_init();
  // Taken after init, so that init's own open is not blamed on the check.
  const int opens = fake.count(Call::kOpen);
  led("0");
  EXPECT_EQ(validate_light_measure(kFullScale), kFullScale);
  EXPECT_EQ(fake.count(Call::kOpen), opens);
  EXPECT_EQ(fake.count(Call::kRead), 0);
  EXPECT_EQ(fake.count(Call::kLseek), 0);
  EXPECT_EQ(fake.count(Call::kClose), 0);
}

}  // namespace
}  // namespace sensor_test
