// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The second look: after the library's reading, the tool takes the
// library's steps itself (the driver directory as listed, the device link
// the library takes, its data_raw) and reads the sensor the way the library
// reads it, through a descriptor of its own, recording every sample, then
// the whole text the sensor shows, of which the library reads the start.
#ifndef LIGHTSENSOR_TOOL_SECOND_LOOK_H
#define LIGHTSENSOR_TOOL_SECOND_LOOK_H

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
  bool read = false;  // false: the read failed, with errno in error
  int parsed = 0;     // the text as the library parses it
  int value = -1;     // after the library's full-scale check
  int error = 0;

  bool usable() const { return value != -1; }
  bool rejected_full_scale() const;
  // As the reports show it: the count, full scale named, a rejection or a
  // failed read said for what it is.
  std::string text() const;
};

// How the tool's own reading ended, by the library's rules.
enum class LookEnd {
  not_taken,       // data_raw did not open
  settled,         // a stable pair: result holds the value
  first_unusable,  // the first sample was unusable
  two_unusable,    // two unusable samples in a row
  no_stable_pair,  // the sample limit without a stable pair
};

struct SecondLook {
  std::string driver_dir;
  bool driver_dir_listed = false;
  int driver_dir_error = 0;  // errno of the failed listing
  // The driver directory's path is a file: the library opens it in place
  // of the directory it cannot list and reads it as it reads data_raw, and
  // the samples below are the tool's reading of it the same way.
  bool driver_dir_is_file = false;
  std::vector<DirEntry> entries;  // in listing order, as the library meets them
  std::string device_link;        // the one the library takes
  bool module_link = false;       // the driver is a module: its link was listed
  std::string data_raw_path;      // as composed by the library
  bool path_fits = true;
  bool data_raw_opens = false;
  int data_raw_error = 0;       // errno of the failed open
  std::vector<Sample> samples;  // the tool's own reading, sample by sample
  LookEnd ended = LookEnd::not_taken;
  int result = -1;
  // What the file read shows in full, read once more after the samples: the
  // library reads only its first characters. False: that read failed or
  // nothing was read.
  bool text_read = false;
  std::string text;
  bool led_readable = false;
  int led_brightness = 0;
  std::string led_error;

  // The count the file shows, its text up to the newline.
  std::string shown_count() const;
  // Whether that count is longer than the characters the library reads of
  // it, so that each of its samples is the count cut short.
  bool count_cut() const;
};

SecondLook take_second_look();

// The longest device link name whose data_raw path fits the library's buffer.
size_t longest_link_name();

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_SECOND_LOOK_H
