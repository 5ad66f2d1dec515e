// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>

#include "common/exit_status.h"
#include "common/help.h"
#include "common/message.h"
#include "common/number.h"
#include "common/units.h"
#include "device_facts.h"
#include "kernel_rules.h"
#include "visible.h"

namespace sim {

namespace {

using common::is_decimal;

// The bounds below are written into the option table, so one pair both limits what the parser
// accepts and fills in what --help and the error messages say about the range.
constexpr Bounds kCounts = {0, lightsensor::kFullScale};
constexpr Bounds kRampCounts = {1, lightsensor::kFullScale};  // a ramp never reaches 0
// parse_percent checks against this pair directly and not against the row's own bounds, because
// --ramp's row holds the bounds of its counts while its third field is a percentage.
constexpr Bounds kPercent = {0, common::kHundredPercent};
constexpr Bounds kBrightness = {0, lightsensor::kLedMaxBrightness};
constexpr Bounds kReadNumbers = {1, 1000000};
// The upper bound is exactly what a 32-bit seed can hold, so the cast in set_seed loses nothing.
constexpr Bounds kSeeds = {0, std::numeric_limits<std::uint32_t>::max()};
// A count as the driver prints one, "%d", whatever the sensor could measure.
constexpr Bounds kDriverCounts = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
constexpr Bounds kNameBytes = {1, NAME_MAX};  // no longer name exists in a directory
constexpr Bounds kNesting = {1, 8};           // scenario files within scenario files
// For rows whose value is no number or that take no value; their help texts must not use {bounds}
// or {high}, which would show zeros.
constexpr Bounds kNone = {0, 0};

// What the driver directory holds besides device links; no device can be
// named like one of these.
const char* const kFixedDriverEntries[] = {"bind", "unbind", "uevent", "module"};

constexpr size_t kMaxScenarioBytes = 1 << 20;  // a scenario file is a few lines
constexpr size_t kHelpWidth = 23;              // --help's text starts two columns after this

// A message that already says where it comes from (FILE:LINE: ...).
struct LocatedError : UsageError {
  using UsageError::UsageError;
};

// "bind, unbind, uevent or module"
std::string fixed_entries_text() {
  std::string text;
  const size_t count = std::size(kFixedDriverEntries);
  for (size_t i = 0; i < count; ++i) {
    // The separator goes before each entry except the first. With four entries, i = 1 and i = 2
    // add ", " and i = 3, the last, adds " or ".
    if (i > 0) {
      text += i + 1 == count ? " or " : ", ";
    }
    text += kFixedDriverEntries[i];
  }
  return text;
}

std::string bounds_text(const Bounds& bounds) {
  return std::to_string(bounds.low) + " to " + std::to_string(bounds.high);
}

using common::Decimal;

Decimal parse_whole(const Option& option, const std::string& text, const Bounds& bounds) {
  Decimal value = 0;
  // On failure the message is built from the same bounds that were checked. Callers narrow the
  // result to int, long or a 32-bit seed, so a row's bounds must fit the field its function fills.
  if (!common::parse_decimal(text, bounds.low, bounds.high, value)) {
    throw UsageError("--" + std::string(option.name) + ": expected a whole number from " +
                     bounds_text(bounds) + ", got " + quoted(text));
  }
  return value;
}

// A count as the driver prints one: a minus sign, or none, and digits,
// within the option's bounds.
int parse_driver_count(const Option& option, const std::string& text) {
  // The sign is taken off first and the digits are checked as a magnitude: "-5" becomes "5",
  // checked against 0 to -low, while "5" is checked against 0 to high. For the lowest int, -low is
  // 2147483648, which fits a Decimal but not an int.
  const bool negative = !text.empty() && text[0] == '-';
  Decimal magnitude = 0;
  if (!common::parse_decimal(negative ? text.substr(1) : text, 0,
                             negative ? -option.bounds.low : option.bounds.high, magnitude)) {
    throw UsageError("--" + std::string(option.name) + ": expected a whole number from " +
                     bounds_text(option.bounds) + ", got " + quoted(text));
  }
  // The negation must come before the cast: 2147483648 does not fit an int, but -2147483648 does.
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// Decimal only: digits with an optional fraction ("1", "1.5"), nothing else.
double parse_percent(const Option& option, const std::string& text) {
  // Only the first point splits the text, so "1.5" is checked as "1" and "5", while "1.2.3" leaves
  // "2.3" as its fraction and is refused.
  const size_t point = text.find('.');
  const bool decimal = point == std::string::npos ? is_decimal(text)
                                                  : is_decimal(text.substr(0, point)) &&
                                                        is_decimal(text.substr(point + 1));
  // strtod alone would also take "inf", "0x10", "1e1" or leading blanks, so it runs only on text
  // that has passed the digit check. The -1 is never returned, as the next test throws for such
  // text.
  const double value = decimal ? std::strtod(text.c_str(), nullptr) : -1;
  if (!decimal || value < static_cast<double>(kPercent.low) ||
      value > static_cast<double>(kPercent.high)) {
    throw UsageError("--" + std::string(option.name) + ": expected a percentage from " +
                     bounds_text(kPercent) + ", got " + quoted(text));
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
  // The last field has no separator after it, so it is added here. This also means the result is
  // never empty: "" gives one empty field, and "a::b" gives "a", "" and "b".
  fields.push_back(text.substr(start));
  return fields;
}

std::vector<std::string> fields_of(const Option& option, const std::string& text, size_t count,
                                   const char* form) {
  std::vector<std::string> fields = split(text, ':');
  // Too many fields are refused as well as too few, so callers can index up to count - 1 without a
  // check. `form` serves the message alone.
  if (fields.size() != count) {
    throw UsageError("--" + std::string(option.name) + ": expected " + form + ", got " +
                     quoted(text));
  }
  return fields;
}

// Applies settings line by line to `options`, so a later line overrides an earlier one that sets
// the same field. A 'scenario' line comes back here through apply_scenario, with `includes`
// carrying the chain of files being read; `origin` is only the name put in front of error
// messages.
void apply_lines(Options& options, const std::string& text, const std::string& origin,
                 const Includes& includes) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The comment starts at the first '#' wherever it stands, even inside a word, so no value in a
    // scenario file can contain one. The line number was counted before this, so comments and
    // blank lines count too.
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
    // Words that are missing leave their strings empty, which the check below relies on. As words
    // end at white space, a value here cannot contain blanks, though one on the command line can.
    words >> value >> extra;
    try {
      const Option* option = option_table().find(name);
      // Simulator options such as 'log' or 'trace' are in the same table but belong to the command
      // line, so here they get the same answer as a name that does not exist.
      if (option == nullptr || option->section == Section::kSimulator) {
        throw UsageError("unknown setting " + quoted(name));
      }
      const bool takes_value = option->value != nullptr;
      // The comparison catches both mistakes at once: 'noise' alone has an empty value where one
      // is needed, and 'no-link 1' has a value where none is taken. 'noise 1 2' fails earlier, on
      // `extra`.
      if (!extra.empty() || value.empty() == takes_value) {
        throw UsageError("'" + name + "' " + (takes_value ? "takes one value" : "takes no value"));
      }
      option->apply(*option, options, value, includes);
    } catch (const LocatedError&) {
      throw;
    } catch (const UsageError& error) {
      throw LocatedError(quoted_path(origin) + ":" + std::to_string(number) + ": " + error.what());
    }
  }
}

// Why what `fd` has open is no scenario file; empty when it is a regular
// file, the only kind read.
std::string not_a_scenario_file(int fd) {
  // The descriptor is examined rather than the path, so the answer holds for the very file that
  // will be read, even if the name is given to another one meanwhile.
  struct stat status = {};
  if (fstat(fd, &status) != 0) {
    return std::strerror(errno);
  }
  // Opening a directory for reading succeeds, so it has to be turned away here; the text is the
  // usual one for that error.
  if (S_ISDIR(status.st_mode)) {
    return std::strerror(EISDIR);
  }
  return S_ISREG(status.st_mode) ? "" : "not a regular file";
}

// The whole of a scenario file; a usage error if it cannot be read as one.
std::string read_scenario_file(const std::string& path) {
  // O_NONBLOCK: the open of a FIFO would wait for a writer. What is open is
  // checked before anything is read; a regular file ignores the flag.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // errno is read at once after a failed open, before another call can change it. An empty string
  // means that `fd` is open on a regular file.
  const std::string refused = fd < 0 ? std::strerror(errno) : not_a_scenario_file(fd);
  if (!refused.empty()) {
    if (fd >= 0) {
      close(fd);
    }
    throw UsageError(
        "--scenario: " + quoted_path(path) +
        " is neither a built-in scenario (see --list-scenarios) nor a readable file (" + refused +
        ")");
  }
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  // The size is tested after each read, so a huge file costs at most one chunk beyond the limit in
  // memory. A file of exactly 1048576 bytes passes, since the next read returns 0; one byte more
  // is appended, ends the loop and is refused below.
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxScenarioBytes) {
    text.append(buffer, static_cast<size_t>(got));
  }
  // Saved before close, which may overwrite errno. It has a meaning only if the last read returned
  // a negative value.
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
  // With no file being read, the name came from the command line or from a built-in scenario
  // applied there, and a relative path then counts from the working directory. Absolute paths stay
  // as they are.
  if (includes.empty() || path.empty() || path[0] == '/') {
    return path;
  }
  const std::string& including = includes.back();
  // Keeps everything up to the last slash: "/a/b.conf" including "c.conf" gives "/a/c.conf".
  // Without a slash, rfind gives npos, npos + 1 wraps to 0 and the path stays bare. As `includes`
  // holds resolved names, a file reached through a symbolic link looks beside its target.
  return including.substr(0, including.rfind('/') + 1) + path;
}

// A built-in scenario or a file, applied in place; files nest as deep as
// the option's bounds say.
void apply_scenario(const Option& option, Options& options, const std::string& name_or_file,
                    const Includes& includes) {
  // Built-in names are tried first, so a file of the same name must be given with a path, such as
  // ./NAME. A built-in scenario adds nothing to `includes` and so does not count towards the
  // nesting depth.
  for (const BuiltIn& built_in : built_in_scenarios()) {
    if (name_or_file == built_in.name) {
      apply_lines(options, built_in.settings, built_in.name, includes);
      return;
    }
  }
  const std::string path = beside(includes, name_or_file);
  const std::string text = read_scenario_file(path);
  // Known by the file itself, so that a loop is found whatever the names.
  char* real = realpath(path.c_str(), nullptr);
  // realpath resolves links and "..", so two spellings of one file compare equal. If it fails, the
  // path as given stands in for it. The returned buffer belongs to this function, and freeing a
  // null pointer does nothing.
  const std::string canonical = real != nullptr ? real : path;
  std::free(real);
  // `includes` lists just the files still being read, so one file may be used twice in turn but
  // not from within itself. This test comes before the depth test so that a short loop is reported
  // as a loop.
  if (std::find(includes.begin(), includes.end(), canonical) != includes.end()) {
    throw UsageError("scenario " + quoted_path(name_or_file) +
                     " is already being read: the scenario files include each other");
  }
  // The size is the number of files around this one. With a limit of 8, the eighth nested file
  // sees 7 and is read; a ninth sees 8 and is refused.
  if (includes.size() >= static_cast<size_t>(option.bounds.high)) {
    throw UsageError("scenario " + quoted_path(name_or_file) +
                     ": scenario files nest deeper than " + std::to_string(option.bounds.high));
  }
  // A copy, so that the caller's list is unchanged when this file is done and the next file it
  // names starts from the right chain.
  Includes inner = includes;
  inner.push_back(canonical);
  // Messages show `path`, close to what the user wrote, while the resolved name is kept for the
  // loop test and for finding files beside this one.
  apply_lines(options, text, path, inner);
}

// What each option does with its value, one function a row.

void set_value(const Option& option, Options& options, const std::string& value,
               const Includes& /*includes*/) {
  // --value, --raw-count, --ramp and --flicker all write `shape` and share `value`, so the last
  // one given decides what the light does. Noise, LED and failure settings are separate fields and
  // survive a change of shape.
  options.scenario.shape = Shape::kSteady;
  options.scenario.value = static_cast<int>(parse_whole(option, value, option.bounds));
}

void set_raw_count(const Option& option, Options& options, const std::string& value,
                   const Includes& /*includes*/) {
  options.scenario.shape = Shape::kDriverCount;
  options.scenario.value = parse_driver_count(option, value);
}

void set_noise(const Option& option, Options& options, const std::string& value,
               const Includes& /*includes*/) {
  options.scenario.noise_percent = parse_percent(option, value);
}

void set_ramp(const Option& option, Options& options, const std::string& value,
              const Includes& /*includes*/) {
  // "400:10:5" gives value 400, ramp_to 10 and ramp_percent 5: `value` holds the starting count.
  // The two counts are checked against the row's bounds, the last field as a percentage.
  const auto fields = fields_of(option, value, 3, "FROM:TO:PERCENT_PER_READ");
  Scenario& scenario = options.scenario;
  scenario.shape = Shape::kRamp;
  scenario.value = static_cast<int>(parse_whole(option, fields[0], option.bounds));
  scenario.ramp_to = static_cast<int>(parse_whole(option, fields[1], option.bounds));
  scenario.ramp_percent = parse_percent(option, fields[2]);
}

void set_flicker(const Option& option, Options& options, const std::string& value,
                 const Includes& /*includes*/) {
  const auto fields = fields_of(option, value, 2, "LOW:HIGH");
  // `value` holds the low count here. The fields are filled one after another, and a bad one
  // throws midway; the half-filled scenario then goes no further, because parse_arguments and
  // description keep their Options local until they succeed.
  Scenario& scenario = options.scenario;
  scenario.shape = Shape::kFlicker;
  scenario.value = static_cast<int>(parse_whole(option, fields[0], option.bounds));
  scenario.flicker_high = static_cast<int>(parse_whole(option, fields[1], option.bounds));
}

void set_led(const Option& option, Options& options, const std::string& value,
             const Includes& /*includes*/) {
  options.scenario.led_brightness = static_cast<int>(parse_whole(option, value, option.bounds));
}

void set_fail_rate(const Option& option, Options& options, const std::string& value,
                   const Includes& /*includes*/) {
  options.scenario.fail_percent = parse_percent(option, value);
}

void add_failing_reads(const Option& option, Options& options, const std::string& value,
                       const Includes& /*includes*/) {
  // The numbers are gathered apart and merged at the end, so a bad one leaves the scenario's set
  // as it was. Repeats collapse: "3,5,3" fails reads 3 and 5.
  std::set<long> reads;
  for (const std::string& field : split(value, ',')) {
    // Text that is no number gets a message showing the list form; a number outside the bounds,
    // such as 0, passes here and gets parse_whole's message about the range.
    if (!is_decimal(field)) {
      throw UsageError("--" + std::string(option.name) + ": expected read numbers N[,N]..., got " +
                       quoted(value));
    }
    reads.insert(static_cast<long>(parse_whole(option, field, option.bounds)));
  }
  // Unlike options that replace an earlier value, this one adds: --fail-reads 2 --fail-reads 4
  // fails both reads.
  options.scenario.failing_reads.insert(reads.begin(), reads.end());
}

void set_seed(const Option& option, Options& options, const std::string& value,
              const Includes& /*includes*/) {
  options.scenario.seed = static_cast<std::uint32_t>(parse_whole(option, value, option.bounds));
}

void set_no_driver(const Option& /*option*/, Options& options, const std::string& /*value*/,
                   const Includes& /*includes*/) {
  // No setting turns the driver back on, so a scenario file that says 'no-driver' cannot be undone
  // by a later option. The same holds for 'no-link' and 'no-data-raw'.
  options.scenario.driver_loaded = false;
}

void set_driver_file(const Option& /*option*/, Options& options, const std::string& text,
                     const Includes& /*includes*/) {
  // The text is taken unchecked. It may be empty on the command line, as in --driver-file=, but
  // not in a scenario file, where a missing value is an error.
  options.scenario.driver_is_file = true;
  options.scenario.driver_file_text = text;
}

void set_no_link(const Option& /*option*/, Options& options, const std::string& /*value*/,
                 const Includes& /*includes*/) {
  options.scenario.device_bound = false;
}

void set_no_data_raw(const Option& /*option*/, Options& options, const std::string& /*value*/,
                     const Includes& /*includes*/) {
  options.scenario.has_data_raw = false;
}

void set_device(const Option& option, Options& options, const std::string& name,
                const Includes& /*includes*/) {
  // The name must be a single directory entry: a slash would make it a path, and "." and ".."
  // already exist in every directory.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    throw UsageError("--device: not a usable file name: " + quoted(name));
  }
  const auto longest = static_cast<size_t>(option.bounds.high);
  // The limit counts bytes, not characters, so a name in UTF-8 may reach it with fewer letters.
  if (name.size() > longest) {
    throw UsageError("--device: a name of " + std::to_string(name.size()) +
                     " bytes cannot exist in a directory (at most " + std::to_string(longest) +
                     ")");
  }
  // A device link by one of these names would collide with an entry of the same directory. --help
  // lists the names from the same array, so a new one needs adding there alone.
  for (const char* fixed : kFixedDriverEntries) {
    if (name == fixed) {
      throw UsageError("--device: '" + name + "' is a fixed entry of the driver directory");
    }
  }
  options.scenario.device = name;
}

