// SPDX-License-Identifier: MIT
#include "doctor.h"

#include <vector>

#include "device_facts.h"
#include "format.h"
#include "json.h"
#include "lightsensor.h"
#include "output.h"
#include "status.h"
#include "text.h"

namespace tool {

namespace {

using namespace lightsensor;

const char* holds_name(LibraryReading::Holds holds) {
  switch (holds) {
    case LibraryReading::Holds::nothing: return "nothing";
    case LibraryReading::Holds::directory: return "directory";
    case LibraryReading::Holds::file: return "file";
    case LibraryReading::Holds::unknown: break;
  }
  return "unknown";
}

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
const char* what_the_library_does(const DirEntry& entry, const Inspection& found) {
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
  std::vector<std::string> values;
  values.reserve(samples.size());
  for (const Sample& sample : samples) {
    values.push_back(sample.read ? std::to_string(sample.parsed) : "null");
  }
  return json_array(values);
}

std::string strings_json(const std::vector<std::string>& texts) {
  std::vector<std::string> values;
  values.reserve(texts.size());
  for (const std::string& text : texts) {
    values.push_back(json_string(text));
  }
  return json_array(values);
}

std::string library_json(const LibraryReading& library) {
  JsonObject object;
  object.add("reading", std::to_string(library.result))
      .add("full_scale", json_bool(library.result == kFullScale))
      .add("log", library.log_seen ? strings_json(library.log) : "null")
      .add("holds", json_string(holds_name(library.holds)))
      .add("held_path", json_string_or_null(library.held_path))
      .add("failure",
           library.result >= 0 ? "null" : json_string(failure_seen_name(failure_seen(library))));
  return object.text();
}

std::string log_text(const LibraryReading& library) {
  if (!library.log_seen) {
    return "(could not be caught)";
  }
  if (library.log.empty()) {
    return "nothing";
  }
  std::string text;
  for (const std::string& message : library.log) {
    text += (text.empty() ? "\"" : ", \"") + visible(message) + "\"";
  }
  return text;
}

std::string held_text(const LibraryReading& library) {
  switch (library.holds) {
    case LibraryReading::Holds::nothing: return "nothing";
    case LibraryReading::Holds::directory: return "a directory: " + visible(library.held_path);
    case LibraryReading::Holds::file: return visible(library.held_path);
    case LibraryReading::Holds::unknown: break;
  }
  return "(cannot be seen)";
}

std::string look_end_text(const Inspection& found) {
  switch (found.ended) {
    case LookEnd::settled: return "settled at " + reading_text(found.result);
    case LookEnd::first_unusable: return "the first sample is unusable";
    case LookEnd::two_unusable: return "two unusable samples in a row";
    case LookEnd::no_stable_pair: return "no stable pair";
    case LookEnd::not_taken: break;
  }
  return "";
}

}  // namespace

std::string doctor_json(const LibraryReading& library, const Inspection& found,
                        const Diagnosis& diagnosis) {
  JsonObject driver_dir;
  driver_dir.add("path", json_string(found.driver_dir))
      .add("listed", json_bool(found.driver_dir_listed))
      .add("error",
           found.driver_dir_listed ? "null" : json_string(error_text(found.driver_dir_error)))
      .add("entries", entries_json(found.entries));
  JsonObject data_raw;
  data_raw.add("path", json_string_or_null(found.data_raw_path))
      .add("fits", json_bool(found.path_fits))
      .add("opens", json_bool(found.data_raw_opens))
      .add("error",
           found.data_raw_error == 0 ? "null" : json_string(error_text(found.data_raw_error)))
      .add("samples", samples_json(found.samples))
      .add("ended", json_string(look_end_name(found.ended)))
      .add("result", found.ended == LookEnd::settled ? std::to_string(found.result) : "null");
  JsonObject led;
  led.add("path", json_string(kLedBrightnessPath))
      .add("brightness", found.led_readable ? std::to_string(found.led_brightness) : "null")
      .add("error", json_string_or_null(found.led_error));
  JsonObject report;
  report.add("library", library_json(library))
      .add("driver_dir", driver_dir.text())
      .add("device_link", json_string_or_null(found.device_link))
      .add("data_raw", data_raw.text())
      .add("led", led.text())
      .add("reading", std::to_string(library.result))
      .add("ok", json_bool(diagnosis.ok()))
      .add("problem", json_string_or_null(diagnosis.problem))
      .add("explanation", json_string_or_null(diagnosis.explanation));
  return report.text() + "\n";
}

std::string doctor_text(const LibraryReading& library, const Inspection& found,
                        const Diagnosis& diagnosis) {
  std::string out;
  out += formatted("library reading   %s\n", reading_text(library.result).c_str());
  out += formatted("  logged          %s\n", log_text(library).c_str());
  out += formatted("  held open       %s\n", held_text(library).c_str());
  out += "second look, by this tool right after:\n";
  out += formatted("driver directory  %s: %s\n", found.driver_dir.c_str(),
                   found.driver_dir_listed
                       ? "listed"
                       : ("cannot be listed (" + error_text(found.driver_dir_error) + ")").c_str());
  for (const DirEntry& entry : found.entries) {
    out += formatted("  %-24s %s%s%s\n", visible(entry.name).c_str(), entry.type.c_str(),
                     entry.type == "link" ? (" -> " + visible(entry.target)).c_str() : "",
                     what_the_library_does(entry, found));
  }
  if (found.driver_dir_listed && found.device_link.empty()) {
    out += found.module_link ? "  (no device link beside the module link: no device bound)\n"
                             : "  (no device link: no device bound)\n";
  }
  if (!found.data_raw_path.empty()) {
    out += formatted("data_raw          %s (%zu characters, the library has room for %zu)\n",
                     visible(found.data_raw_path).c_str(), found.data_raw_path.size(),
                     kPathBufferSize - 1);
    if (!found.path_fits) {
      out += "  opens           not tried: the library cannot compose this path\n";
    } else {
      out += formatted(
          "  opens           %s\n",
          found.data_raw_opens ? "yes" : ("no: " + error_text(found.data_raw_error)).c_str());
    }
    if (!found.samples.empty()) {
      out += "  samples        ";
      for (const Sample& sample : found.samples) {
        out += " " + sample.text();
      }
      out += formatted(": %s\n", look_end_text(found).c_str());
    }
  }
  out += formatted("status LED        %s: %s\n", kLedBrightnessPath,
                   found.led_readable ? std::to_string(found.led_brightness).c_str()
                                      : ("cannot be read (" + found.led_error + ")").c_str());
  if (diagnosis.ok()) {
    out += formatted("verdict           readings work%s\n",
                     library.result == kFullScale ? " (at full scale: saturated)" : "");
  } else {
    out += formatted("verdict           a reading fails: %s\n\n%s\n",
                     visible(diagnosis.problem).c_str(), visible(diagnosis.explanation).c_str());
  }
  return out;
}

int run_doctor(bool json) {
  const LibraryReading library = observe_reading();
  light_sensor_teardown();
  const Inspection found = inspect();
  const Diagnosis diagnosis = diagnose(library, found);
  const std::string report =
      json ? doctor_json(library, found, diagnosis) : doctor_text(library, found, diagnosis);
  if (!write_out(report)) {
    return kExitWriteError;
  }
  return diagnosis.ok() ? kExitOk : kExitNoReading;
}

}  // namespace tool
