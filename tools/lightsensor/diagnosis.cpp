// SPDX-License-Identifier: MIT
#include "diagnosis.h"

#include <algorithm>
#include <cerrno>

#include "device_facts.h"
#include "format.h"

namespace tool {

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
  for (const std::string& message : library.log) {
    if (message.rfind(prefix, 0) == 0) {
      return message.substr(prefix.size());
    }
  }
  return "";
}

bool logged_unstable(const LibraryReading& library) {
  const std::string unstable = unstable_message();
  return std::any_of(library.log.begin(), library.log.end(),
                     [&unstable](const std::string& message) { return message == unstable; });
}

// The sample that made the tool's own reading end unusable: the failed read
// among the last two samples, if any, else the last one.
const Sample& ending_sample(const Inspection& found) {
  const Sample& last = found.samples.back();
  if (found.ended == LookEnd::two_unusable && last.read) {
    const Sample& before = found.samples[found.samples.size() - 2];
    if (!before.read) {
      return before;
    }
  }
  return last;
}

// The path the library logs a failed open of, where the second look's
// finding is what made it fail: the driver directory, opened in place of a
// sensor it cannot list; the part of a too long data_raw path that fits its
// buffer; or data_raw itself.
std::string failed_open_path(Finding found, const Inspection& inspection) {
  switch (found) {
    case Finding::no_driver_dir:
    case Finding::driver_dir_unlistable: return inspection.driver_dir;
    case Finding::name_too_long: return inspection.data_raw_path.substr(0, kPathBufferSize - 1);
    case Finding::no_data_raw: return inspection.data_raw_path;
    default: return "";
  }
}

// Whether the second look found what the library's evidence shows; for a
// failed open, of the very path the library logged.
bool agrees(FailureSeen seen, const LibraryReading& library, Finding found,
            const Inspection& inspection) {
  switch (seen) {
    case FailureSeen::open_failed: {
      const std::string path = failed_open_path(found, inspection);
      return !path.empty() && path == logged_open_failure(library);
    }
    case FailureSeen::no_device_link:
      return found == Finding::driver_dir_unlistable || found == Finding::no_device_link;
    case FailureSeen::unusable_samples:
      return found == Finding::read_fails || found == Finding::full_scale_rejected ||
             found == Finding::reads_minus_one;
    case FailureSeen::did_not_settle: return found == Finding::no_stable_pair;
    case FailureSeen::unknown: return false;
  }
  return false;
}

std::string led_state(const Inspection& found) {
  return found.led_readable ? "is at " + std::to_string(found.led_brightness) : "cannot be read";
}

// The finding as a cause, in the words the problem line uses.
std::string finding_text(Finding what, const Inspection& found) {
  switch (what) {
    case Finding::no_driver_dir:
      return "the driver directory " + found.driver_dir + " does not exist";
    case Finding::driver_dir_unlistable:
      return "the driver directory cannot be listed (" + error_text(found.driver_dir_error) + ")";
    case Finding::no_device_link:
      return "no device is bound to the " + std::string(kDriverName) + " driver";
    case Finding::name_too_long:
      return "the device link name '" + found.device_link + "' is too long for the library (" +
             std::to_string(found.device_link.size()) + " characters, at most " +
             std::to_string(longest_link_name()) + ")";
    case Finding::no_data_raw:
      return "cannot open " + found.data_raw_path + " (" + error_text(found.data_raw_error) + ")";
    case Finding::read_fails:
      return "reading " + found.data_raw_path + " fails (" +
             error_text(ending_sample(found).error) + ")";
    case Finding::full_scale_rejected:
      return "the sensor is at full scale and the status LED " + led_state(found);
    case Finding::reads_minus_one: return found.data_raw_path + " reads as -1";
    case Finding::no_stable_pair: return "the samples did not settle";
    case Finding::settles:
      return "the sensor answering and settling at " + std::to_string(found.result);
  }
  return "";
}

// The finding as what a second look found, for a problem line that keeps
// it apart from the failure itself.
std::string look_phrase(Finding what, const Inspection& found) {
  switch (what) {
    case Finding::driver_dir_unlistable:
      return "could not list the driver directory (" + error_text(found.driver_dir_error) + ")";
    case Finding::no_device_link:
      return "found no device bound to the " + std::string(kDriverName) + " driver";
    case Finding::no_data_raw:
      return "could not open " + found.data_raw_path + " (" + error_text(found.data_raw_error) +
             ")";
    case Finding::full_scale_rejected:
      return "found the sensor at full scale and the status LED " +
             std::string(found.led_readable ? "at " + std::to_string(found.led_brightness)
                                            : "unreadable");
    case Finding::settles:
      return "found the sensor answering and settling, so the failure was transient";
    default: return "found that " + finding_text(what, found);
  }
}

