// sim-probe: a host of liblightsensor driven step by step from the command
// line, for tests that run it inside lightsensor-sim. It opens the log the
// way a service on the device does, so the library's messages must arrive
// under its identity and facility.
//
//   read          light_sensor_get_data_raw()     prints "read <result>"
//   init          light_sensor_init()             prints "init"
//   teardown      light_sensor_teardown()         prints "teardown <result>"
//   bind=DEVICE   binds DEVICE to the driver      prints "bind ok" or the error
//   led=N         sets the status LED             prints "led ok" or the error
//   soak=N        N readings; what the process holds must not change
//                 prints "soak ok" or what changed
#include <dirent.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_facts.h"
#include "lightsensor.h"

namespace {

constexpr char kIdentity[] = "probe";

// Writes `text` to a sysfs attribute, as `echo text > path` would.
std::string write_attribute(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    return std::strerror(errno);
  }
  const bool written = std::fputs(text.c_str(), file) >= 0;
  const bool closed = std::fclose(file) == 0;  // sysfs reports a refused write at the flush
  return written && closed ? "ok" : std::strerror(errno);
}

std::string driver_file(const char* name) {
  return std::string(lightsensor::driver_dir_path().text) + "/" + name;
}

// The process's open descriptors, and which of them reads data_raw.
struct Holdings {
  long descriptors = 0;
  int sensor = -1;
};

Holdings holdings() {
  Holdings held;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) {
    return held;
  }
  const std::string suffix = "/data_raw";
  for (const dirent* entry = readdir(fds); entry != nullptr; entry = readdir(fds)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    ++held.descriptors;
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0) {
      const std::string path(target);
      if (path.size() > suffix.size() &&
          path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        held.sensor = std::atoi(entry->d_name);
      }
    }
  }
  closedir(fds);
  return held;
}

// Many readings of a steady sensor: each must give the first one's value,
// and the descriptors held, the sensor's among them, must stay as they were.
std::string soak(long readings) {
  const int32_t first = light_sensor_get_data_raw();
  const Holdings before = holdings();
  if (first < 0 || before.sensor < 0) {
    return "no reading to start from";
  }
  for (long i = 1; i < readings; ++i) {
    const int32_t got = light_sensor_get_data_raw();
    if (got != first) {
      return "reading " + std::to_string(i) + " gave " + std::to_string(got);
    }
  }
  const Holdings after = holdings();
  if (after.descriptors != before.descriptors || after.sensor != before.sensor) {
    return "descriptors " + std::to_string(before.descriptors) + " -> " +
           std::to_string(after.descriptors) + ", sensor fd " + std::to_string(before.sensor) +
           " -> " + std::to_string(after.sensor);
  }
  return "ok";
}

bool run_step(const std::string& step) {
  const size_t equals = step.find('=');
  const std::string name = step.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : step.substr(equals + 1);
  if (step == "read") {
    std::printf("read %d\n", light_sensor_get_data_raw());
  } else if (step == "init") {
    light_sensor_init();
    std::printf("init\n");
  } else if (step == "teardown") {
    std::printf("teardown %d\n", light_sensor_teardown());
  } else if (name == "bind" && !value.empty()) {
    std::printf("bind %s\n", write_attribute(driver_file("bind"), value).c_str());
  } else if (name == "soak" && !value.empty()) {
    std::printf("soak %s\n", soak(std::atol(value.c_str())).c_str());
  } else if (name == "led" && !value.empty()) {
    std::printf("led %s\n", write_attribute(lightsensor::kLedBrightnessPath, value).c_str());
  } else {
    std::fprintf(stderr, "sim-probe: unknown step '%s'\n", step.c_str());
    return false;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  openlog(kIdentity, LOG_PID, LOG_LOCAL0);
  for (int i = 1; i < argc; ++i) {
    if (!run_step(argv[i])) {
      return 2;
    }
  }
  return 0;
}
