// SPDX-License-Identifier: MIT
#include "scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>

#include "common/number.h"
#include "device_facts.h"
#include "visible.h"

namespace sim {

namespace {

constexpr int kMaxCount = lightsensor::kFullScale;
constexpr int kMaxBrightness = lightsensor::kLedMaxBrightness;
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
constexpr size_t kNameMax = NAME_MAX;  // no longer name exists in a directory

constexpr long kMaxReadNumber = 1000000;
constexpr size_t kMaxScenarioBytes = 1 << 20;  // a scenario file is a few lines
constexpr int kMaxNesting = 8;                 // scenario files within scenario files

struct Setting {
  const char* name;
  bool takes_value;
};
constexpr Setting kSettings[] = {
    {"scenario", true},   {"value", true},       {"raw-count", true}, {"noise", true},
    {"ramp", true},       {"flicker", true},     {"led", true},       {"fail-rate", true},
    {"fail-reads", true}, {"seed", true},        {"device", true},    {"listing-order", true},
    {"no-driver", false}, {"driver-file", true}, {"no-link", false},  {"no-data-raw", false},
    {"modular", false},
};

// A message that already says where it comes from (FILE:LINE: ...).
struct LocatedError : UsageError {
  using UsageError::UsageError;
};

// The scenario files being read, outermost first.
using Includes = std::vector<std::string>;

void apply(Scenario& scenario, const std::string& name, const std::string& value,
           const Includes& includes);

using common::is_decimal;

using common::Decimal;

Decimal parse_whole(const std::string& name, const std::string& text, Decimal low, Decimal high) {
  Decimal value = 0;
  if (!common::parse_decimal(text, low, high, value)) {
    throw UsageError("--" + name + ": expected a whole number from " + std::to_string(low) +
                     " to " + std::to_string(high) + ", got " + quoted(text));
  }
  return value;
}

// A count as the driver prints one ("%d"): a minus sign, or none, and digits.
int parse_driver_count(const std::string& name, const std::string& text) {
  constexpr Decimal kLowest = std::numeric_limits<int>::min();
  constexpr Decimal kHighest = std::numeric_limits<int>::max();
  const bool negative = !text.empty() && text[0] == '-';
  Decimal magnitude = 0;
  if (!common::parse_decimal(negative ? text.substr(1) : text, 0, negative ? -kLowest : kHighest,
                             magnitude)) {
    throw UsageError("--" + name + ": expected a whole number from " + std::to_string(kLowest) +
                     " to " + std::to_string(kHighest) + ", got " + quoted(text));
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// Decimal only: digits with an optional fraction ("1", "1.5"), nothing else.
double parse_percent(const std::string& name, const std::string& text) {
  const size_t point = text.find('.');
  const bool decimal = point == std::string::npos ? is_decimal(text)
                                                  : is_decimal(text.substr(0, point)) &&
                                                        is_decimal(text.substr(point + 1));
  const double value = decimal ? std::strtod(text.c_str(), nullptr) : -1;
  if (!decimal || value < 0 || value > kHundred) {
    throw UsageError("--" + name + ": expected a percentage from 0 to 100, got " + quoted(text));
  }
  return value;
}

// Splits "a:b:c" into its fields, empty ones included.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

std::vector<std::string> fields_of(const std::string& name, const std::string& text, size_t count,
                                   const char* form) {
  std::vector<std::string> fields = split(text, ':');
  if (fields.size() != count) {
    throw UsageError("--" + name + ": expected " + form + ", got " + quoted(text));
  }
  return fields;
}

void check_device_name(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    throw UsageError("--device: not a usable file name: " + quoted(name));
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

void apply_lines(Scenario& scenario, const std::string& text, const std::string& origin,
                 const Includes& includes) {
  std::istringstream in(text);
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
      if (!is_setting(name)) {
        throw UsageError("unknown setting " + quoted(name));
      }
      if (!extra.empty() || value.empty() == setting_takes_value(name)) {
        throw UsageError("'" + name + "' " +
                         (setting_takes_value(name) ? "takes one value" : "takes no value"));
      }
      apply(scenario, name, value, includes);
    } catch (const LocatedError&) {
      throw;
    } catch (const UsageError& error) {
      throw LocatedError(quoted_path(origin) + ":" + std::to_string(number) + ": " + error.what());
    }
  }
}

// The whole of a scenario file; a usage error if it cannot be read as one.
std::string read_scenario_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status = {};
  if (fd < 0 || fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = fd < 0 ? errno : EISDIR;
    if (fd >= 0) {
      close(fd);
    }
    throw UsageError(
        "--scenario: " + quoted_path(path) +
        " is neither a built-in scenario (see --list-scenarios) nor a readable file (" +
        std::strerror(error) + ")");
  }
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxScenarioBytes) {
    text.append(buffer, static_cast<size_t>(got));
  }
  const int error = errno;
  close(fd);
  if (got < 0) {
    throw UsageError("--scenario: cannot read " + quoted_path(path) + ": " + std::strerror(error));
  }
  if (text.size() > kMaxScenarioBytes) {
    throw UsageError("--scenario: " + quoted_path(path) +
                     " is larger than a scenario file can be (" +
                     std::to_string(kMaxScenarioBytes) + " bytes)");
  }
  return text;
}

// A file named in a scenario file is found beside it.
std::string beside(const Includes& includes, const std::string& path) {
  if (includes.empty() || path.empty() || path[0] == '/') {
    return path;
  }
  const std::string& including = includes.back();
  return including.substr(0, including.rfind('/') + 1) + path;
}

void apply_scenario(Scenario& scenario, const std::string& name_or_file, const Includes& includes) {
  for (const BuiltIn& built_in : kBuiltIns) {
    if (name_or_file == built_in.name) {
      apply_lines(scenario, built_in.settings, built_in.name, includes);
      return;
    }
  }
  const std::string path = beside(includes, name_or_file);
  const std::string text = read_scenario_file(path);
  // Known by the file itself, so that a loop is found whatever the names.
  char* real = realpath(path.c_str(), nullptr);
  const std::string canonical = real != nullptr ? real : path;
  std::free(real);
  if (std::find(includes.begin(), includes.end(), canonical) != includes.end()) {
    throw UsageError("scenario " + quoted_path(name_or_file) +
                     " is already being read: the scenario files include each other");
  }
  if (includes.size() >= static_cast<size_t>(kMaxNesting)) {
    throw UsageError("scenario " + quoted_path(name_or_file) +
                     ": scenario files nest deeper than " + std::to_string(kMaxNesting));
  }
  Includes inner = includes;
  inner.push_back(canonical);
  apply_lines(scenario, text, path, inner);
}

void apply(Scenario& scenario, const std::string& name, const std::string& value,
           const Includes& includes) {
  if (name == "scenario") {
    apply_scenario(scenario, value, includes);
  } else if (name == "value") {
    scenario.shape = Shape::kSteady;
    scenario.value = static_cast<int>(parse_whole(name, value, 0, kMaxCount));
  } else if (name == "raw-count") {
    scenario.shape = Shape::kDriverCount;
    scenario.value = parse_driver_count(name, value);
  } else if (name == "noise") {
    scenario.noise_percent = parse_percent(name, value);
  } else if (name == "ramp") {
    const auto fields = fields_of(name, value, 3, "FROM:TO:PERCENT_PER_READ");
    scenario.shape = Shape::kRamp;
    scenario.value = static_cast<int>(parse_whole(name, fields[0], 1, kMaxCount));
    scenario.ramp_to = static_cast<int>(parse_whole(name, fields[1], 1, kMaxCount));
    scenario.ramp_percent = parse_percent(name, fields[2]);
  } else if (name == "flicker") {
    const auto fields = fields_of(name, value, 2, "LOW:HIGH");
    scenario.shape = Shape::kFlicker;
    scenario.value = static_cast<int>(parse_whole(name, fields[0], 0, kMaxCount));
    scenario.flicker_high = static_cast<int>(parse_whole(name, fields[1], 0, kMaxCount));
  } else if (name == "led") {
    scenario.led_brightness = static_cast<int>(parse_whole(name, value, 0, kMaxBrightness));
  } else if (name == "fail-rate") {
    scenario.fail_percent = parse_percent(name, value);
  } else if (name == "fail-reads") {
    std::set<long> reads;
    for (const std::string& field : split(value, ',')) {
      if (!is_decimal(field)) {
        throw UsageError("--fail-reads: expected read numbers N[,N]..., got " + quoted(value));
      }
      reads.insert(static_cast<long>(parse_whole(name, field, 1, kMaxReadNumber)));
    }
    scenario.failing_reads.insert(reads.begin(), reads.end());
  } else if (name == "no-driver") {
    scenario.driver_loaded = false;
  } else if (name == "driver-file") {
    scenario.driver_is_file = true;
    scenario.driver_file_text = value;
  } else if (name == "no-link") {
    scenario.device_bound = false;
  } else if (name == "no-data-raw") {
    scenario.has_data_raw = false;
  } else if (name == "modular") {
    scenario.modular = true;
  } else if (name == "listing-order") {
    if (!parse_listing_order(value, scenario.listing_order)) {
      throw UsageError(
          "--listing-order: expected kernfs32, kernfs64, kernfs-legacy or creation, got " +
          quoted(value));
    }
  } else if (name == "device") {
    check_device_name(value);
    scenario.device = value;
  } else if (name == "seed") {
    scenario.seed = static_cast<std::uint32_t>(
        parse_whole(name, value, 0, std::numeric_limits<std::uint32_t>::max()));
  } else {
    throw UsageError("unknown setting " + quoted(name));
  }
}

}  // namespace

const std::vector<BuiltIn>& built_in_scenarios() {
  return kBuiltIns;
}

bool is_setting(const std::string& name) {
  return std::any_of(std::begin(kSettings), std::end(kSettings),
                     [&name](const Setting& setting) { return name == setting.name; });
}

bool setting_takes_value(const std::string& name) {
  return std::any_of(std::begin(kSettings), std::end(kSettings), [&name](const Setting& setting) {
    return name == setting.name && setting.takes_value;
  });
}

void apply_setting(Scenario& scenario, const std::string& name, const std::string& value) {
  apply(scenario, name, value, Includes());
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
