// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Settled readings: sampling, parsing, the stability window, the limits.
#include <string>
#include <utility>
#include <vector>

#include "sensor_fixture.h"

namespace sensor_test {
namespace {

using fake::Call;
using lightsensor::kFullScale;

// A sequence of attribute texts and what one reading over it must give,
// each part named where a row states it:
//   Sequence("Name", samples).gives(100).reads(2).seeks(2)
struct ReadingCase {
  // Doubles as the suffix of the generated test name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  std::vector<fake::Sample> samples;
  int32_t result = 0;
  int read_count = 0;
  // Kept apart from read_count because a failed read is not followed by a rewind: 100, failure,
  // 100, 100 makes four reads but three seeks.
  int seek_count = 0;
  // True where the reading must log the unstable message, exactly once; otherwise the log must
  // stay empty.
  bool warning = false;
  const char* led = "0\n";  // full scale accepted

  ReadingCase gives(int32_t value) const { return with(&ReadingCase::result, value); }
  ReadingCase reads(int count) const { return with(&ReadingCase::read_count, count); }
  ReadingCase seeks(int count) const { return with(&ReadingCase::seek_count, count); }
  ReadingCase warns() const { return with(&ReadingCase::warning, true); }
  ReadingCase led_reads(const char* text) const { return with(&ReadingCase::led, text); }

 private:
  // Pointer to a data member of type Field, which lets one with() serve all the setters.
  template <typename Field>
  using Member = Field ReadingCase::*;