void set_modular(const Option& /*option*/, Options& options, const std::string& /*value*/,
                 const Includes& /*includes*/) {
  options.scenario.modular = true;
}

void set_listing_order(const Option& /*option*/, Options& options, const std::string& value,
                       const Includes& /*includes*/) {
  if (!parse_listing_order(value, options.scenario.listing_order)) {
    throw UsageError(
        "--listing-order: expected kernfs32, kernfs64, kernfs-legacy or creation, got " +
        quoted(value));
  }
}

void set_log(const Option& /*option*/, Options& options, const std::string& file,
             const Includes& /*includes*/) {
  // An empty name, as from --log=, would look the same as log_file's default, which stands for no
  // --log at all.
  if (file.empty()) {
    throw UsageError("--log: expected a file name");
  }
  options.log_file = file;
}

void set_trace(const Option& /*option*/, Options& options, const std::string& /*value*/,
               const Includes& /*includes*/) {
  options.trace = true;
}

void set_check(const Option& /*option*/, Options& options, const std::string& /*value*/,
               const Includes& /*includes*/) {
  options.check = true;
}

void ask_list(const Option& /*option*/, Options& options, const std::string& /*value*/,
              const Includes& /*includes*/) {
  // Any action other than kRun makes parse_arguments return at once, so arguments after this
  // option are not looked at: --help --bogus shows the help, but --bogus --help is an error.
  options.action = Options::Action::kListScenarios;
}

