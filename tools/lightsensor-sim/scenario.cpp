#include "scenario.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

constexpr int kMaxCount = 65535;     // the ADC's full scale
constexpr int kMaxBrightness = 255;  // status:green max_brightness
constexpr double kHundred = 100.0;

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

// What the driver directory holds besides device links; no device can be
// named like one of these.
const char* const kFixedDriverEntries[] = {"bind", "unbind", "uevent", "module"};
constexpr size_t kNameMax = 255;  // NAME_MAX: no longer name exists in a directory

long parse_long(const std::string& name, const std::string& text, long low, long high) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
    throw UsageError("--" + name + ": expected a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", got '" + text + "'");
  }
  return value;
}

double parse_percent(const std::string& name, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value >= 0 && value <= kHundred)) {
    throw UsageError("--" + name + ": expected a percentage from 0 to 100, got '" + text + "'");
  }
  return value;
}

// Splits "a:b:c" into its fields.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  std::string field;
  while (std::getline(in, field, separator)) {
    fields.push_back(field);
  }
  return fields;
}

std::vector<std::string> fields_of(const std::string& name, const std::string& text, size_t count,
                                   const char* form) {
  std::vector<std::string> fields = split(text, ':');
  if (fields.size() != count) {
    throw UsageError("--" + name + ": expected " + form + ", got '" + text + "'");
  }
  return fields;
}

void check_device_name(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    throw UsageError("--device: not a usable file name: '" + name + "'");
  }
  if (name.size() > kNameMax) {
    throw UsageError("--device: a name of " + std::to_string(name.size()) +
                     " bytes cannot exist in a directory (at most " + std::to_string(kNameMax) +
                     ")");
  }
  for (const char* fixed : kFixedDriverEntries) {
    if (name == fixed) {
      throw UsageError("--device: '" + name + "' is a fixed entry of the driver directory");
    }
  }
}

void apply_lines(Scenario& scenario, std::istream& in, const std::string& origin) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) {
      line.erase(hash);
    }
    std::istringstream words(line);
    std::string name;
    std::string value;
    std::string extra;
    if (!(words >> name)) {
      continue;  // blank or comment
    }
    words >> value >> extra;
    try {
      if (!extra.empty() || value.empty() == setting_takes_value(name)) {
        throw UsageError("'" + name + "' " +
                         (setting_takes_value(name) ? "takes one value" : "takes no value"));
      }
      apply_setting(scenario, name, value);
    } catch (const UsageError& error) {
      throw UsageError(origin + ":" + std::to_string(number) + ": " + error.what());
    }
  }
}

void apply_scenario(Scenario& scenario, const std::string& name_or_file) {
  for (const BuiltIn& built_in : kBuiltIns) {
    if (name_or_file == built_in.name) {
      std::istringstream in(built_in.settings);
      apply_lines(scenario, in, built_in.name);
      return;
    }
  }
  std::ifstream file(name_or_file);
  if (!file) {
    throw UsageError("--scenario: '" + name_or_file +
                     "' is neither a built-in scenario (see --list-scenarios) nor a readable file");
  }
  apply_lines(scenario, file, name_or_file);
}

}  // namespace

const std::vector<BuiltIn>& built_in_scenarios() {
  return kBuiltIns;
}

bool setting_takes_value(const std::string& name) {
  return name != "no-driver" && name != "no-link" && name != "no-data-raw" && name != "modular";
}

void apply_setting(Scenario& scenario, const std::string& name, const std::string& value) {
  if (name == "scenario") {
    apply_scenario(scenario, value);
  } else if (name == "value") {
    scenario.shape = Shape::kSteady;
    scenario.value = static_cast<int>(parse_long(name, value, 0, kMaxCount));
  } else if (name == "noise") {
    scenario.noise_percent = parse_percent(name, value);
  } else if (name == "ramp") {
    const auto fields = fields_of(name, value, 3, "FROM:TO:PERCENT_PER_READ");
    scenario.shape = Shape::kRamp;
    scenario.value = static_cast<int>(parse_long(name, fields[0], 1, kMaxCount));
    scenario.ramp_to = static_cast<int>(parse_long(name, fields[1], 1, kMaxCount));
    scenario.ramp_percent = parse_percent(name, fields[2]);
  } else if (name == "flicker") {
    const auto fields = fields_of(name, value, 2, "LOW:HIGH");
    scenario.shape = Shape::kFlicker;
    scenario.value = static_cast<int>(parse_long(name, fields[0], 0, kMaxCount));
    scenario.flicker_high = static_cast<int>(parse_long(name, fields[1], 0, kMaxCount));
  } else if (name == "led") {
    scenario.led_brightness = static_cast<int>(parse_long(name, value, 0, kMaxBrightness));
  } else if (name == "fail-rate") {
    scenario.fail_percent = parse_percent(name, value);
  } else if (name == "fail-reads") {
    for (const std::string& field : split(value, ',')) {
      scenario.failing_reads.insert(parse_long(name, field, 1, 1000000));
    }
  } else if (name == "no-driver") {
    scenario.driver_loaded = false;
  } else if (name == "no-link") {
    scenario.device_bound = false;
  } else if (name == "no-data-raw") {
    scenario.has_data_raw = false;
  } else if (name == "modular") {
    scenario.modular = true;
  } else if (name == "listing-order") {
    if (!parse_listing_order(value, scenario.listing_order)) {
      throw UsageError(
          "--listing-order: expected kernfs32, kernfs64, kernfs-legacy or creation, got '" + value +
          "'");
    }
  } else if (name == "device") {
    check_device_name(value);
    scenario.device = value;
  } else if (name == "seed") {
    scenario.seed = static_cast<std::uint32_t>(parse_long(name, value, 0, UINT32_MAX));
  } else {
    throw UsageError("unknown setting '" + name + "'");
  }
}

LightSource::LightSource(const Scenario& scenario) : scenario_(scenario), random_(scenario.seed) {}

int LightSource::base_count() const {
  const long index = reads_ - 1;
  switch (scenario_.shape) {
    case Shape::kSteady: return scenario_.value;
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
  const double noisy = base_count() * (1.0 + noise_draw * scenario_.noise_percent / kHundred);
  count_ = static_cast<int>(std::lround(std::fmin(std::fmax(noisy, 0.0), kMaxCount)));
  return true;
}

}  // namespace sim
