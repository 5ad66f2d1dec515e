#include "doctor.h"

#include <cstdio>
#include <vector>

#include "device_facts.h"
#include "format.h"
#include "json.h"
#include "lightsensor.h"

namespace tool {

namespace {

using namespace lightsensor;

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

std::string samples_json(const std::vector<Sample>& samples) {
  std::vector<std::string> values;
  for (const Sample& sample : samples) {
    values.push_back(sample.read ? std::to_string(sample.value) : "null");
  }
  return json_array(values);
}

}  // namespace

std::string doctor_json(const Inspection& found, const Diagnosis& diagnosis, int reading) {
  JsonObject driver_dir;
  driver_dir.add("path", json_string(found.driver_dir))
      .add("listed", json_bool(found.driver_dir_listed))
      .add("error", json_string_or_null(found.driver_dir_error))
      .add("entries", entries_json(found.entries));
  JsonObject data_raw;
  data_raw.add("path", json_string_or_null(found.data_raw_path))
      .add("fits", json_bool(found.path_fits))
      .add("opens", json_bool(found.data_raw_opens))
      .add("error", json_string_or_null(found.data_raw_error))
      .add("samples", samples_json(found.samples));
  JsonObject led;
  led.add("path", json_string(kLedBrightnessPath))
      .add("brightness", found.led_readable ? std::to_string(found.led_brightness) : "null")
      .add("error", json_string_or_null(found.led_error));
  JsonObject report;
  report.add("driver_dir", driver_dir.text())
      .add("device_link", json_string_or_null(found.device_link))
      .add("data_raw", data_raw.text())
      .add("led", led.text())
      .add("reading", std::to_string(reading))
      .add("ok", json_bool(diagnosis.ok()))
      .add("problem", json_string_or_null(diagnosis.problem))
      .add("explanation", json_string_or_null(diagnosis.explanation));
  return report.text() + "\n";
}

std::string doctor_text(const Inspection& found, const Diagnosis& diagnosis, int reading) {
  std::string out;
  out += formatted("driver directory  %s: %s\n", found.driver_dir.c_str(),
                   found.driver_dir_listed
                       ? "listed"
                       : ("cannot be listed (" + found.driver_dir_error + ")").c_str());
  for (const DirEntry& entry : found.entries) {
    out += formatted("  %-24s %s%s%s\n", entry.name.c_str(), entry.type.c_str(),
                     entry.type == "link" ? (" -> " + entry.target).c_str() : "",
                     what_the_library_does(entry, found));
  }
  if (found.driver_dir_listed && found.device_link.empty()) {
    out += found.module_link ? "  (no device link beside the module link: no device bound)\n"
                             : "  (no symbolic link: no device bound)\n";
  }
  if (!found.data_raw_path.empty()) {
    out += formatted("data_raw          %s (%zu characters, the library has room for %zu)\n",
                     found.data_raw_path.c_str(), found.data_raw_path.size(), kPathBufferSize - 1);
    out += formatted("  opens           %s\n",
                     found.data_raw_opens ? "yes" : ("no: " + found.data_raw_error).c_str());
    if (!found.samples.empty()) {
      out += "  samples        ";
      for (const Sample& sample : found.samples) {
        out += formatted(" %s", sample.read ? std::to_string(sample.value).c_str()
                                            : ("failed (" + sample.error + ")").c_str());
      }
      out += "\n";
    }
  }
  out += formatted("status LED        %s: %s\n", kLedBrightnessPath,
                   found.led_readable ? std::to_string(found.led_brightness).c_str()
                                      : ("cannot be read (" + found.led_error + ")").c_str());
  out += formatted("library reading   %d\n", reading);
  if (diagnosis.ok()) {
    out += formatted("verdict           readings work%s\n",
                     reading == kFullScale ? " (at full scale: saturated)" : "");
  } else {
    out += formatted("verdict           a reading fails: %s\n\n%s\n", diagnosis.problem.c_str(),
                     diagnosis.explanation.c_str());
  }
  return out;
}

int run_doctor(bool json) {
  const Inspection found = inspect();
  const int reading = light_sensor_get_data_raw();
  light_sensor_teardown();
  const Diagnosis diagnosis = diagnose(found, reading);
  const std::string report =
      json ? doctor_json(found, diagnosis, reading) : doctor_text(found, diagnosis, reading);
  std::fputs(report.c_str(), stdout);
  return diagnosis.ok() ? 0 : 1;
}

}  // namespace tool