void ask_help(const Option& /*option*/, Options& options, const std::string& /*value*/,
              const Includes& /*includes*/) {
  options.action = Options::Action::kHelp;
}

void ask_version(const Option& /*option*/, Options& options, const std::string& /*value*/,
                 const Includes& /*includes*/) {
  options.action = Options::Action::kVersion;
}

// The row's help with its placeholders filled in.
std::string help_of(const Option& option) {
  const std::pair<const char*, std::string> fills[] = {
      {"{bounds}", bounds_text(option.bounds)}, {"{high}", std::to_string(option.bounds.high)},
      {"{percent}", bounds_text(kPercent)},     {"{device}", lightsensor::kSensorDeviceName},
      {"{driver}", lightsensor::kDriverName},   {"{fixed}", fixed_entries_text()},
  };
  std::string text = option.help;
  for (const auto& [placeholder, fill] : fills) {
    // The search goes on after the inserted text, so a fill is not searched again for its own
    // placeholder and the loop ends whatever the fill contains.
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + fill.size())) {
      text.replace(at, std::strlen(placeholder), fill);
    }
  }
  return text;
}

// The option argv[i] names, with its value in `value`: after '=', or the
// next argument, which `i` then moves on to.
const Option& option_at(int argc, char** argv, int& i, std::string& value) {
  const std::string arg = argv[i];
  // rfind with position 0 can match only at the start, which makes this a prefix test. An empty
  // argument is handled too: arg[0] is then the null character, and it is reported as unexpected.
  if (arg.rfind("--", 0) != 0) {
    throw UsageError(arg[0] == '-' ? "unknown option " + quoted(arg)
                                   : "unexpected " + quoted(arg) + ": put '--' before the command");
  }
  std::string name = arg.substr(2);
  // The first '=' ends the name and later ones belong to the value: --log=a=b gives "log" and
  // "a=b".
  const size_t equals = name.find('=');
  const bool inline_value = equals != std::string::npos;
  if (inline_value) {
    value = name.substr(equals + 1);
    name.erase(equals);
  }
  const Option* option = option_table().find(name);
  if (option == nullptr) {
    throw UsageError("unknown option " + quoted("--" + name));
  }
  const bool takes_value = option->value != nullptr;
  // The presence of '=' is tested, not the value, so --trace= is refused although nothing follows
  // the sign.
  if (!takes_value && inline_value) {
    throw UsageError("--" + name + " takes no value");
  }
  if (takes_value && !inline_value) {
    if (i + 1 >= argc) {
      throw UsageError("--" + name + " needs a value");
    }
    // The next argument is taken whatever it looks like, which lets --raw-count -5 work; it also
    // means that --log -- names a file "--" and does not start the command. Advancing `i` keeps
    // the caller's loop from reading the value as an option.
    value = argv[++i];
  }
  return *option;
}