// What the library's evidence says ended the reading, as the first half of
// a problem line.
std::string seen_clause(FailureSeen seen, const LibraryReading& library) {
  switch (seen) {
    case FailureSeen::open_failed:
      return "the library failed to open " + logged_open_failure(library) + " (it logged so)";
    case FailureSeen::no_device_link:
      return "the library found no device link and opened the driver directory in its place";
    case FailureSeen::unusable_samples:
      return "the reading ended on an unusable sample, not for want of settling (the library "
             "logged no warning)";
    case FailureSeen::did_not_settle: return "the samples did not settle (the library logged so)";
    case FailureSeen::unknown: return "the reading failed";
  }
  return "";
}

std::string evidence_sentence(const LibraryReading& library) {
  if (!library.log_seen) {
    return "What the library logged during its reading could not be caught, so what ended it "
           "is not known.";
  }
  std::string text = "During its reading the library logged ";
  if (library.log.empty()) {
    text += "nothing";
  }
  for (size_t i = 0; i < library.log.size(); ++i) {
    text += (i == 0 ? "\"" : ", \"") + library.log[i] + "\"";
  }
  switch (library.holds) {
    case LibraryReading::Holds::directory:
      text += ", and then held a directory open in place of a sensor (" + library.held_path + ")";
      break;
    case LibraryReading::Holds::file:
      text += ", and then held " + library.held_path + " open";
      break;
    case LibraryReading::Holds::nothing: text += ", and then held nothing open"; break;
    case LibraryReading::Holds::unknown: break;
  }
  return text + ".";
}

std::string meaning_sentence(FailureSeen seen) {
  switch (seen) {
    case FailureSeen::open_failed: return " That is a failed open: nothing was read.";
    case FailureSeen::no_device_link:
      return " That is what it does when the driver directory lists no device link or cannot "
             "be listed; every reading then returns -1 until light_sensor_teardown().";
    case FailureSeen::unusable_samples:
      return " So its first sample, or two in a row, were unusable: a failed read of data_raw, "
             "or full scale while the status LED is at " +
             std::to_string(kLedRejectBrightness) +
             " or unreadable. A reading that does not settle logs \"" + unstable_message() + "\".";
    case FailureSeen::did_not_settle:
      return " So " + std::to_string(kSampleLimit) +
             " samples brought no two consecutive ones within " +
             std::to_string(kWindowHighPercent - 100) + "% of each other.";
    case FailureSeen::unknown: return "";
  }
  return "";
}

std::string samples_text(const std::vector<Sample>& samples) {
  std::string text;
  for (const Sample& sample : samples) {
    text += text.empty() ? "" : ", ";
    text += sample.text();
  }
  return text;
}

std::string look_end_text(const Inspection& found) {
  switch (found.ended) {
    case LookEnd::settled: return "settled at " + std::to_string(found.result);
    case LookEnd::first_unusable: return "the first sample was unusable";
    case LookEnd::two_unusable: return "two unusable samples in a row ended it";
    case LookEnd::no_stable_pair:
      return "no stable pair in " + std::to_string(kSampleLimit) + " samples";
    case LookEnd::not_taken: return "not taken";
  }
  return "";
}

std::string look_sentence(Finding what, const Inspection& found) {
  const std::string look =
      " A second look, taken by this tool right after through a descriptor "
      "of its own, ";
  switch (what) {
    case Finding::no_driver_dir: return look + "found no directory " + found.driver_dir + ".";
    case Finding::driver_dir_unlistable:
      return look + "could not list " + found.driver_dir + " (" +
             error_text(found.driver_dir_error) + ").";
    case Finding::no_device_link:
      return look + "listed " + found.driver_dir + " and found no device link in it.";
    case Finding::name_too_long:
      return look + "found the device link '" + found.device_link +
             "', whose data_raw path needs " + std::to_string(found.data_raw_path.size() + 1) +
             " bytes, more than the library's " + std::to_string(kPathBufferSize) +
             "-byte path buffer.";
    case Finding::no_data_raw:
      return look + "could not open " + found.data_raw_path + " (" +
             error_text(found.data_raw_error) + ").";
    default:
      return look + "read " + found.data_raw_path +
             " as the library does: " + samples_text(found.samples) + "; " + look_end_text(found) +
             ".";
  }
}

// Nothing was held open after a failed open, so the next reading runs
// discovery from the start again.
std::string retried(const std::string& logged) {
  return "every reading " + logged + " and returns -1, and the next reading tries again.";
}

