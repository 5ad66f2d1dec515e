// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "diagnosis.h"

#include <algorithm>
#include <cerrno>

#include "common/keyed_table.h"
#include "common/message.h"
#include "common/units.h"
#include "device_facts.h"

namespace tool {

using common::error_text;
using common::formatted;

namespace {

using namespace lightsensor;

// A message of the library as it stands in the log: without its newline.
std::string as_logged(const std::string& message) {
  return message.substr(0, message.find_last_not_of('\n') + 1);
}

std::string unstable_message() {
  return as_logged(kUnstableMessage);
}

std::string logs_failed_open(const std::string& path) {
  return "logs \"" + as_logged(formatted(kOpenFailedMessage, path.c_str())) + "\" at LOG_ERR";
}

// The open-failure message up to the path it names.
std::string open_failed_prefix() {
  const std::string text = kOpenFailedMessage;
  return text.substr(0, text.find("%s"));
}

std::string logged_open_failure(const LibraryReading& library) {
  const std::string prefix = open_failed_prefix();
  const auto logged =
      std::find_if(library.log.begin(), library.log.end(),
                   [&prefix](const std::string& message) { return message.rfind(prefix, 0) == 0; });
  return logged == library.log.end() ? "" : logged->substr(prefix.size());
}

bool logged_unstable(const LibraryReading& library) {
  return std::find(library.log.begin(), library.log.end(), unstable_message()) != library.log.end();
}

// The sample that made the tool's own reading end unusable: the failed read
// among the last two samples, if any, else the last one.
const Sample& ending_sample(const SecondLook& found) {
  const Sample& last = found.samples.back();
  if (found.ended == LookEnd::two_unusable && last.read) {
    const Sample& before = found.samples[found.samples.size() - 2];
    if (!before.read) {
      return before;
    }
  }
  return last;
}

// Whether the tool's own reading ended on an unusable sample, the first or
// two in a row.
bool ended_unusable(const SecondLook& found) {
  switch (found.ended) {
    case LookEnd::first_unusable:
    case LookEnd::two_unusable: return true;
    case LookEnd::not_taken:
    case LookEnd::settled:
    case LookEnd::no_stable_pair: return false;
  }
  return false;
}

// Whether the library held the driver directory's path open as a file: it
// read that path in place of data_raw.
bool read_the_driver_path(const LibraryReading& library, const SecondLook& found) {
  return library.holds == LibraryReading::Holds::file && library.held_path == found.driver_dir;
}

std::string led_state(const SecondLook& found) {
  return found.led_readable ? "is at " + std::to_string(found.led_brightness) : "cannot be read";
}

// What holding a descriptor after a failed reading does to the readings
// after it: the library reads what it holds again rather than look anew.
constexpr char kHeldUntilTeardown[] = "every reading returns -1 until light_sensor_teardown()";

// Nothing was held open after a failed open, so the next reading runs
// discovery from the start again.
std::string retried(const std::string& logged) {
  return "every reading " + logged + " and returns -1, and the next reading tries again.";
}

// The rule a reading settles by, as a reading that did not settle broke it.
std::string unsettled() {
  return "no two consecutive samples of " + std::to_string(kSampleLimit) + " came within " +
         std::to_string(kWindowHighPercent - common::kHundredPercent) + "% of each other";
}

// What the library's own evidence shows ended its reading: the name the
// JSON report gives it, the problem line's account of it where the second
// look does not agree, and what it means on its own.
struct FailureRow {
  FailureSeen seen;
  const char* name;
  std::string (*line)(const LibraryReading& library);
  std::string (*meaning)();
};

constexpr common::KeyedTable<FailureSeen, FailureRow> kFailureRows = {{
    {FailureSeen::unknown, "unknown",
     [](const LibraryReading&) -> std::string { return "the reading failed"; },
     []() -> std::string {
       return "What the library showed does not tell what ended its reading.";
     }},
    {FailureSeen::open_failed, "open_failed",
     [](const LibraryReading& library) -> std::string {
       return "the library failed to open " + logged_open_failure(library) + " (it logged so)";
     },
     []() -> std::string { return "That is a failed open: nothing was read."; }},
    {FailureSeen::no_device_link, "no_device_link",
     [](const LibraryReading&) -> std::string {
       return "the library found no device link and opened the driver directory in its place";
     },
     []() -> std::string {
       return "That is what it does when the driver directory lists no device link or cannot "
              "be listed; every reading then returns -1 until light_sensor_teardown().";
     }},
    {FailureSeen::unusable_samples, "unusable_samples",
     [](const LibraryReading&) -> std::string {
       return "the reading ended on an unusable sample, not for want of settling (the library "
              "logged no warning)";
     },
     []() -> std::string {
       return "That means its first sample, or two in a row, were unusable: a failed read of "
              "data_raw, or full scale while the status LED is at " +
              std::to_string(kLedRejectBrightness) +
              " or unreadable. A reading that does not settle logs \"" + unstable_message() + "\".";
     }},
    {FailureSeen::did_not_settle, "did_not_settle",
     [](const LibraryReading&) -> std::string {
       return "the samples did not settle (the library logged so)";
     },
     []() -> std::string { return "That means " + unsettled() + "."; }},
}};
static_assert(common::in_key_order(kFailureRows, &FailureRow::seen));

// What the second look found: the name the JSON report gives it; whether it
// is what stops a reading, asked only when nothing before it in the table
// does; how the library's own evidence shows it where it ended the reading,
// by a failed open of the path it names (null: never by one), by holding
// open the file it names (null: not by that) or else as shown_as (unknown:
// not otherwise); the problem line naming it as the
// cause, the same where it is only what the second look found (null:
// "found that" and the cause), and what it means for the host where it is
// the cause, following from what the library was seen to do.
struct FindingRow {
  Finding what;
  const char* name;
  bool (*stops)(const SecondLook& found);
  std::string (*failed_open)(const SecondLook& found);
  std::string (*held)(const SecondLook& found);
  FailureSeen shown_as;
  std::string (*cause)(const SecondLook& found);
  std::string (*as_found)(const SecondLook& found);
  std::string (*meaning)(FailureSeen seen, const SecondLook& found);
};

constexpr common::KeyedTable<Finding, FindingRow> kFindingRows = {{
    {Finding::no_driver_dir, "no_driver_dir",
     [](const SecondLook& found) {
       return !found.driver_dir_listed && found.driver_dir_error == ENOENT;
     },
     [](const SecondLook& found) { return found.driver_dir; }, nullptr, FailureSeen::unknown,
     [](const SecondLook& found) {
       return "the driver directory " + found.driver_dir + " does not exist";
     },
     nullptr,
     [](FailureSeen, const SecondLook& found) {
       return "The " + std::string(kDriverName) + " driver is not loaded (or not on the " +
              kBusName +
              " bus), so there is nothing to open: " + retried(logs_failed_open(found.driver_dir));
     }},
    {Finding::driver_dir_is_file, "driver_dir_is_file",
     [](const SecondLook& found) { return found.driver_dir_is_file; }, nullptr,
     // The library reads that file in place of a sensor, and holds it.
     [](const SecondLook& found) { return found.driver_dir; }, FailureSeen::unknown,
     [](const SecondLook& found) {
       return "the driver directory " + found.driver_dir + " is a file, not a directory";
     },
     nullptr,
     [](FailureSeen, const SecondLook&) -> std::string {
       return "The library opens that path itself when it cannot list it and reads the file as "
              "it reads data_raw: its readings are whatever the file holds, not light, and stay "
              "so until light_sensor_teardown(), and after it for as long as the path is a "
              "file.";
     }},
    {Finding::driver_dir_unlistable, "driver_dir_unlistable",
     [](const SecondLook& found) { return !found.driver_dir_listed; },
     // The directory itself is opened in place of a sensor: that open fails
     // too, or the library holds it.
     [](const SecondLook& found) { return found.driver_dir; }, nullptr, FailureSeen::no_device_link,
     [](const SecondLook& found) {
       return "the driver directory cannot be listed (" + error_text(found.driver_dir_error) + ")";
     },
     nullptr,
     [](FailureSeen seen, const SecondLook& found) -> std::string {
       if (seen == FailureSeen::open_failed) {
         return "The library opens the directory itself when it cannot list it, and that open "
                "failed too: nothing is held open, " +
                retried(logs_failed_open(found.driver_dir));
       }
       return std::string(
                  "The library opened the directory itself in place of a sensor, as it "
                  "does when it cannot list it: ") +
              kHeldUntilTeardown + ", and only the reading after that lists the directory again.";
     }},
    {Finding::no_device_link, "no_device_link",
     [](const SecondLook& found) { return found.device_link.empty(); }, nullptr, nullptr,
     FailureSeen::no_device_link,
     [](const SecondLook&) {
       return "no device is bound to the " + std::string(kDriverName) + " driver";
     },
     nullptr,
     [](FailureSeen, const SecondLook&) -> std::string {
       return std::string("The library holds the driver directory open in place of a sensor: ") +
              kHeldUntilTeardown + ", so a device bound later is only found after it.";
     }},
    {Finding::name_too_long, "name_too_long",
     [](const SecondLook& found) { return !found.path_fits; },
     // The part of the path that fits the library's buffer.
     [](const SecondLook& found) { return found.data_raw_path.substr(0, kPathBufferSize - 1); },
     nullptr, FailureSeen::unknown,
     [](const SecondLook& found) {
       return "the device link name '" + found.device_link + "' is too long for the library (" +
              std::to_string(found.device_link.size()) + " characters, at most " +
              std::to_string(longest_link_name()) + ")";
     },
     nullptr,
     [](FailureSeen, const SecondLook&) {
       return "Nothing is opened: " +
              retried("logs a failed open of the part of the path that fits");
     }},
    {Finding::no_data_raw, "no_data_raw",
     [](const SecondLook& found) { return !found.data_raw_opens; },
     [](const SecondLook& found) { return found.data_raw_path; }, nullptr, FailureSeen::unknown,
     [](const SecondLook& found) {
       return "cannot open " + found.data_raw_path + " (" + error_text(found.data_raw_error) + ")";
     },
     [](const SecondLook& found) {
       return "could not open " + found.data_raw_path + " (" + error_text(found.data_raw_error) +
              ")";
     },
     [](FailureSeen, const SecondLook& found) {
       return "The first device link, '" + found.device_link +
              "', leads to no readable data_raw: nothing is held open, " +
              retried(logs_failed_open(found.data_raw_path));
     }},
    {Finding::read_fails, "read_fails",
     [](const SecondLook& found) { return ended_unusable(found) && !ending_sample(found).read; },
     nullptr, nullptr, FailureSeen::unusable_samples,
     [](const SecondLook& found) {
       return "reading " + found.data_raw_path + " fails (" +
              error_text(ending_sample(found).error) + ")";
     },
     nullptr,
     [](FailureSeen, const SecondLook& found) {
       return "The library keeps " + found.data_raw_path +
              " open and reads it again at the next reading: an unusable first sample, or two in "
              "a row, end a reading with -1.";
     }},
    {Finding::full_scale_rejected, "full_scale_rejected",
     [](const SecondLook& found) {
       return ended_unusable(found) && ending_sample(found).rejected_full_scale();
     },
     nullptr, nullptr, FailureSeen::unusable_samples,
     [](const SecondLook& found) {
       return "the sensor is at full scale and the status LED " + led_state(found);
     },
     nullptr,
     [](FailureSeen, const SecondLook&) {
       return "A full-scale sample (" + std::to_string(kFullScale) +
              ") only counts while the status LED can be read and is not at " +
              std::to_string(kLedRejectBrightness) +
              ", so every reading returns -1 while the light saturates the sensor.";
     }},
    {Finding::reads_minus_one, "reads_minus_one", ended_unusable, nullptr, nullptr,
     FailureSeen::unusable_samples,
     [](const SecondLook& found) { return found.data_raw_path + " reads as -1"; }, nullptr,
     [](FailureSeen, const SecondLook&) -> std::string {
       return "The library cannot tell that text from a failed read.";
     }},
    {Finding::reads_negative, "reads_negative",
     [](const SecondLook& found) {
       return found.ended == LookEnd::no_stable_pair && found.samples.back().value < kNoSample;
     },
     nullptr, nullptr, FailureSeen::did_not_settle,
     [](const SecondLook& found) {
       return found.data_raw_path + " reads as " + std::to_string(found.samples.back().parsed) +
              ", a negative count";
     },
     nullptr,
     [](FailureSeen, const SecondLook&) {
       return "A negative sample never settles a reading, as the window around it holds no "
              "value: while data_raw shows a negative count, every reading takes " +
              std::to_string(kSampleLimit) + " samples, logs \"" + unstable_message() +
              "\" and returns -1.";
     }},
    {Finding::no_stable_pair, "no_stable_pair",
     [](const SecondLook& found) { return found.ended == LookEnd::no_stable_pair; }, nullptr,
     nullptr, FailureSeen::did_not_settle,
     [](const SecondLook&) -> std::string { return "the samples did not settle"; }, nullptr,
     [](FailureSeen, const SecondLook&) {
       return "The light flickers or changes faster than a reading can settle: " + unsettled() +
              ".";
     }},
    // Never a cause: what ended the reading had passed.
    {Finding::settles, "settles",
     [](const SecondLook& found) { return found.ended == LookEnd::settled; }, nullptr, nullptr,
     FailureSeen::unknown, nullptr,
     [](const SecondLook&) -> std::string {
       return "found the sensor answering and settling, so the failure was transient";
     },
     [](FailureSeen, const SecondLook&) -> std::string {
       return "By the time of the second look what ended the reading had passed; the next "
              "reading may well settle.";
     }},
}};
static_assert(common::in_key_order(kFindingRows, &FindingRow::what));

const FailureRow& row_of(FailureSeen seen) {
  return common::row_of(kFailureRows, seen);
}

const FindingRow& row_of(Finding what) {
  return common::row_of(kFindingRows, what);
}

// Whether the second look found what the library's evidence shows; for a
// failed open, of the very path the library logged; for a file the library
// reads in place of a sensor, that it held that file.
bool agrees(FailureSeen seen, const LibraryReading& library, const FindingRow& look,
            const SecondLook& found) {
  if (look.held != nullptr) {
    return library.holds == LibraryReading::Holds::file && library.held_path == look.held(found);
  }
  if (seen == FailureSeen::open_failed) {
    return look.failed_open != nullptr && look.failed_open(found) == logged_open_failure(library);
  }
  return seen != FailureSeen::unknown && seen == look.shown_as;
}

// What the explanation says of the two kinds of evidence: they agree on a
// cause; the library's evidence tells none; they differ.
constexpr char kAgreed[] = "The library's evidence and the second look agree.";
constexpr char kLookedAfter[] =
    "The second look came after the failure, so what it found may not be what ended it.";
constexpr char kDisagreed[] =
    "What the second look found does not agree with that, so it is not named as the cause.";

// The second look's finding as the second half of a problem line.
std::string as_found(const FindingRow& row, const SecondLook& found) {
  return row.as_found != nullptr ? row.as_found(found) : "found that " + row.cause(found);
}

// A reading that worked, from the file the library held in place of the
// driver directory.
Diagnosis from_the_driver_path(const LibraryReading& library, const SecondLook& found) {
  const FindingRow& look = row_of(Finding::driver_dir_is_file);
  const std::string problem = "the reading comes from " + library.held_path +
                              ", which the library read in place of a sensor";
  if (finding(found) == Finding::driver_dir_is_file) {
    return {look.cause(found) + ": " + problem,
            std::string(kAgreed) + " " + look.meaning(FailureSeen::unknown, found)};
  }
  return {problem + "; a second look " + as_found(row_of(finding(found)), found),
          "The library opens the driver directory's path itself when it cannot list it. The "
          "second look came after the reading, so what it found may not be what the library "
          "read."};
}

}  // namespace

FailureSeen failure_seen(const LibraryReading& library) {
  if (!library.log_seen) {
    return FailureSeen::unknown;
  }
  if (!logged_open_failure(library).empty()) {
    return FailureSeen::open_failed;
  }
  if (logged_unstable(library)) {
    return FailureSeen::did_not_settle;
  }
  if (!library.log.empty()) {
    return FailureSeen::unknown;  // a message the library does not log: something else spoke
  }
  switch (library.holds) {
    case LibraryReading::Holds::directory: return FailureSeen::no_device_link;
    case LibraryReading::Holds::file: return FailureSeen::unusable_samples;
    case LibraryReading::Holds::nothing:
    case LibraryReading::Holds::unknown: return FailureSeen::unknown;
  }
  return FailureSeen::unknown;
}

Finding finding(const SecondLook& found) {
  for (const FindingRow& row : kFindingRows) {
    if (row.stops(found)) {
      return row.what;
    }
  }
  return Finding::settles;  // not reached: a look that ended otherwise settled
}

Diagnosis diagnose(const LibraryReading& library, const SecondLook& found) {
  if (library.result >= 0) {
    return read_the_driver_path(library, found) ? from_the_driver_path(library, found)
                                                : Diagnosis{};
  }
  const FailureSeen seen = failure_seen(library);
  const Finding what = finding(found);
  const FindingRow& look = row_of(what);
  if (agrees(seen, library, look, found)) {
    return {look.cause(found), std::string(kAgreed) + " " + look.meaning(seen, found)};
  }
  const FailureRow& evidence = row_of(seen);
  const std::string note = what == Finding::settles       ? look.meaning(seen, found)
                           : seen == FailureSeen::unknown ? kLookedAfter
                                                          : kDisagreed;
  return {evidence.line(library) + "; a second look " + as_found(look, found),
          evidence.meaning() + " " + note};
}

const char* failure_seen_name(FailureSeen seen) {
  return row_of(seen).name;
}

const char* finding_name(Finding what) {
  return row_of(what).name;
}

}  // namespace tool
