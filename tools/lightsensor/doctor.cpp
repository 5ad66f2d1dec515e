#include "doctor.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "json.h"
#include "lightsensor.h"
#include "sensor_layout.h"

namespace tool {

namespace {

using namespace lightsensor;

constexpr int kSamplesShown = 3;

std::string error_text(int error) {
  return std::strerror(error);
}

std::string type_name(unsigned char type) {
  switch (type) {
    case DT_LNK: return "link";
    case DT_DIR: return "dir";
    case DT_REG: return "file";
    case DT_UNKNOWN: return "unknown";
    default: return "other";
  }
}

std::string driver_dir_path() {
  char path[kPathBufferSize];
  compose_driver_dir(path);
  return path;
}

// The longest device link name whose data_raw path fits the library's buffer.
size_t longest_link_name() {
  const int suffix = std::snprintf(nullptr, 0, kRawAttributeFormat, "");
  return kPathBufferSize - 1 - driver_dir_path().size() - static_cast<size_t>(suffix);
}

void list_driver_dir(Inspection& found) {
  DIR* dir = opendir(found.driver_dir.c_str());
  if (dir == nullptr) {
    found.driver_dir_error = error_text(errno);
    return;
  }
  found.driver_dir_listed = true;
  for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    DirEntry listed{name, type_name(entry->d_type), ""};
    if (entry->d_type == DT_LNK) {
      char target[PATH_MAX];
      const ssize_t length = readlinkat(dirfd(dir), entry->d_name, target, sizeof target - 1);
      listed.target = length < 0 ? "?" : std::string(target, static_cast<size_t>(length));
      // The library's rule: the first link that is not the module's.
      if (found.device_link.empty() && is_device_link(entry->d_type, entry->d_name)) {
        found.device_link = name;
      }
    }
    found.entries.push_back(listed);
  }
  closedir(dir);
}

// Samples data_raw through a descriptor of its own, as the library does:
// 5 bytes, a rewind, base 10.
void sample_data_raw(Inspection& found) {
  const int fd = open(found.data_raw_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    found.data_raw_error = error_text(errno);
    return;
  }
  found.data_raw_opens = true;
  for (int i = 0; i < kSamplesShown; ++i) {
    char text[kSampleBytes + 1] = {};
    Sample sample;
    const ssize_t got = read(fd, text, kSampleBytes);
    if (got < 0) {
      sample.error = error_text(errno);
    } else {
      (void)lseek(fd, 0, SEEK_SET);
      sample.read = true;
      sample.value = static_cast<int>(std::strtol(text, nullptr, kSampleBase));
    }
    found.samples.push_back(sample);
  }
  close(fd);
}

void read_led(Inspection& found) {
  std::FILE* led = std::fopen(kLedBrightnessPath, kLedReadMode);
  if (led == nullptr) {
    found.led_error = error_text(errno);
    return;
  }
  found.led_readable = std::fscanf(led, "%d", &found.led_brightness) == 1;
  if (!found.led_readable) {
    found.led_error = "does not start with a number";
  }
  std::fclose(led);
}

void set_problem(Inspection& found, const std::string& problem, const std::string& explanation) {
  found.problem = problem;
  found.explanation = explanation;
}

const Sample* failed_sample(const Inspection& found) {
  for (const Sample& sample : found.samples) {
    if (!sample.read) {
      return &sample;
    }
  }
  return nullptr;
}

bool saw_full_scale(const Inspection& found) {
  for (const Sample& sample : found.samples) {
    if (sample.read && sample.value == kFullScale) {
      return true;
    }
  }
  return false;
}

}  // namespace

Inspection inspect() {
  Inspection found;
  found.driver_dir = driver_dir_path();
  list_driver_dir(found);
  if (!found.device_link.empty()) {
    char suffix[PATH_MAX];
    std::snprintf(suffix, sizeof suffix, kRawAttributeFormat, found.device_link.c_str());
    found.data_raw_path = found.driver_dir + suffix;
    found.path_fits = found.data_raw_path.size() < kPathBufferSize;
    sample_data_raw(found);
  }
  read_led(found);
  return found;
}

