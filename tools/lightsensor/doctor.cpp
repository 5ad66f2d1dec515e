// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "doctor.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/message.h"
#include "device_facts.h"
#include "json.h"
#include "lightsensor.h"
#include "output.h"
#include "report.h"
#include "status.h"
#include "text.h"

namespace tool {

using common::error_text;
using common::formatted;

namespace {

using namespace lightsensor;

// A thing the report shows both ways: its JSON name and its text.
struct Shown {
  // Points at a string literal in both functions that fill a Shown, so it outlives the temporary
  // they return; text does not.
  const char* name;
  std::string text;
};

// What the library held open after its reading.
Shown held(const LibraryReading& library) {
  // No default label: the unknown case breaks out to the return below the switch, so a compiler
  // that checks enum switches can still report a newly added enumerator. held_path is empty when
  // its link could not be read, and the text then ends after "a directory: ".
  switch (library.holds) {
    case LibraryReading::Holds::nothing: return {"nothing", "nothing"};
    case LibraryReading::Holds::directory:
      return {"directory", "a directory: " + visible(library.held_path)};
    case LibraryReading::Holds::file: return {"file", visible(library.held_path)};
    case LibraryReading::Holds::unknown: break;
  }
  return {"unknown", "(cannot be seen)"};
}

// How the second look's reading ended.
Shown look_end(const SecondLook& found) {
  // found.result goes into the text only for a settled reading; the other endings have no value to
  // show. The names are part of the JSON output, so changing one changes what its readers see.
  switch (found.ended) {
    case LookEnd::settled: return {"settled", "settled at " + reading_text(found.result)};
    case LookEnd::first_unusable: return {"first_unusable", "the first sample is unusable"};
    case LookEnd::two_unusable: return {"two_unusable", "two unusable samples in a row"};
    case LookEnd::no_stable_pair: return {"no_stable_pair", "no stable pair"};
    case LookEnd::not_taken: break;
  }
  return {"not_taken", ""};
}

// Keeps the listing order. "target" appears only for links and "passed_over" only when true, so a
// reader of the JSON must take a missing member as "not a link" or "not passed over".
std::string entries_json(const std::vector<DirEntry>& entries) {
  std::vector<std::string> listed;
  for (const DirEntry& entry : entries) {
    JsonObject object;
    object.add("name", json_string(entry.name)).add("type", json_string(entry.type));
    if (entry.type == "link") {
      object.add("target", json_string(entry.target));
    }
    if (entry.passed_over) {
      object.add("passed_over", json_bool(true));
    }
    listed.push_back(object.text());
  }
  return json_array(listed);
}

// For the links in the listing: the one the library takes, and the one it
// passes over.
const char* what_the_library_does(const DirEntry& entry, const SecondLook& found) {
  if (entry.type == "link" && entry.name == found.device_link) {
    return "   <- the library takes this one";
  }
  if (entry.passed_over) {
    return "   <- passed over: the driver's module link, never a device";
  }
  return "";
}

// A sample as a number, null for a failed read; a rejected full-scale
// sample keeps its 65535 (the second look's "ended" tells the rest).
std::string samples_json(const std::vector<Sample>& samples) {
  // One value per sample, in the order taken: a sample parsed as 12 followed by a failed read
  // gives [12,null].
  std::vector<std::string> values;
  std::transform(
      samples.begin(), samples.end(), std::back_inserter(values),
      [](const Sample& sample) { return sample.read ? std::to_string(sample.parsed) : "null"; });
  return json_array(values);
}

std::string strings_json(const std::vector<std::string>& texts) {
  std::vector<std::string> values;
  std::transform(texts.begin(), texts.end(), std::back_inserter(values), json_string);
  return json_array(values);
}

std::string log_text(const LibraryReading& library) {
  // Tested before emptiness, because a log that could not be caught is empty too and would
  // otherwise be reported as "nothing".
  if (!library.log_seen) {
    return "(could not be caught)";
  }
  if (library.log.empty()) {
    return "nothing";
  }
  std::string text;
  for (const std::string& message : library.log) {
    // Each message gets its own quotes, so two of them read "first", "second" and a comma inside a
    // message cannot be taken for the separator.
    text += (text.empty() ? "\"" : ", \"") + visible(message) + "\"";
  }
  return text;
}

// A line of the text report: its label in a column of its own.
std::string line(const char* label, const std::string& value) {
  // Pads the label to 18 columns. The longest label here, "driver directory", has 16 characters
  // and so keeps two spaces before its value; a label of 18 or more would run into it.
  return formatted("%-18s%s\n", label, value.c_str());
}

// The driver directory's entries in listing order, and what the library
// makes of the links among them.
std::string listing_lines(const SecondLook& found) {
  std::string out;
  for (const DirEntry& entry : found.entries) {
    out += formatted("  %-24s %s%s%s\n", visible(entry.name).c_str(), entry.type.c_str(),
                     entry.type == "link" ? (" -> " + visible(entry.target)).c_str() : "",
                     what_the_library_does(entry, found));
  }
  return out;
}

// Where the listing holds no device link, a line under it saying so.
std::string no_device_link_line(const SecondLook& found) {
  if (!found.driver_dir_listed || !found.device_link.empty()) {
    return "";
  }
  return found.module_link ? "  (no device link beside the module link: no device bound)\n"
                           : "  (no device link: no device bound)\n";
}

// What the report says where the count the file shows is longer than the
// characters the library reads of it; empty where it is not.
std::string cut_note(const SecondLook& found) {
  if (!found.count_cut()) {
    return "";
  }
  const std::string& path = found.driver_dir_is_file ? found.driver_dir : found.data_raw_path;
  return formatted("each count is cut to its first %zu characters: ", kSampleBytes) + path +
         " shows " + found.shown_count() +
         formatted(" (%zu characters)", found.shown_count().size());
}

// The second look's samples and how its reading ended, and the count the
// file shows where the samples are that count cut short.
std::string samples_lines(const SecondLook& found) {
  if (found.samples.empty()) {
    return "";
  }
  std::string samples;
  for (const Sample& sample : found.samples) {
    samples += (samples.empty() ? "" : " ") + sample.text();
  }
  std::string out = line("  samples", samples + ": " + look_end(found).text);
  if (found.count_cut()) {
    out += line("  shows", visible(found.shown_count()) +
                               formatted(" (%zu characters, the library reads the first %zu)",
                                         found.shown_count().size(), kSampleBytes));
  }
  return out;
}

// The driver directory: listed, or why not; a file in its place is read
// the library's way (its samples follow, among data_raw's).
std::string driver_dir_line(const SecondLook& found) {
  if (found.driver_dir_is_file) {
    return line("driver directory",
                found.driver_dir + ": a file, not a directory (" +
                    error_text(found.driver_dir_error) +
                    "); the library opens it in place of the listing and reads it as data_raw");
  }
  return line("driver directory",
              found.driver_dir + ": " +
                  (found.driver_dir_listed
                       ? "listed"
                       : "cannot be listed (" + error_text(found.driver_dir_error) + ")"));
}

// The data_raw path the library composes, and whether it opens; nothing
// without a device link.
std::string data_raw_line(const SecondLook& found) {
  if (found.data_raw_path.empty()) {
    return "";
  }
  return line("data_raw", formatted("%s (%zu characters, the library has room for %zu)",
                                    visible(found.data_raw_path).c_str(),
                                    found.data_raw_path.size(), kPathBufferSize - 1));
}

std::string opens_line(const SecondLook& found) {
  if (found.data_raw_path.empty()) {
    return "";
  }
  return line("  opens", !found.path_fits       ? "not tried: the library cannot compose this path"
                         : found.data_raw_opens ? "yes"
                                                : "no: " + error_text(found.data_raw_error));
}

// The library's reading as the tool saw it.
Field library_fields(const LibraryReading& library) {
  const Shown holds = held(library);
  return {
      "library",
      "",
      {{"reading", std::to_string(library.result),
        line("library reading", reading_text(library.result))},
       {"full_scale", json_bool(library.result == kFullScale), ""},  // in the reading's text
       {"log", library.log_seen ? strings_json(library.log) : "null",
        line("  logged", log_text(library))},
       {"holds", json_string(holds.name), line("  held open", holds.text)},
       {"held_path", json_string_or_null(library.held_path), ""},  // in what it holds
       // The text's verdict tells it.
       {"failure",
        library.result >= 0 ? "null" : json_string(failure_seen_name(failure_seen(library))), ""}}};
}

// The driver directory as the second look listed it; its one line says
// whether it was listed, and why not.
Field driver_dir_fields(const SecondLook& found) {
  return {"driver_dir",
          "second look, by this tool right after:\n",
          {{"path", json_string(found.driver_dir), driver_dir_line(found)},
           {"listed", json_bool(found.driver_dir_listed), ""},
           {"is_file", json_bool(found.driver_dir_is_file), ""},
           {"error",
            found.driver_dir_listed ? "null" : json_string(error_text(found.driver_dir_error)), ""},
           {"entries", entries_json(found.entries), listing_lines(found)}}};
}

// The data_raw path the library composes, whether it opens and the second
// look's reading of it (of the file in the driver directory's place, where
// one is). What the text leaves out is in the lines of the path, its open
// and its samples.
Field data_raw_fields(const SecondLook& found) {
  return {"data_raw",
          "",
          {{"path", json_string_or_null(found.data_raw_path), data_raw_line(found)},
           {"fits", json_bool(found.path_fits), ""},
           {"opens", json_bool(found.data_raw_opens), opens_line(found)},
           {"error",
            found.data_raw_error == 0 ? "null" : json_string(error_text(found.data_raw_error)), ""},
           {"samples", samples_json(found.samples), samples_lines(found)},
           {"ended", json_string(look_end(found).name), ""},
           {"result", found.ended == LookEnd::settled ? std::to_string(found.result) : "null", ""},
           {"text", found.text_read ? json_string(found.text) : "null", ""},
           {"cut", json_bool(found.count_cut()), ""}}};
}

Field led_fields(const SecondLook& found) {
  return {
      "led",
      "",
      {{"path", json_string(kLedBrightnessPath),
        line("status LED", std::string(kLedBrightnessPath) + ": " +
                               (found.led_readable ? std::to_string(found.led_brightness)
                                                   : "cannot be read (" + found.led_error + ")"))},
       {"brightness", found.led_readable ? std::to_string(found.led_brightness) : "null", ""},
       {"error", json_string_or_null(found.led_error), ""}}};
}

// The verdict line: readings work (with the note on a cut count), or the
// problem.
std::string verdict_line(const LibraryReading& library, const SecondLook& found,
                         const Diagnosis& diagnosis) {
  if (diagnosis.ok()) {
    const std::string works =
        library.result == kFullScale ? "readings work (at full scale: saturated)" : "readings work";
    const std::string note = cut_note(found);
    return line("verdict", note.empty() ? works : works + ", but " + visible(note));
  }
  const char* verdict =
      library.result >= 0 ? "readings come from no sensor: " : "a reading fails: ";
  return line("verdict", verdict + visible(diagnosis.problem));
}

Report doctor_report(const LibraryReading& library, const SecondLook& found,
                     const Diagnosis& diagnosis) {
  return {library_fields(library),
          driver_dir_fields(found),
          // The listing marks the link taken, or says that there is none.
          {"device_link", json_string_or_null(found.device_link), no_device_link_line(found)},
          data_raw_fields(found),
          led_fields(found),
          {"finding", json_string(finding_name(finding(found))), ""},  // the verdict names it
          {"reading", std::to_string(library.result), ""},             // the library reading's line
          {"ok", json_bool(diagnosis.ok()), verdict_line(library, found, diagnosis)},
          {"problem", json_string_or_null(diagnosis.problem), ""},  // in the verdict
          {"explanation", json_string_or_null(diagnosis.explanation),
           diagnosis.ok() ? "" : "\n" + visible(diagnosis.explanation) + "\n"},
          // In the verdict where readings work.
          {"note", json_string_or_null(cut_note(found)), ""}};
}

}  // namespace

std::string doctor_json(const LibraryReading& library, const SecondLook& found,
                        const Diagnosis& diagnosis) {
  return json_of(doctor_report(library, found, diagnosis)) + "\n";
}

std::string doctor_text(const LibraryReading& library, const SecondLook& found,
                        const Diagnosis& diagnosis) {
  return text_of(doctor_report(library, found, diagnosis), "");
}

// The order matters. observe_reading records what the library holds open, so the teardown may only
// follow it, and the second look comes after the teardown. By then standard error is restored too,
// since the log capture ends inside observe_reading.
int run_doctor(bool json) {
  const LibraryReading library = observe_reading();
  light_sensor_teardown();
  const SecondLook found = take_second_look();
  const Diagnosis diagnosis = diagnose(library, found);
  const std::string report =
      json ? doctor_json(library, found, diagnosis) : doctor_text(library, found, diagnosis);
  // A lost report outranks the diagnosis: the caller gets the write error even when the reading
  // worked.
  if (!write_out(report)) {
    return kExitWriteError;
  }
  return diagnosis.ok() ? kExitOk : kExitNoReading;
}

}  // namespace tool
