// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "scenario.h"

#include <cmath>

#include "common/message.h"
#include "common/units.h"
#include "device_facts.h"

namespace sim {

namespace {

// Supplies the built-in scenarios and turns a scenario's light settings into sensor counts, one
// per read. A built-in pairs settings text with a function that words its description from the
// resulting scenario. For light, next() advances the read number, decides whether the read fails,
// then takes the shape's count from base_count() and applies noise. The read number and random
// generator carry over between reads, so next() must run before count() means anything.
constexpr int kMaxCount = lightsensor::kFullScale;
constexpr double kHundred = common::kHundredPercent;

using common::formatted;
using lightsensor::kFullScale;
using lightsensor::kLedRejectBrightness;

// A number of a setting as its description writes it: 1.5, 1, 0.3.
std::string number(double value) {
  // %g drops trailing zeros, where std::to_string would turn 1.5 into 1.500000.
  return formatted("%g", value);
}

// Each description is made from what the settings set, so that it says
// what the scenario does.
const std::vector<BuiltIn> kBuiltIns = {
    {"daylight", "value 12000\nnoise 1\n",
     [](const Scenario& s) {
       return "bright, slightly noisy daylight (" + std::to_string(s.value) + ", " +
              number(s.noise_percent) + "% noise)";
     }},
    {"dusk", "ramp 800:5:1.5\nnoise 0.3\n",
     [](const Scenario& s) {
       return "light fading by " + number(s.ramp_percent) + "% per read from " +
              std::to_string(s.value) + " towards " + std::to_string(s.ramp_to) +
              ", a little noise";
     }},
    {"dawn", "ramp 5:800:1.5\nnoise 0.3\n",
     [](const Scenario& s) {
       // Only the numbers follow the settings; "rising" is fixed text, so reversing the ramp needs
       // new wording too.
       return "light rising by " + number(s.ramp_percent) + "% per read from " +
              std::to_string(s.value) + " towards " + std::to_string(s.ramp_to);
     }},
    {"night", "value 3\n",
     [](const Scenario& s) { return "a dark room, steady " + std::to_string(s.value); }},
    {"flicker", "flicker 300:600\n",
     [](const Scenario& s) {
       return "a lamp flickering between " + std::to_string(s.value) + " and " +
              std::to_string(s.flicker_high) + " from read to read";
     }},
    {"saturated", formatted("value %d\nled 0\n", kFullScale),
     [](const Scenario& s) {
       return "full scale (" + std::to_string(s.value) +
              ") with the status LED off: a valid reading";
     }},
    {"glare", formatted("value %d\nled %d\n", kFullScale, kLedRejectBrightness),
     [](const Scenario& s) {
       return "full scale with the status LED at " + std::to_string(s.led_brightness) +
              ": rejected";
     }},
    {"flaky", "value 1200\nnoise 0.5\nfail-rate 10\n",
     [](const Scenario& s) {
       return "daylight-ish " + std::to_string(s.value) + " with " + number(s.fail_percent) +
              "% of reads failing";
     }},
    {"unplugged", "no-link\n",
     [](const Scenario&) -> std::string {
       // The lambda names its return type because a bare literal would deduce const char*, which
       // does not convert to the describe pointer.
       return "driver loaded, no device bound (driver directory without a link)";
     }},
    {"no-driver", "no-driver\n",
     [](const Scenario&) -> std::string { return "no driver directory at all"; }},
    {"broken-link", "no-data-raw\n",
     [](const Scenario&) -> std::string { return "a device link whose target has no data_raw"; }},
    {"long-name", "device 1-0044-ambient-light-left\n",
     [](const Scenario& s) {
       return "a device link name of " + std::to_string(s.device.size()) +
              " characters, too long for the library's path";
     }},
    {"modular", "modular\ndevice 2-0044\n",
     [](const Scenario& s) {
       return "the driver built as a module, device " + s.device + ": 'module' is listed first";
     }},
};

}  // namespace

const std::vector<BuiltIn>& built_in_scenarios() {
  return kBuiltIns;
}

// Keeps a reference, so the scenario must outlive this object and later changes to it affect
// following reads; the seed alone is taken once, here.
LightSource::LightSource(const Scenario& scenario) : scenario_(scenario), random_(scenario.seed) {}

int LightSource::base_count() const {
  // next() has already counted this read, so the first read has index 0 and gets the starting
  // value. Failed reads count too, so ramps and flicker move on through them.
  const long index = reads_ - 1;
  switch (scenario_.shape) {
    case Shape::kSteady:
    case Shape::kDriverCount: return scenario_.value;
    case Shape::kFlicker: return index % 2 == 0 ? scenario_.value : scenario_.flicker_high;
    case Shape::kRamp: {
      const double from = scenario_.value;
      const double to = scenario_.ramp_to;
      // Each count is computed from the start, so rounding never accumulates: 800:5:1.5 has factor
      // 0.985 and gives 800, 788, 776. Equal ends take the falling branch, where the limit holds
      // the value at ramp_to.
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
  // Maps the draw from 0..1 to -1..1. Both draws come before any return, so failed and noiseless
  // reads advance the generator equally.
  const double noise_draw = std::generate_canonical<double, 32>(random_) * 2.0 - 1.0;
  // A failure leaves count_ at its earlier value. With fail_percent 0 no draw is below the limit,
  // so only listed reads fail.
  if (scenario_.failing_reads.count(reads_) != 0 || failure_draw < scenario_.fail_percent) {
    return false;
  }
  if (scenario_.shape == Shape::kDriverCount) {
    count_ = base_count();  // as the driver shows it, beyond the sensor's range too
    return true;
  }
  const double noisy = base_count() * (1.0 + noise_draw * scenario_.noise_percent / kHundred);
  // Clamps before converting, so noise cannot push a count below 0 or past full scale. At 12000
  // with 1% noise, a draw of 0.5 gives 12060.
  count_ = static_cast<int>(std::lround(std::fmin(std::fmax(noisy, 0.0), kMaxCount)));
  return true;
}

}  // namespace sim
