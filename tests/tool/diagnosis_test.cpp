// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The lightsensor tool's diagnosis for evidence the simulator cannot stage
// (what the library logged could not be caught; the device appeared between
// the failure and the second look) and, over every pairing of the library's
// evidence with a second look's finding, that the problem line never names a
// cause that the library's own evidence contradicts; where the two differ,
// the explanation says what the second look's finding is then worth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "common/keyed_table.h"
#include "device.h"
#include "diagnosis.h"

namespace {

using tool::Diagnosis;
using tool::FailureSeen;
using tool::Finding;
using tool::LibraryReading;
using tool::LookEnd;
using tool::Sample;
using tool::SecondLook;
using Holds = tool::LibraryReading::Holds;

const std::string kDriverDir = device::kDriverDir;
const std::string kDataRaw = device::data_raw(device::kSensorDevice);
const std::string kLongLink = "1-0044-ambient-light-left";  // 25 characters: too long
// A message of the library's as the tool catches it: without its newline.
std::string as_caught(const std::string& message) {
  return message.substr(0, message.size() - 1);
}

const std::string kUnstable = as_caught(device::kUnstableMessage);
const std::string kOpenFailed = as_caught(device::open_failed(kDataRaw));

LibraryReading library_saw(bool log_seen, std::vector<std::string> log, Holds holds) {
  LibraryReading seen;
  seen.result = -1;
  seen.log_seen = log_seen;
  seen.log = std::move(log);
  seen.holds = holds;
  seen.held_path = holds == Holds::directory ? kDriverDir : kDataRaw;
  return seen;
}

Sample read_as(int value) {
  Sample sample;
  sample.read = true;
  sample.parsed = value;
  sample.value = value;
  return sample;
}

Sample failed_read() {
  Sample sample;
  sample.error = EIO;
  return sample;
}

SecondLook listed_device() {
  SecondLook found;
  found.driver_dir = kDriverDir;
  found.driver_dir_listed = true;
  found.device_link = "1-0044";
  found.data_raw_path = kDataRaw;
  found.data_raw_opens = true;
  found.led_readable = true;
  return found;
}

// A second look that found `what`, staged as take_second_look() records it:
// one row for each finding (common/keyed_table.h), so that every finding is
// staged.
struct Staging {
  Finding what;
  void (*stage)(SecondLook& found);  // found: listed_device() to begin with
};

void unlisted(SecondLook& found, int error) {
  found = SecondLook{};
  found.driver_dir = kDriverDir;
  found.driver_dir_error = error;
}

constexpr common::KeyedTable<Finding, Staging> kStagings = {{
    {Finding::no_driver_dir, [](SecondLook& found) { unlisted(found, ENOENT); }},
    {Finding::driver_dir_is_file,
     [](SecondLook& found) {
       unlisted(found, ENOTDIR);
       found.driver_dir_is_file = true;
       found.samples = {read_as(400), read_as(400)};
       found.ended = LookEnd::settled;
       found.result = 400;
     }},
    {Finding::driver_dir_unlistable, [](SecondLook& found) { unlisted(found, EACCES); }},
    {Finding::no_device_link,
     [](SecondLook& found) {
       found.device_link.clear();
       found.data_raw_path.clear();
       found.data_raw_opens = false;
     }},
    {Finding::name_too_long,
     [](SecondLook& found) {
       found.device_link = kLongLink;
       found.data_raw_path = device::data_raw(kLongLink);
       found.path_fits = false;
       found.data_raw_opens = false;
     }},
    {Finding::no_data_raw,
     [](SecondLook& found) {
       found.data_raw_opens = false;
       found.data_raw_error = ENOENT;
     }},
    {Finding::read_fails,
     [](SecondLook& found) {
       found.samples = {failed_read()};
       found.ended = LookEnd::first_unusable;
     }},
    {Finding::full_scale_rejected,
     [](SecondLook& found) {
       Sample rejected = read_as(65535);
       rejected.value = -1;
       found.samples = {rejected};
       found.ended = LookEnd::first_unusable;
       found.led_brightness = 255;
     }},
    {Finding::reads_minus_one,
     [](SecondLook& found) {
       found.samples = {read_as(-1)};
       found.ended = LookEnd::first_unusable;
     }},
    {Finding::reads_negative,
     [](SecondLook& found) {
       found.samples.assign(20, read_as(-5));
       found.ended = LookEnd::no_stable_pair;
     }},
    {Finding::no_stable_pair,
     [](SecondLook& found) {
       for (int i = 0; i < 20; ++i) {
         found.samples.push_back(read_as(i % 2 == 0 ? 300 : 600));
       }
       found.ended = LookEnd::no_stable_pair;
     }},
    {Finding::settles,
     [](SecondLook& found) {
       found.samples = {read_as(400), read_as(400)};
       found.ended = LookEnd::settled;
       found.result = 400;
     }},
}};
static_assert(common::in_key_order(kStagings, &Staging::what));

SecondLook look_that_found(Finding what) {
  SecondLook found = listed_device();
  common::row_of(kStagings, what).stage(found);
  return found;
}

struct Evidence {
  const char* name;
  LibraryReading library;
  FailureSeen seen;
  // A problem line may only begin with one of these: the causes this
  // evidence allows, or the library's own account of the failure.
  std::vector<std::string> heads;
};

std::vector<Evidence> every_kind_of_evidence() {
  return {
      {"log not caught",
       library_saw(false, {}, Holds::file),
       FailureSeen::unknown,
       {"the reading failed; a second look "}},
      {"failed open logged",
       library_saw(true, {kOpenFailed}, Holds::nothing),
       FailureSeen::open_failed,
       {"the driver directory ", "the device link name ", "cannot open ",
        "the library failed to open "}},
      {"nothing logged, directory held",
       library_saw(true, {}, Holds::directory),
       FailureSeen::no_device_link,
       {"the driver directory cannot be listed", "no device is bound",
        "the library found no device link"}},
      {"nothing logged, data_raw held",
       library_saw(true, {}, Holds::file),
       FailureSeen::unusable_samples,
       {"reading ", "the sensor is at full scale", std::string(kDataRaw) + " reads as -1",
        "the reading ended on an unusable sample, not for want of settling"}},
      {"unstable warning logged",
       library_saw(true, {kUnstable}, Holds::file),
       FailureSeen::did_not_settle,
       {"the samples did not settle", kDataRaw + " reads as -"}},
      {"a message the library never logs",
       library_saw(true, {"hello"}, Holds::file),
       FailureSeen::unknown,
       {"the reading failed; a second look "}},
      {"nothing logged, descriptors unseen",
       library_saw(true, {}, Holds::unknown),
       FailureSeen::unknown,
       {"the reading failed; a second look "}},
  };
}

// The evidence above holds each kind of failure the library's evidence
// can show.
TEST(ToolDiagnosis, EvidenceOfEveryKindIsStaged) {
  const std::vector<Evidence> evidence = every_kind_of_evidence();
  for (const FailureSeen seen : common::all_keys<FailureSeen>()) {
    EXPECT_TRUE(std::any_of(evidence.begin(), evidence.end(),
                            [seen](const Evidence& each) { return each.seen == seen; }))
        << "no evidence of failure kind " << tool::failure_seen_name(seen);
  }
}

bool begins_with_one_of(const std::string& text, const std::vector<std::string>& heads) {
  for (const std::string& head : heads) {
    if (text.rfind(head, 0) == 0) {
      return true;
    }
  }
  return false;
}

TEST(ToolDiagnosis, NamesNoCauseTheLibrarysEvidenceContradicts) {
  for (const Evidence& evidence : every_kind_of_evidence()) {
    ASSERT_EQ(tool::failure_seen(evidence.library), evidence.seen) << evidence.name;
    for (const Finding what : common::all_keys<Finding>()) {
      const SecondLook found = look_that_found(what);
      ASSERT_EQ(tool::finding(found), what) << evidence.name;
      const Diagnosis diagnosis = tool::diagnose(evidence.library, found);
      EXPECT_TRUE(begins_with_one_of(diagnosis.problem, evidence.heads))
          << evidence.name << ", finding " << static_cast<int>(what) << ": " << diagnosis.problem;
      EXPECT_NE(diagnosis.explanation.find("second look"), std::string::npos)
          << evidence.name << ": the explanation keeps the second look apart";
    }
  }
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Where the two kinds of evidence differ, the explanation ends on what the
// second look's finding is then worth: nothing against the library's own
// account, perhaps not what ended a reading whose evidence is unknown, and,
// when the sensor answered, a failure that had passed.
constexpr char kNotNamed[] = "so it is not named as the cause.";
constexpr char kCameAfter[] = "may not be what ended it.";
constexpr char kPassed[] = "the next reading may well settle.";

TEST(ToolDiagnosis, StatesEachSideWhenTheyDiffer) {
  const struct {
    LibraryReading library;
    Finding what;
    std::string problem;
    // How the explanation ends: what the second look's finding is worth.
    std::string note;
  } cases[] = {
      {library_saw(false, {}, Holds::file), Finding::settles,
       "the reading failed; a second look found the sensor answering and settling, so the "
       "failure was transient",
       kPassed},
      {library_saw(false, {}, Holds::file), Finding::no_stable_pair,
       "the reading failed; a second look found that the samples did not settle", kCameAfter},
      {library_saw(true, {kOpenFailed}, Holds::nothing), Finding::settles,
       "the library failed to open " + kDataRaw +
           " (it logged so); a second look found the sensor answering and settling, so the "
           "failure was transient",
       kPassed},
      // A failed open of another path than the one the finding makes fail.
      {library_saw(true, {kOpenFailed}, Holds::nothing), Finding::no_driver_dir,
       "the library failed to open " + kDataRaw +
           " (it logged so); a second look found that the driver directory " + kDriverDir +
           " does not exist",
       kNotNamed},
      {library_saw(true, {kOpenFailed}, Holds::nothing), Finding::name_too_long,
       "the library failed to open " + kDataRaw +
           " (it logged so); a second look found that the device link name '" + kLongLink +
           "' is too long for the library (25 characters, at most 24)",
       kNotNamed},
      {library_saw(true, {}, Holds::directory), Finding::settles,
       "the library found no device link and opened the driver directory in its place; a "
       "second look found the sensor answering and settling, so the failure was transient",
       kPassed},
      {library_saw(true, {}, Holds::file), Finding::no_data_raw,
       std::string("the reading ended on an unusable sample, not for want of settling (the "
                   "library logged no warning); a second look could not open ") +
           kDataRaw + " (No such file or directory)",
       kNotNamed},
      {library_saw(true, {kUnstable}, Holds::file), Finding::read_fails,
       std::string("the samples did not settle (the library logged so); a second look found "
                   "that reading ") +
           kDataRaw + " fails (Input/output error)",
       kNotNamed},
  };
  for (const auto& test : cases) {
    const Diagnosis diagnosis = tool::diagnose(test.library, look_that_found(test.what));
    EXPECT_EQ(diagnosis.problem, test.problem);
    EXPECT_TRUE(ends_with(diagnosis.explanation, test.note))
        << test.problem << ": " << diagnosis.explanation;
  }
}

// The library held the file it read where the driver directory belongs,
// and the second look read it too: whatever the library's reading gave,
// that file is named, and a count from it is no sensor's.
TEST(ToolDiagnosis, AFileInPlaceOfTheDriverDirectoryIsNamed) {
  const auto driver_path_held = [](int result, std::vector<std::string> log) {
    LibraryReading library = library_saw(true, std::move(log), Holds::file);
    library.result = result;
    library.held_path = kDriverDir;
    return library;
  };
  const std::string is_file = "the driver directory " + kDriverDir + " is a file, not a directory";
  const struct {
    const char* name;
    LibraryReading library;
    std::string problem;
    std::string explained;  // part of the explanation
  } cases[] = {
      {"a reading of its text", driver_path_held(400, {}),
       is_file + ": the reading comes from " + kDriverDir +
           ", which the library read in place of a sensor",
       "its readings are whatever the file holds, not light"},
      {"text that never settles", driver_path_held(-1, {kUnstable}), is_file,
       "its readings are whatever the file holds, not light"},
      {"text that is unusable", driver_path_held(-1, {}), is_file,
       "its readings are whatever the file holds, not light"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Diagnosis diagnosis =
        tool::diagnose(test.library, look_that_found(Finding::driver_dir_is_file));
    EXPECT_FALSE(diagnosis.ok());
    EXPECT_EQ(diagnosis.problem, test.problem);
    EXPECT_NE(diagnosis.explanation.find(test.explained), std::string::npos)
        << diagnosis.explanation;
  }
}

TEST(ToolDiagnosis, ANegativeCountIsNamedAsWhatKeepsReadingsFromSettling) {
  const Diagnosis diagnosis = tool::diagnose(library_saw(true, {kUnstable}, Holds::file),
                                             look_that_found(Finding::reads_negative));
  EXPECT_EQ(diagnosis.problem, kDataRaw + " reads as -5, a negative count");
  EXPECT_NE(diagnosis.explanation.find("A negative sample never settles a reading"),
            std::string::npos)
      << diagnosis.explanation;
}

TEST(ToolDiagnosis, NothingIsWrongWhenTheReadingWorked) {
  LibraryReading worked = library_saw(true, {}, Holds::file);
  worked.result = 400;
  EXPECT_TRUE(tool::diagnose(worked, look_that_found(Finding::read_fails)).ok());
}

}  // namespace