void diagnose(Inspection& found, int reading) {
  if (reading >= 0) {
    return;  // whatever looks odd, readings work
  }
  if (!found.driver_dir_listed && found.driver_dir_error == error_text(ENOENT)) {
    set_problem(found, "the driver directory " + found.driver_dir + " does not exist",
                "The isl29033 driver is not loaded (or not on the i2c bus), so there is nothing to "
                "open: every reading logs \"Failed to open '" +
                    found.driver_dir +
                    "\" at LOG_ERR and returns -1, and the next reading tries again.");
  } else if (!found.driver_dir_listed) {
    set_problem(found, "the driver directory cannot be listed (" + found.driver_dir_error + ")",
                "The library then opens the driver directory itself instead of a sensor; every "
                "reading returns -1 until light_sensor_teardown().");
  } else if (found.device_link.empty()) {
    set_problem(found, "no device is bound to the " + std::string(kDriverName) + " driver",
                "Its directory holds no device link, so the library opens the driver directory "
                "itself, logs nothing, and every reading returns -1 until light_sensor_teardown(); "
                "a device bound later is only found after a teardown.");
  } else if (!found.path_fits) {
    set_problem(found,
                "the device link name '" + found.device_link + "' is too long for the library (" +
                    std::to_string(found.device_link.size()) + " characters, at most " +
                    std::to_string(longest_link_name()) + ")",
                "Its data_raw path would need " + std::to_string(found.data_raw_path.size() + 1) +
                    " bytes, more than the library's " + std::to_string(kPathBufferSize) +
                    "-byte path buffer: every reading logs a failed open and returns -1.");
  } else if (!found.data_raw_opens) {
    set_problem(found, "cannot open " + found.data_raw_path + " (" + found.data_raw_error + ")",
                "The first link in the driver directory, '" + found.device_link +
                    "', leads to no readable data_raw: every reading logs \"Failed to open '" +
                    found.data_raw_path + "\" at LOG_ERR and returns -1.");
  } else if (const Sample* failed = failed_sample(found)) {
    set_problem(found, "reading " + found.data_raw_path + " fails (" + failed->error + ")",
                "The sensor does not answer every read: a failed read is an unusable sample, and "
                "an unusable first sample or two in a row end a reading with -1.");
  } else if (saw_full_scale(found) &&
             (!found.led_readable || found.led_brightness == kLedRejectBrightness)) {
    set_problem(found,
                "the sensor is at full scale and the status LED " +
                    std::string(found.led_readable ? "is at 255" : "cannot be read"),
                "A full-scale sample (65535) only counts while the status LED can be read and is "
                "not at 255, so every reading returns -1 while the light saturates the sensor.");
  } else {
    set_problem(found, "the samples did not settle",
                "The sensor opens and reads, but the library found no two consecutive samples "
                "within 2% of each other in 20 samples (flickering or fast-changing light), or "
                "reads failed now and then; a reading that does not settle is logged as "
                "\"Did not get a stable value from the light sensor\".");
  }
}