// What follows from a cause both kinds of evidence agree on: what the
// library did about it and what its next reading does, as its evidence shows.
std::string consequence_sentence(FailureSeen seen, Finding what, const Inspection& found) {
  switch (what) {
    case Finding::no_driver_dir:
      return " The " + std::string(kDriverName) + " driver is not loaded (or not on the " +
             kBusName +
             " bus), so there is nothing to open: " + retried(logs_failed_open(found.driver_dir));
    case Finding::driver_dir_unlistable:
      if (seen == FailureSeen::open_failed) {
        return " The library opens the directory itself when it cannot list it, and that open "
               "failed too: nothing is held open, " +
               retried(logs_failed_open(found.driver_dir));
      }
      return " The library opened the directory itself in place of a sensor, as it does when it "
             "cannot list it: every reading returns -1 until light_sensor_teardown(), and only "
             "the reading after that lists the directory again.";
    case Finding::no_device_link:
      return std::string(found.module_link ? " Its module link is never taken for a device." : "") +
             " The library holds the driver directory open in place of a sensor: every reading "
             "returns -1 until light_sensor_teardown(), so a device bound later is only found "
             "after it.";
    case Finding::name_too_long:
      return " Nothing is opened: " +
             retried("logs a failed open of the part of the path that fits");
    case Finding::no_data_raw:
      return " The first device link, '" + found.device_link +
             "', leads to no readable data_raw: nothing is held open, " +
             retried(logs_failed_open(found.data_raw_path));
    case Finding::read_fails:
      return " The library keeps " + found.data_raw_path +
             " open and reads it again at the next reading: an unusable first sample, or two in "
             "a row, end a reading with -1.";
    case Finding::full_scale_rejected:
      return " A full-scale sample (" + std::to_string(kFullScale) +
             ") only counts while the status LED can be read and is not at " +
             std::to_string(kLedRejectBrightness) +
             ", so every reading returns -1 while the light saturates the sensor.";
    case Finding::reads_minus_one: return " The library cannot tell that text from a failed read.";
    case Finding::no_stable_pair:
      return " The light flickers or changes faster than a reading can settle.";
    case Finding::settles: return "";
  }
  return "";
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
    default: return FailureSeen::unknown;
  }
}

Finding finding(const Inspection& found) {
  if (!found.driver_dir_listed) {
    return found.driver_dir_error == ENOENT ? Finding::no_driver_dir
                                            : Finding::driver_dir_unlistable;
  }
  if (found.device_link.empty()) {
    return Finding::no_device_link;
  }
  if (!found.path_fits) {
    return Finding::name_too_long;
  }
  if (!found.data_raw_opens) {
    return Finding::no_data_raw;
  }
  switch (found.ended) {
    case LookEnd::settled: return Finding::settles;
    case LookEnd::no_stable_pair: return Finding::no_stable_pair;
    default: break;
  }
  const Sample& ended_on = ending_sample(found);
  if (!ended_on.read) {
    return Finding::read_fails;
  }
  return ended_on.rejected_full_scale() ? Finding::full_scale_rejected : Finding::reads_minus_one;
}

Diagnosis diagnose(const LibraryReading& library, const Inspection& found) {
  if (library.result >= 0) {
    return {};
  }
  const FailureSeen seen = failure_seen(library);
  const Finding what = finding(found);
  const std::string evidence = evidence_sentence(library) + meaning_sentence(seen);
  const std::string look = look_sentence(what, found);
  if (agrees(seen, library, what, found)) {
    return {finding_text(what, found), evidence + look + consequence_sentence(seen, what, found)};
  }
  if (what == Finding::settles) {
    return {seen_clause(seen, library) + "; a second look " + look_phrase(what, found),
            evidence + look +
                " What ended the reading had passed by then; the next reading may well settle."};
  }
  return {seen_clause(seen, library) + "; a second look " + look_phrase(what, found),
          evidence + look +
              (seen == FailureSeen::unknown
                   ? " That finding came after the failure and may not be what ended it."
                   : " The two do not agree, so the second look's finding is not named as the "
                     "cause of the failure.")};
}

const char* failure_seen_name(FailureSeen seen) {
  switch (seen) {
    case FailureSeen::unknown: return "unknown";
    case FailureSeen::open_failed: return "open_failed";
    case FailureSeen::no_device_link: return "no_device_link";
    case FailureSeen::unusable_samples: return "unusable_samples";
    case FailureSeen::did_not_settle: return "did_not_settle";
  }
  return "unknown";
}

const char* look_end_name(LookEnd ended) {
  switch (ended) {
    case LookEnd::not_taken: return "not_taken";
    case LookEnd::settled: return "settled";
    case LookEnd::first_unusable: return "first_unusable";
    case LookEnd::two_unusable: return "two_unusable";
    case LookEnd::no_stable_pair: return "no_stable_pair";
  }
  return "not_taken";
}

}  // namespace tool
