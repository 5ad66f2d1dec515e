// The device as the library will see it: the driver directory as listed,
// the device link the library takes, its data_raw and a few samples, the
// status LED. Each step is taken by the tool itself, so that it can say
// where a reading would go wrong.
#ifndef LIGHTSENSOR_TOOL_PROBE_H
#define LIGHTSENSOR_TOOL_PROBE_H

#include <string>
#include <vector>

namespace tool {

struct DirEntry {
  std::string name;
  std::string type;          // "link", "dir", "file", "unknown", "other"
  std::string target;        // for links
  bool passed_over = false;  // a link the library never takes: the module link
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
  std::string device_link;        // the one the library takes
  bool module_link = false;       // the driver is a module: its link was listed
  std::string data_raw_path;      // as composed by the library
  bool path_fits = true;
  bool data_raw_opens = false;
  std::string data_raw_error;
  std::vector<Sample> samples;  // a few, taken the way the library takes them
  bool led_readable = false;
  int led_brightness = 0;
  std::string led_error;
};

Inspection inspect();

// The longest device link name whose data_raw path fits the library's buffer.
size_t longest_link_name();

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_PROBE_H
