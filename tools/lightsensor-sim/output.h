// SPDX-License-Identifier: MIT
// One place where the simulator's lines go (stderr or the --log file), shared
// by the filesystem thread and the log reader so that lines never interleave.
#ifndef LIGHTSENSOR_SIM_OUTPUT_H
#define LIGHTSENSOR_SIM_OUTPUT_H

#include <cstdio>
#include <mutex>
#include <string>

#include "visible.h"

namespace sim {

class Output {
 public:
  explicit Output(std::FILE* stream) : stream_(stream) {}

  // Writes one line, its untrusted bytes made visible, and flushes it, so
  // that a program reading the log file sees every line written before the
  // request that caused it was answered.
  void line(const std::string& text) {
    const std::lock_guard<std::mutex> hold(lock_);
    std::fputs(visible(text).c_str(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
  }

 private:
  std::mutex lock_;
  std::FILE* stream_;
};

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_OUTPUT_H
