// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// One place where the simulator's lines go (stderr or the --log file), shared
// by the filesystem thread and the log reader so that lines never interleave.
#ifndef LIGHTSENSOR_SIM_OUTPUT_H
#define LIGHTSENSOR_SIM_OUTPUT_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "visible.h"

namespace sim {

class Output {
 public:
  // Ends the simulator with one line saying why (never returns).
  using Failure = void (*)(const std::string& why);

  // `name` says where `stream` goes, for the line that says it cannot be
  // written; `fail` ends the simulator then, as a log with lines missing
  // would mislead whoever reads it.
  Output(std::FILE* stream, std::string name, Failure fail)
      : stream_(stream), name_(std::move(name)), fail_(fail) {}

  // Writes one line, its untrusted bytes made visible (log_visible), and
  // flushes it, so that a program reading the log file sees every line
  // written before the request that caused it was answered.
  void line(const std::string& text) {
    const std::lock_guard<std::mutex> hold(lock_);
    const std::string shown = log_visible(text) + "\n";
    if (std::fwrite(shown.data(), 1, shown.size(), stream_) != shown.size() ||
        std::fflush(stream_) != 0) {
      fail_("cannot write the log to " + name_ + ": " + std::strerror(errno));
    }
  }

 private:
  std::mutex lock_;
  std::FILE* stream_;
  std::string name_;
  Failure fail_;
};

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_OUTPUT_H
