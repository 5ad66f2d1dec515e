// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// One reading by the library, and what the tool can see of it happening.
//
// The library says no more than -1, but it logs under the host's own log
// options, and the tool is the host: with LOG_PERROR glibc copies every
// message to standard error as well as sending it to the system log, so the
// tool catches on a pipe, for the length of one reading, what the library
// logged. And the library's sensor descriptor is one of the tool's own, so
// /proc/self/fd shows what the library held open after the reading.
#ifndef LIGHTSENSOR_TOOL_OBSERVE_H
#define LIGHTSENSOR_TOOL_OBSERVE_H

#include <string>
#include <vector>

namespace tool {

// Catches what the library logs from construction to finish(). While it
// runs, standard error is a pipe; the messages still reach the system log.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // False when the pipe could not be set up: nothing is caught.
  bool catching() const { return read_end_ >= 0; }

  // Puts standard error back; the messages logged meanwhile, one record
  // each (newlines in a message stay in it), without the log identity and
  // the newline that ends it.
  std::vector<std::string> finish();

 private:
  int read_end_ = -1;
  int saved_stderr_ = -1;
};

struct LibraryReading {
  enum class Holds {
    unknown,    // /proc/self/fd could not be listed
    nothing,    // no descriptor of the library's is open
    directory,  // a directory: the driver directory, opened in place of a sensor
    file,       // a file: the sensor's data_raw
  };

  int result = -1;
  bool log_seen = false;         // whether the library's messages could be caught
  std::vector<std::string> log;  // what it logged during the reading
  Holds holds = Holds::unknown;  // what it held open afterwards
  std::string held_path;
};

// Takes one light_sensor_get_data_raw() and records what the library logged
// and held; the caller tears down.
LibraryReading observe_reading();

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_OBSERVE_H
