// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// What the simulated device looks like and what light it sees.
#ifndef LIGHTSENSOR_SIM_SCENARIO_H
#define LIGHTSENSOR_SIM_SCENARIO_H

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "device_facts.h"
#include "kernel_rules.h"

namespace sim {

// kDriverCount: data_raw shows one count, as the driver prints it, however
// far outside the sensor's 0 to 65535 (a driver or chip gone wrong); no
// noise.
enum class Shape { kSteady, kRamp, kFlicker, kDriverCount };

struct Scenario {
  // Device tree.
  bool driver_loaded = true;  // the driver directory exists
  // A plain file in the driver directory's place, holding this text and a
  // newline, as where /sys is no sysfs.
  bool driver_is_file = false;
  std::string driver_file_text;
  bool device_bound = true;                             // the driver directory links the device
  bool has_data_raw = true;                             // the device offers the data_raw attribute
  std::string device = lightsensor::kSensorDeviceName;  // also the link's name
  bool modular = false;  // the driver is a loadable module: a "module" link
  ListingOrder listing_order = ListingOrder::kKernfs32;

  // Light: the raw count before noise, per read of data_raw.
  Shape shape = Shape::kSteady;
  int value = 400;  // steady value, ramp start, flicker low, driver count
  int ramp_to = 400;
  double ramp_percent = 0;  // change per read, towards ramp_to
  int flicker_high = 400;
  double noise_percent = 0;  // each read off by up to this much, uniform

  // Read failures (EIO), by chance and at given read numbers (1 = first).
  double fail_percent = 0;
  std::set<long> failing_reads;

  int led_brightness = 0;  // status:green, 0..255
  std::uint32_t seed = 1;
};

// Named scenarios: their settings, and their one-line descriptions for
// --list-scenarios, made from the scenario the settings give.
struct BuiltIn {
  const char* name;
  std::string settings;  // lines of a scenario file
  std::string (*describe)(const Scenario& scenario);
};
const std::vector<BuiltIn>& built_in_scenarios();

// The sequence of samples the sensor produces, one per read at offset 0.
class LightSource {
 public:
  explicit LightSource(const Scenario& scenario);
  // Advances to the next read. False when this read fails with EIO.
  bool next();
  // The count of the current read (valid after next() returned true).
  int count() const { return count_; }
  long reads() const { return reads_; }

 private:
  int base_count() const;

  const Scenario& scenario_;
  std::mt19937 random_;
  long reads_ = 0;
  int count_ = 0;
};

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_SCENARIO_H