namespace {

std::string samples_json(const std::vector<Sample>& samples) {
  std::string out = "[";
  for (size_t i = 0; i < samples.size(); ++i) {
    out += (i == 0 ? "" : ",") +
           (samples[i].read ? std::to_string(samples[i].value) : std::string("null"));
  }
  return out + "]";
}

void print_json(const Inspection& found, int reading) {
  std::string entries = "[";
  for (size_t i = 0; i < found.entries.size(); ++i) {
    const DirEntry& entry = found.entries[i];
    entries += (i == 0 ? "{" : ",{") + std::string("\"name\":") + json_string(entry.name) +
               ",\"type\":" + json_string(entry.type) +
               (entry.type == "link" ? ",\"target\":" + json_string(entry.target) : "") + "}";
  }
  entries += "]";
  std::printf(
      "{\"driver_dir\":{\"path\":%s,\"listed\":%s,\"error\":%s,\"entries\":%s},"
      "\"device_link\":%s,"
      "\"data_raw\":{\"path\":%s,\"fits\":%s,\"opens\":%s,\"error\":%s,\"samples\":%s},"
      "\"led\":{\"path\":%s,\"brightness\":%s,\"error\":%s},"
      "\"reading\":%d,\"ok\":%s,\"problem\":%s,\"explanation\":%s}\n",
      json_string(found.driver_dir).c_str(), json_bool(found.driver_dir_listed).c_str(),
      json_string_or_null(found.driver_dir_error).c_str(), entries.c_str(),
      json_string_or_null(found.device_link).c_str(),
      json_string_or_null(found.data_raw_path).c_str(), json_bool(found.path_fits).c_str(),
      json_bool(found.data_raw_opens).c_str(), json_string_or_null(found.data_raw_error).c_str(),
      samples_json(found.samples).c_str(), json_string(kLedBrightnessPath).c_str(),
      found.led_readable ? std::to_string(found.led_brightness).c_str() : "null",
      json_string_or_null(found.led_error).c_str(), reading,
      json_bool(found.problem.empty()).c_str(), json_string_or_null(found.problem).c_str(),
      json_string_or_null(found.explanation).c_str());
}

void print_text(const Inspection& found, int reading) {
  std::printf("driver directory  %s: %s\n", found.driver_dir.c_str(),
              found.driver_dir_listed
                  ? "listed"
                  : ("cannot be listed (" + found.driver_dir_error + ")").c_str());
  for (const DirEntry& entry : found.entries) {
    const bool is_taken = entry.type == "link" && entry.name == found.device_link;
    std::printf("  %-24s %s%s%s\n", entry.name.c_str(), entry.type.c_str(),
                entry.type == "link" ? (" -> " + entry.target).c_str() : "",
                is_taken ? "   <- the library takes this one" : "");
  }
  if (found.driver_dir_listed && found.device_link.empty()) {
    std::printf("  (no device link: no device bound)\n");
  }
  if (!found.data_raw_path.empty()) {
    std::printf("data_raw          %s (%zu characters, the library has room for %zu)\n",
                found.data_raw_path.c_str(), found.data_raw_path.size(), kPathBufferSize - 1);
    std::printf("  opens           %s\n",
                found.data_raw_opens ? "yes" : ("no: " + found.data_raw_error).c_str());
    if (!found.samples.empty()) {
      std::printf("  samples        ");
      for (const Sample& sample : found.samples) {
        std::printf(" %s", sample.read ? std::to_string(sample.value).c_str()
                                       : ("failed (" + sample.error + ")").c_str());
      }
      std::printf("\n");
    }
  }
  std::printf("status LED        %s: %s\n", kLedBrightnessPath,
              found.led_readable ? std::to_string(found.led_brightness).c_str()
                                 : ("cannot be read (" + found.led_error + ")").c_str());
  std::printf("library reading   %d\n", reading);
  if (found.problem.empty()) {
    std::printf("verdict           readings work%s\n",
                reading == kFullScale ? " (at full scale: saturated)" : "");
    return;
  }
  std::printf("verdict           a reading fails: %s\n\n%s\n", found.problem.c_str(),
              found.explanation.c_str());
}

}  // namespace

int run_doctor(bool json) {
  Inspection found = inspect();
  const int reading = light_sensor_get_data_raw();
  light_sensor_teardown();
  diagnose(found, reading);
  if (json) {
    print_json(found, reading);
  } else {
    print_text(found, reading);
  }
  return found.problem.empty() ? 0 : 1;
}

}  // namespace tool