std::string head(const Option& option) {
  const std::string name = std::string("--") + option.name;
  return option.value != nullptr ? name + " " + option.value : name;
}

using S = Section;

// Adding an option means adding a row here and its function above. A row's section decides both
// its heading in --help and whether scenario files may use it, and a null value column means that
// it takes none.
constexpr Option kOptions[] = {
    {"scenario", "NAME|FILE", S::kLight,
     "a built-in scenario (see --list-scenarios) or a regular\n"
     "file of settings, one per line: 'noise 1.5', 'no-link',\n"
     "'# comment'; 'scenario FILE' in a file reads FILE\n"
     "beside it (at most {high} deep, never in a loop)",
     kNesting, apply_scenario},
    {"value", "N", S::kLight, "steady raw count, {bounds} (default 400)", kCounts, set_value},
    {"raw-count", "N", S::kLight,
     "data_raw shows N, steady and without noise, whatever\n"
     "the sensor's range: {bounds}",
     kDriverCounts, set_raw_count},
    {"noise", "PCT", S::kLight, "each read off by up to PCT per cent ({bounds}, e.g. 1.5)",
     kPercent, set_noise},
    {"ramp", "FROM:TO:PCT", S::kLight,
     "change by PCT per cent per read from FROM to TO\n"
     "(FROM and TO {bounds}, PCT {percent})",
     kRampCounts, set_ramp},
    {"flicker", "LOW:HIGH", S::kLight,
     "alternate between LOW and HIGH from read to read\n"
     "(both {bounds})",
     kCounts, set_flicker},
    {"led", "N", S::kLight, "status LED brightness, {bounds} (default 0)", kBrightness, set_led},
    {"fail-rate", "PCT", S::kLight, "reads of data_raw failing with EIO, {bounds} per cent",
     kPercent, set_fail_rate},
    {"fail-reads", "N[,N]...", S::kLight,
     "these reads of data_raw fail, each {bounds}\n"
     "(1 = the first)",
     kReadNumbers, add_failing_reads},
    {"seed", "N", S::kLight,
     "seed for noise and failures, {bounds}\n"
     "(default 1)",
     kSeeds, set_seed},
    {"no-driver", nullptr, S::kDeviceTree, "no driver directory", kNone, set_no_driver},
    {"driver-file", "TEXT", S::kDeviceTree,
     "a plain file holding TEXT in the driver directory's place", kNone, set_driver_file},
    {"no-link", nullptr, S::kDeviceTree,
     "driver directory without a device link; writing the\n"
     "device name to its 'bind' file links it later",
     kNone, set_no_link},
    {"no-data-raw", nullptr, S::kDeviceTree, "the linked device has no data_raw", kNone,
     set_no_data_raw},
    {"device", "NAME", S::kDeviceTree,
     "the device's name, and so its link's (default {device});\n"
     "not {fixed}, at most {high} bytes",
     kNameBytes, set_device},
    {"modular", nullptr, S::kDeviceTree,
     "the driver is a loadable module: its directory also\n"
     "links 'module' to /sys/module/{driver}",
     kNone, set_modular},
    {"listing-order", "ORDER", S::kDeviceTree,
     "how directories are listed: kernfs32 (the device's\n"
     "32-bit kernel, default), kernfs64 (a 64-bit kernel),\n"
     "kernfs-legacy (kernels 3.4 to 4.7) or creation",
     kNone, set_listing_order},
    {"log", "FILE", S::kSimulator, "write log messages here instead of stderr", kNone, set_log},
    {"trace", nullptr, S::kSimulator, "also show opens, reads and binds of the simulated files",
     kNone, set_trace},
    {"check", nullptr, S::kSimulator, "only check that the simulator can run here (no COMMAND)",
     kNone, set_check},
    {"list-scenarios", nullptr, S::kSimulator, "list the built-in scenarios", kNone, ask_list},
    {"help", nullptr, S::kSimulator, "show this help", kNone, ask_help},
    {"version", nullptr, S::kSimulator, "show the version", kNone, ask_version},
};

}  // namespace

