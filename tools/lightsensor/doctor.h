// The device as the library will see it, and why a reading would fail.
#ifndef LIGHTSENSOR_TOOL_DOCTOR_H
#define LIGHTSENSOR_TOOL_DOCTOR_H

#include <string>
#include <vector>

namespace tool {

struct DirEntry {
  std::string name;
  std::string type;    // "link", "dir", "file", "unknown", "other"
  std::string target;  // for links
};

struct Sample {
  bool read = false;
  int value = 0;
  std::string error;
};

struct Inspection {
  std::string driver_dir;
  bool driver_dir_listed = false;
  std::string driver_dir_error;
  std::vector<DirEntry> entries;  // in listing order, as the library meets them
  std::string device_link;        // the first link: the one the library takes
  std::string data_raw_path;      // as composed by the library
  bool path_fits = true;
  bool data_raw_opens = false;
  std::string data_raw_error;
  std::vector<Sample> samples;  // a few, taken the way the library takes them
  bool led_readable = false;
  int led_brightness = 0;
  std::string led_error;

  // Why a reading would fail, in one line and at length; empty when nothing
  // seen here explains a failure.
  std::string problem;
  std::string explanation;
};

Inspection inspect();

// Fills problem and explanation for a library reading of `reading`.
void diagnose(Inspection& inspection, int reading);

// `lightsensor doctor`: 0 when a reading works, 1 when it would fail.
int run_doctor(bool json);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_DOCTOR_H