  // Field and Value are deduced separately, so the value only has to be assignable to the member,
  // not have its exact type.
  template <typename Field, typename Value>
  ReadingCase with(Member<Field> field, Value value) const {
    // Changes a copy, so the setters are const and can be chained on the temporary that Sequence()
    // returns.
    ReadingCase changed = *this;
    changed.*field = value;
    return changed;
  }
};

// Fills the first two members and leaves the rest at their defaults, so a row that omits gives()
// expects 0 and one that omits led_reads() has full scale accepted.
ReadingCase Sequence(const char* name, std::vector<fake::Sample> samples) {
  return ReadingCase{name, std::move(samples)};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadingCase; failures then show the row's name instead of raw bytes.
void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << c.name;
}

class Reading : public SensorTest, public ::testing::WithParamInterface<ReadingCase> {};

// Checks the call counts as well as the result, because many rows give -1 and differ only in how
// many samples were taken before giving up.
TEST_P(Reading, ReturnsTheLaterSampleOfTheFirstStablePair) {
  const ReadingCase& c = GetParam();
  bind_sensor(c.samples);
  led(c.led);

  EXPECT_EQ(light_sensor_get_data_raw(), c.result);

  EXPECT_EQ(fake.count(Call::kRead), c.read_count);
  EXPECT_EQ(fake.count(Call::kLseek), c.seek_count);
  // Guards the script length: a library that sampled on after the last scripted text would be
  // caught here.
  EXPECT_EQ(fake.overruns(), 0) << "read past the scripted samples";
  // Five bytes hold the largest full-scale text, "65535", without its newline; "123456\n" is
  // therefore seen as 12345.
  for (const fake::Event& read : fake.events_of(Call::kRead)) {
    EXPECT_EQ(read.count, 5u) << "every read asks for 5 bytes";
  }
  for (const fake::Event& seek : fake.events_of(Call::kLseek)) {
    EXPECT_EQ(seek.offset, 0);
    EXPECT_EQ(seek.whence, SEEK_SET);
  }
  if (c.warning) {
    // Asserted rather than expected, since the next lines index the first record.
    ASSERT_EQ(fake.logs().size(), 1u);
    EXPECT_EQ(fake.logs()[0].priority, kLogWarning);
    EXPECT_EQ(fake.logs()[0].text, kUnstableMessage);
  } else {
    EXPECT_TRUE(fake.logs().empty());
  }
}

// One failed read as a script of its own, so that it can be joined to other scripts with +.
std::vector<fake::Sample> fail() {
  return reads({nullptr});
}

// The rows pin these rules. An unusable first sample, failed or rejected, ends the reading at
// once. Later a single one is tolerated but breaks the pair, so the next good sample has nothing
// to settle against; two in a row end the reading without a warning. Twenty reads are the limit,
// and running into it unsettled warns. alternating(18, ...) ends on "200", so one more "200"
// settles on read 19; alternating(19, ...) ends on "100", so one more "100" settles on read 20,
// the last permitted.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Reading,
    ::testing::Values(
        Sequence("SteadyValue", reads({"100\n", "100\n"})).gives(100).reads(2).seeks(2),
        Sequence("FlickerNeverSettles", alternating(20, "100", "200"))
            .gives(-1)
            .reads(20)
            .seeks(20)
            .warns(),
        Sequence("FirstReadFails", fail()).gives(-1).reads(1).seeks(0),
        Sequence("FirstSampleRejectedFullScale", reads({"65535"}))
            .led_reads("255\n")
            .gives(-1)
            .reads(1)
            .seeks(1),
        Sequence("AcceptedFullScaleTwice", reads({"65535", "65535"}))
            .gives(kFullScale)
            .reads(2)
            .seeks(2),
        Sequence("SampleAfterAFailureCannotSettle", reads({"100", nullptr, "100", "100"}))
            .gives(100)
            .reads(4)
            .seeks(3),
        Sequence("TwoFailuresInARow", reads({"100", nullptr, nullptr})).gives(-1).reads(3).seeks(1),
        Sequence("RejectedFullScaleTwiceInARow", reads({"100", "65535", "65535"}))
            .led_reads("255\n")
            .gives(-1)
            .reads(3)
            .seeks(3),
        Sequence("SettlesOnTheNineteenth", alternating(18, "100", "200") + reads({"200"}))
            .gives(200)
            .reads(19)
            .seeks(19),
        Sequence("SettlesOnTheTwentieth", alternating(19, "100", "200") + reads({"100"}))
            .gives(100)
            .reads(20)
            .seeks(20),
        Sequence("TwentiethReadFails", alternating(19, "100", "200") + fail())
            .gives(-1)
            .reads(20)
            .seeks(19)
            .warns(),
        Sequence("LastTwoReadsFail", alternating(18, "100", "200") + fail() + fail())
            .gives(-1)
            .reads(20)
            .seeks(18),
        Sequence("FailureThenValueAtTheLimit",
                 alternating(18, "100", "200") + fail() + reads({"100"}))
            .gives(-1)
            .reads(20)
            .seeks(19)
            .warns(),
        Sequence("EmptyReadsParseAsZero", reads({"", ""})).gives(0).reads(2).seeks(2),
        Sequence("EmptyReadAfterAValueIsZero", reads({"100", "", "0"})).gives(0).reads(3).seeks(3),
        Sequence("OnlyFiveBytesAreRead", reads({"65535\n", "65535\n"}))
            .gives(kFullScale)
            .reads(2)
            .seeks(2),
        Sequence("SixDigitsAreCutToFive", reads({"123456\n", "123459\n"}))
            .gives(12345)
            .reads(2)
            .seeks(2),
        Sequence("LeadingBlanksAndSign", reads({"  +42", " 42\n"})).gives(42).reads(2).seeks(2),
        Sequence("NegativeTextNeverSettles", std::vector<fake::Sample>(20, fake::text("-5")))
            .gives(-1)
            .reads(20)
            .seeks(20)
            .warns(),
        Sequence("LettersParseAsZero", reads({"abc\n", "xyz\n"})).gives(0).reads(2).seeks(2),
        Sequence("HexIsNotRead", reads({"0x1F\n", "0\n"})).gives(0).reads(2).seeks(2),
        Sequence("DigitsBeforeALetter", reads({"12a\n", "12\n"})).gives(12).reads(2).seeks(2),
        Sequence("TextMinusOneIsUnusable", reads({"-1\n"})).gives(-1).reads(1).seeks(1)),
    [](const auto& test) { return std::string(test.param.name); });

// Kept as text because the same strings feed the attribute and form the test name.
struct Pair {
  const char* previous;
  const char* current;
};

void PrintTo(const Pair& p, std::ostream* os) {
  *os << p.previous << " then " << p.current;
}

// Gives names such as After49Then50. A minus sign in a text would make the name invalid for
// GoogleTest.
std::string pair_name(const ::testing::TestParamInfo<Pair>& test) {
  return std::string("After") + test.param.previous + "Then" + test.param.current;
}

class StablePair : public SensorTest, public ::testing::WithParamInterface<Pair> {};

TEST_P(StablePair, SettlesOnTheSecondSample) {
  bind_sensor(reads({GetParam().previous, GetParam().current}));
  // Needed by the pairs that end in 65535, which would otherwise depend on a missing LED file.
  led("0\n");
  EXPECT_EQ(light_sensor_get_data_raw(), std::stoi(GetParam().current));
  EXPECT_EQ(fake.count(Call::kRead), 2);
}

// The rows fit a window scaled from the current sample: previous must lie between 98 and 102
// percent of it, both bounds rounded down. For 103 the lower bound is 100.94, cut to 100, so 100
// then 103 settles; for 65535 it is 64224.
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
  // Would hold even if the first pair had settled, since samples two and three are equal; the read
  // count below is what tells the cases apart.
  EXPECT_EQ(light_sensor_get_data_raw(), std::stoi(GetParam().current));
  EXPECT_EQ(fake.count(Call::kRead), 3);
}