std::string description(const BuiltIn& built_in) {
  // Starts from the defaults, so the text reflects what the scenario gives on its own, without
  // other options. Settings that do not parse would throw UsageError, as on the command line.
  Options options;
  apply_lines(options, built_in.settings, built_in.name, {});
  return built_in.describe(options.scenario);
}

common::Table<Option> option_table() {
  // Callers keep the pointer from find after this Table is gone, so it must lead to a row of
  // kOptions, which lives as long as the program.
  return common::Table<Option>(kOptions);
}

Options parse_arguments(int argc, char** argv) {
  Options options;
  int i = 1;
  // Options apply from left to right, so a later one overrides what an earlier one or its scenario
  // file set. option_at moves `i` past separate values, so a "--" seen here is the separator and
  // never an option's value.
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    // Fresh for each option, so one that takes no value is handed an empty string and not the
    // value of the option before it.
    std::string value;
    const Option& option = option_at(argc, argv, i, value);
    option.apply(option, options, value, Includes());
    if (options.action != Options::Action::kRun) {
      return options;
    }
  }
  // The loop stops short of argc only at a "--". Without one, `i` equals argc and the command
  // stays empty.
  if (i < argc) {
    ++i;  // the "--"
  }
  // Only the pointers are copied, so argv must outlive the returned Options.
  options.command.assign(argv + i, argv + argc);
  if (options.check && !options.command.empty()) {
    throw UsageError("--check runs no command: drop the command or --check");
  }
  if (options.command.empty() && !options.check) {
    throw UsageError("no command given: " + std::string(kProgram) +
                     " [OPTION]... -- COMMAND [ARG]...");
  }
  // The null pointer ends the list as the exec functions require. It is added after the checks
  // above, which could not tell an empty command otherwise; with --check it is the only element.
  options.command.push_back(nullptr);
  return options;
}

