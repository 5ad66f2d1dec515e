// SPDX-License-Identifier: MIT
#include "scenario.h"

#include <cmath>

#include "common/units.h"
#include "device_facts.h"

namespace sim {

namespace {

constexpr int kMaxCount = lightsensor::kFullScale;
constexpr double kHundred = common::kHundredPercent;

const std::vector<BuiltIn> kBuiltIns = {
    {"daylight", "bright, slightly noisy daylight (12000, 1% noise)", "value 12000\nnoise 1\n"},
    {"dusk", "light fading by 1.5% per read from 800 towards 5, a little noise",
     "ramp 800:5:1.5\nnoise 0.3\n"},
    {"dawn", "light rising by 1.5% per read from 5 towards 800", "ramp 5:800:1.5\nnoise 0.3\n"},
    {"night", "a dark room, steady 3", "value 3\n"},
    {"flicker", "a lamp flickering between 300 and 600 from read to read", "flicker 300:600\n"},
    {"saturated", "full scale (65535) with the status LED off: a valid reading",
     "value 65535\nled 0\n"},
    {"glare", "full scale with the status LED at 255: rejected", "value 65535\nled 255\n"},
    {"flaky", "daylight-ish 1200 with one read in ten failing",
     "value 1200\nnoise 0.5\nfail-rate 10\n"},
    {"unplugged", "driver loaded, no device bound (driver directory without a link)", "no-link\n"},
    {"no-driver", "no driver directory at all", "no-driver\n"},
    {"broken-link", "a device link whose target has no data_raw", "no-data-raw\n"},
    {"long-name", "a device link name of 25 characters, too long for the library's path",
     "device 1-0044-ambient-light-left\n"},
    {"modular", "the driver built as a module, device 2-0044: 'module' is listed first",
     "modular\ndevice 2-0044\n"},
};

}  // namespace

const std::vector<BuiltIn>& built_in_scenarios() {
  return kBuiltIns;
}

LightSource::LightSource(const Scenario& scenario) : scenario_(scenario), random_(scenario.seed) {}

int LightSource::base_count() const {
  const long index = reads_ - 1;
  switch (scenario_.shape) {
    case Shape::kSteady:
    case Shape::kDriverCount: return scenario_.value;
    case Shape::kFlicker: return index % 2 == 0 ? scenario_.value : scenario_.flicker_high;
    case Shape::kRamp: {
      const double from = scenario_.value;
      const double to = scenario_.ramp_to;
      const double factor = 1.0 + (to > from ? 1 : -1) * scenario_.ramp_percent / kHundred;
      const double now = from * std::pow(factor, static_cast<double>(index));
      return static_cast<int>(std::lround(to > from ? std::fmin(now, to) : std::fmax(now, to)));
    }
  }
  return scenario_.value;
}

bool LightSource::next() {
  ++reads_;
  // One uniform draw per read for the failure and one for the noise, so a
  // seed gives the same sequence whichever settings are used.
  const double failure_draw = std::generate_canonical<double, 32>(random_) * kHundred;
  const double noise_draw = std::generate_canonical<double, 32>(random_) * 2.0 - 1.0;
  if (scenario_.failing_reads.count(reads_) != 0 || failure_draw < scenario_.fail_percent) {
    return false;
  }
  if (scenario_.shape == Shape::kDriverCount) {
    count_ = base_count();  // as the driver shows it, beyond the sensor's range too
    return true;
  }
  const double noisy = base_count() * (1.0 + noise_draw * scenario_.noise_percent / kHundred);
  count_ = static_cast<int>(std::lround(std::fmin(std::fmax(noisy, 0.0), kMaxCount)));
  return true;
}

}  // namespace sim