// The near misses of the same window. It is not symmetric: 98 then 100 settles, but 100 then 98
// does not, because 102 percent of 98 is 99.96, cut to 99.
INSTANTIATE_TEST_SUITE_P(Window, UnstablePair,
                         ::testing::Values(Pair{"2", "1"}, Pair{"1", "0"}, Pair{"50", "49"},
                                           Pair{"52", "50"}, Pair{"100", "98"}, Pair{"100", "104"},
                                           Pair{"103", "100"}, Pair{"979", "1000"},
                                           Pair{"1021", "1000"}, Pair{"64223", "65535"}),
                         pair_name);

// No driver directory is scripted, so the reading ends before any sample and must not also report
// an unstable sensor.
TEST_F(SensorTest, ReadingWithoutSensorReadsNothingAndAddsNoWarning) {
  EXPECT_EQ(light_sensor_get_data_raw(), -1);
  EXPECT_EQ(fake.count(Call::kRead), 0);
  ASSERT_EQ(log_texts().size(), 1u);
  EXPECT_EQ(log_texts()[0], open_failed(kDriverDir)) << "only the failed open is logged";
}

TEST_F(SensorTest, EachSampleIsReadThenRewoundThenChecked) {
  // Full scale is used because it is the value that makes the library open the LED file, which
  // shows up as the fopen in the sequence.
  bind_sensor(reads({"65535", "65535"}));
  led("0\n");
  ASSERT_EQ(light_sensor_get_data_raw(), kFullScale);

  std::vector<Call> sample_calls;
  for (const fake::Event& event : fake.events()) {
    // Leaves out the calls that find and open the sensor, which come before the first sample.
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
  // The samples seen are 100, 0, 100, 100: neither 100 then 0 nor 0 then 100 is stable, so only
  // the fourth read settles.
  EXPECT_EQ(fake.count(Call::kRead), 4);
  // Three scripted texts are enough for four reads because the second read finds the end of the
  // first text and takes no new one.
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
  // A rejected first sample stops the reading, so three scripted samples remain for the second
  // one.
  EXPECT_EQ(fake.count(Call::kRead), 1);
  // Changed without a teardown in between, so a verdict remembered from the first reading would
  // make the next one fail.
  led("1\n");
  EXPECT_EQ(light_sensor_get_data_raw(), kFullScale);
}

}  // namespace
}  // namespace sensor_test