std::string help_text() {
  const std::pair<Section, const char*> sections[] = {
      {Section::kLight, "Light"},
      {Section::kDeviceTree, "Device tree"},
      {Section::kSimulator, "Simulator"},
  };
  std::string text = common::formatted(
      "Usage: %s [OPTION]... -- COMMAND [ARG]...\n"
      "  or:  %s --check | --list-scenarios | --help | --version\n"
      "Run COMMAND where a simulated %s light sensor, its driver directory\n"
      "and the status:green LED exist in /sys, and show what it logs to /dev/log.\n"
      "COMMAND runs in private mount and PID namespaces: it and everything it\n"
      "starts end with the simulator, whatever ends it, and SIGHUP, SIGINT, SIGQUIT\n"
      "and SIGTERM sent to the simulator are passed on to COMMAND.\n\n"
      "Options taking a value accept --OPTION VALUE and --OPTION=VALUE; the others\n"
      "take none. Numbers are decimal.\n\n",
      kProgram, kProgram, lightsensor::kDriverName);
  for (const auto& [section, title] : sections) {
    text += std::string(title) + ":\n";
    // The whole table is gone through once for each section, so rows need not be grouped; within a
    // section they keep the table's order. A section missing from `sections` would leave its
    // options out of the help.
    for (const Option& option : option_table()) {
      if (option.section == section) {
        text += common::help_entry(head(option), help_of(option), kHelpWidth);
      }
    }
  }
  // The arguments must keep the order of the placeholders, as the program's name stands between
  // two uses of kExitUnavailable. Taking the numbers from the constants keeps this text in step
  // with the statuses.
  return text +
         common::formatted(
             "\nExit status:\n"
             "  COMMAND's own, or %d+N if a signal N ended it\n"
             "  %d  the simulator failed or was used wrongly (one line on stderr says why)\n"
             "  %d  COMMAND could not be run;  %d  COMMAND was not found\n"
             "   %d  this machine cannot run the simulator (no namespaces or FUSE); it then\n"
             "       prints one line starting '%s: cannot run here: ' and never starts\n"
             "       COMMAND, so a %d without that line is COMMAND's own\n",
             common::kExitSignalBase, common::kExitFailure, common::kExitCannotRun,
             common::kExitNotFound, common::kExitUnavailable, kProgram, common::kExitUnavailable);
}

}  // namespace sim
