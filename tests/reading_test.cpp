// Settled readings: sampling, parsing, the stability window, the limits.
#include <string>
#include <vector>

#include "sensor_fixture.h"

namespace sensor_test {
namespace {

using fake::Call;

struct ReadingCase {
  const char* name;
  std::vector<fake::Sample> samples;
  int32_t expected;
  int reads;
  int seeks;
  bool warning;
  const char* led = "0\n";
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << c.name;
}

class Reading : public SensorTest, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(Reading, ReturnsTheLaterSampleOfTheFirstStablePair) {
  const ReadingCase& c = GetParam();
  bind_sensor(c.samples);
  led(c.led);

  EXPECT_EQ(light_sensor_get_data_raw(), c.expected);

  EXPECT_EQ(fake.count(Call::kRead), c.reads);
  EXPECT_EQ(fake.count(Call::kLseek), c.seeks);
  EXPECT_EQ(fake.overruns(), 0) << "read past the scripted samples";
  for (const fake::Event& read : fake.events_of(Call::kRead)) {
    EXPECT_EQ(read.count, 5u) << "every read asks for 5 bytes";
  }
  for (const fake::Event& seek : fake.events_of(Call::kLseek)) {
    EXPECT_EQ(seek.offset, 0);
    EXPECT_EQ(seek.whence, SEEK_SET);
  }
  if (c.warning) {
    ASSERT_EQ(fake.logs().size(), 1u);
    EXPECT_EQ(fake.logs()[0].priority, kLogWarning);
    EXPECT_EQ(fake.logs()[0].text, kUnstableMessage);
  } else {
    EXPECT_TRUE(fake.logs().empty());
  }
}

std::vector<fake::Sample> fail() {
  return reads({nullptr});
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Reading,
    ::testing::Values(
        ReadingCase{"SteadyValue", reads({"100\n", "100\n"}), 100, 2, 2, false},
        ReadingCase{"FlickerNeverSettles", alternating(20, "100", "200"), -1, 20, 20, true},
        ReadingCase{"FirstReadFails", fail(), -1, 1, 0, false},
        ReadingCase{"FirstSampleRejectedFullScale", reads({"65535"}), -1, 1, 1, false, "255\n"},
        ReadingCase{"AcceptedFullScaleTwice", reads({"65535", "65535"}), 65535, 2, 2, false},
        ReadingCase{"SampleAfterAFailureCannotSettle", reads({"100", nullptr, "100", "100"}), 100,
                    4, 3, false},
        ReadingCase{"TwoFailuresInARow", reads({"100", nullptr, nullptr}), -1, 3, 1, false},
        ReadingCase{"RejectedFullScaleTwiceInARow", reads({"100", "65535", "65535"}), -1, 3, 3,
                    false, "255\n"},
        ReadingCase{"SettlesOnTheNineteenth", alternating(18, "100", "200") + reads({"200"}), 200,
                    19, 19, false},
        ReadingCase{"SettlesOnTheTwentieth", alternating(19, "100", "200") + reads({"100"}), 100,
                    20, 20, false},
        ReadingCase{"TwentiethReadFails", alternating(19, "100", "200") + fail(), -1, 20, 19, true},
        ReadingCase{"LastTwoReadsFail", alternating(18, "100", "200") + fail() + fail(), -1, 20, 18,
                    false},
        ReadingCase{"FailureThenValueAtTheLimit",
                    alternating(18, "100", "200") + fail() + reads({"100"}), -1, 20, 19, true},
        ReadingCase{"EmptyReadsParseAsZero", reads({"", ""}), 0, 2, 2, false},
        ReadingCase{"EmptyReadAfterAValueIsZero", reads({"100", "", "0"}), 0, 3, 3, false},
        ReadingCase{"OnlyFiveBytesAreRead", reads({"65535\n", "65535\n"}), 65535, 2, 2, false},
        ReadingCase{"SixDigitsAreCutToFive", reads({"123456\n", "123459\n"}), 12345, 2, 2, false},
        ReadingCase{"LeadingBlanksAndSign", reads({"  +42", " 42\n"}), 42, 2, 2, false},
        ReadingCase{"NegativeTextNeverSettles", std::vector<fake::Sample>(20, fake::text("-5")), -1,
                    20, 20, true},
        ReadingCase{"LettersParseAsZero", reads({"abc\n", "xyz\n"}), 0, 2, 2, false},
        ReadingCase{"HexIsNotRead", reads({"0x1F\n", "0\n"}), 0, 2, 2, false},
        ReadingCase{"DigitsBeforeALetter", reads({"12a\n", "12\n"}), 12, 2, 2, false},
        ReadingCase{"TextMinusOneIsUnusable", reads({"-1\n"}), -1, 1, 1, false}),
    [](const auto& test) { return std::string(test.param.name); });

struct Pair {
  const char* previous;
  const char* current;
};

void PrintTo(const Pair& p, std::ostream* os) {
  *os << p.previous << " then " << p.current;
}

std::string pair_name(const ::testing::TestParamInfo<Pair>& test) {
  return std::string("After") + test.param.previous + "Then" + test.param.current;
}

class StablePair : public SensorTest, public ::testing::WithParamInterface<Pair> {};

TEST_P(StablePair, SettlesOnTheSecondSample) {
  bind_sensor(reads({GetParam().previous, GetParam().current}));
  led("0\n");
  EXPECT_EQ(light_sensor_get_data_raw(), std::stoi(GetParam().current));
  EXPECT_EQ(fake.count(Call::kRead), 2);
}

INSTANTIATE_TEST_SUITE_P(Window, StablePair,
                         ::testing::Values(Pair{"0", "0"}, Pair{"1", "1"}, Pair{"0", "1"},
                                           Pair{"1", "2"}, Pair{"49", "49"}, Pair{"49", "50"},
                                           Pair{"50", "50"}, Pair{"51", "50"}, Pair{"98", "100"},
                                           Pair{"102", "100"}, Pair{"100", "102"},
                                           Pair{"100", "103"}, Pair{"980", "1000"},
                                           Pair{"1020", "1000"}, Pair{"64224", "65535"},
                                           Pair{"99999", "99999"}),
                         pair_name);

class UnstablePair : public SensorTest, public ::testing::WithParamInterface<Pair> {};

TEST_P(UnstablePair, NeedsAThirdSample) {
  // The third sample repeats the second, so the reading settles on it.
  bind_sensor(reads({GetParam().previous, GetParam().current, GetParam().current}));
  led("0\n");
  EXPECT_EQ(light_sensor_get_data_raw(), std::stoi(GetParam().current));
  EXPECT_EQ(fake.count(Call::kRead), 3);
}

INSTANTIATE_TEST_SUITE_P(Window, UnstablePair,
                         ::testing::Values(Pair{"2", "1"}, Pair{"1", "0"}, Pair{"50", "49"},
                                           Pair{"52", "50"}, Pair{"100", "98"}, Pair{"100", "104"},
                                           Pair{"103", "100"}, Pair{"979", "1000"},
                                           Pair{"1021", "1000"}, Pair{"64223", "65535"}),
                         pair_name);

TEST_F(SensorTest, ReadingWithoutSensorReadsNothingAndAddsNoWarning) {
  EXPECT_EQ(light_sensor_get_data_raw(), -1);
  EXPECT_EQ(fake.count(Call::kRead), 0);
  ASSERT_EQ(log_texts().size(), 1u);
  EXPECT_EQ(log_texts()[0], open_failed(kDriverDir)) << "only the failed open is logged";
}

TEST_F(SensorTest, EachSampleIsReadThenRewoundThenChecked) {
  bind_sensor(reads({"65535", "65535"}));
  led("0\n");
  ASSERT_EQ(light_sensor_get_data_raw(), 65535);

  std::vector<Call> sample_calls;
  for (const fake::Event& event : fake.events()) {
    if (event.call == Call::kRead || event.call == Call::kLseek || event.call == Call::kFopen) {
      sample_calls.push_back(event.call);
    }
  }
  const std::vector<Call> expected = {Call::kRead, Call::kLseek, Call::kFopen,
                                      Call::kRead, Call::kLseek, Call::kFopen};
  EXPECT_EQ(sample_calls, expected);
}

TEST_F(SensorTest, FailedSeekStillUsesTheBytesRead) {
  // The first sample is used although its rewind fails; the position stays
  // behind "100", so the second read gets the rest of that text (nothing,
  // parsed as 0) and only the third and fourth read the attribute anew.
  bind_sensor(reads({"100", "100", "100"}));
  fake.fail(Call::kLseek, 1);
  EXPECT_EQ(light_sensor_get_data_raw(), 100);
  EXPECT_EQ(fake.count(Call::kRead), 4);
  EXPECT_EQ(fake.overruns(), 0);
}

TEST_F(SensorTest, EveryReadingStartsAfreshFromTheStartOfTheAttribute) {
  // Without the rewind the second reading would get the rest of "100\n".
  bind_sensor(reads({"100\n", "100\n", "200\n", "200\n"}));
  EXPECT_EQ(light_sensor_get_data_raw(), 100);
  EXPECT_EQ(light_sensor_get_data_raw(), 200);
}

TEST_F(SensorTest, FullScaleSampleIsJudgedByTheLedAtThatMoment) {
  bind_sensor(reads({"65535", "65535", "65535", "65535"}));
  led("255\n");
  EXPECT_EQ(light_sensor_get_data_raw(), -1);
  EXPECT_EQ(fake.count(Call::kRead), 1);
  led("1\n");
  EXPECT_EQ(light_sensor_get_data_raw(), 65535);
}

}  // namespace
}  // namespace sensor_test
