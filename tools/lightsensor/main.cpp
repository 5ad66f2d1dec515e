// lightsensor: read, watch and diagnose the ambient light sensor through
// liblightsensor, the way a host program on the device does.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "device_facts.h"
#include "diagnosis.h"
#include "doctor.h"
#include "json.h"
#include "lightsensor.h"
#include "watch.h"

#ifndef LIGHTSENSOR_VERSION
#define LIGHTSENSOR_VERSION "unknown"
#endif

namespace {

using namespace tool;

constexpr char kProgram[] = "lightsensor";
constexpr int kExitNoReading = 1;
constexpr int kExitUsage = 2;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void print_help() {
  std::printf(
      "Usage: %s [--json] COMMAND [OPTION]...\n"
      "Read the ambient light sensor through liblightsensor.\n\n"
      "Commands:\n"
      "  read                    one settled raw reading on stdout; exit 1 if none\n"
      "  watch [--interval MS] [--count N]\n"
      "                          a reading every MS milliseconds (default %ld, at least %ld),\n"
      "                          N times or until Ctrl-C, then a summary\n"
      "  doctor                  show what the library will find and why a reading fails;\n"
      "                          exit 1 if it would\n\n"
      "Options:\n"
      "  --json                  JSON output (watch: one object per line)\n"
      "  --help, --version\n",
      kProgram, kDefaultIntervalMs, kMinIntervalMs);
}

long parse_number(const std::string& option, const char* text, long low) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno != 0 || value < low) {
    throw UsageError(option + " needs a whole number of at least " + std::to_string(low) +
                     ", got '" + text + "'");
  }
  return value;
}

int run_read(bool json) {
  const int raw = light_sensor_get_data_raw();
  light_sensor_teardown();
  if (raw >= 0) {
    const bool full_scale = raw == lightsensor::kFullScale;
    if (json) {
      std::printf("{\"raw\":%d,\"full_scale\":%s}\n", raw, json_bool(full_scale).c_str());
    } else {
      std::printf("%d\n", raw);
    }
    return 0;
  }
  const std::string reason = "no settled reading: " + diagnose(inspect(), raw).problem;
  if (json) {
    std::printf("{\"raw\":null,\"error\":%s}\n", json_string(reason).c_str());
  }
  std::fprintf(stderr, "%s: %s (see '%s doctor')\n", kProgram, reason.c_str(), kProgram);
  return kExitNoReading;
}

int run(const std::vector<std::string>& args) {
  bool json = false;
  std::string command;
  WatchOptions watch;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      print_help();
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", kProgram, LIGHTSENSOR_VERSION);
      return 0;
    }
    if (arg == "--json") {
      json = true;
    } else if (command == "watch" && (arg == "--interval" || arg == "--count")) {
      if (i + 1 >= args.size()) {
        throw UsageError(arg + " needs a value");
      }
      const char* value = args[++i].c_str();
      if (arg == "--interval") {
        watch.interval_ms = parse_number(arg, value, kMinIntervalMs);
      } else {
        watch.count = parse_number(arg, value, 1);
      }
    } else if (arg.rfind("-", 0) == 0) {
      throw UsageError("unknown option '" + arg + "'");
    } else if (command.empty() && (arg == "read" || arg == "watch" || arg == "doctor")) {
      command = arg;
    } else {
      throw UsageError(command.empty() ? "unknown command '" + arg + "'"
                                       : "unexpected '" + arg + "'");
    }
  }
  if (command.empty()) {
    throw UsageError("no command given (read, watch or doctor)");
  }
  if (command == "read") {
    return run_read(json);
  }
  if (command == "doctor") {
    return run_doctor(json);
  }
  watch.json = json;
  return run_watch(watch);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s: %s (see '%s --help')\n", kProgram, error.what(), kProgram);
    return kExitUsage;
  }
}
