/*
 * Follows the path from the driver directory to a device's data_raw, samples it, then reads the
 * LED brightness, gathering the results in one Inspection. The order matters: the listing supplies
 * the device link, and the link supplies the path to sample. A directory or file that cannot be
 * opened leaves its error text in the result, and the LED is read whatever happened before.
 */
#include "probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // Where the filesystem reports DT_UNKNOWN, a link is listed as "unknown" and is neither
    // resolved nor taken as the device link.
    if (entry->d_type == DT_LNK) {
      char target[PATH_MAX];
      // readlinkat() adds no terminating null, so the string is built from the returned length.
      const ssize_t length = readlinkat(dirfd(dir), entry->d_name, target, sizeof target - 1);
      listed.target = length < 0 ? "?" : std::string(target, static_cast<size_t>(length));
      if (found.device_link.empty()) {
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
    // Zeroed for each sample, with one byte beyond what read() may fill, so strtol() finds an end
    // and no digits remain from the sample before.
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
  // An empty file gives EOF and other text gives 0, so only a converted number counts as readable.
  found.led_readable = std::fscanf(led, "%d", &found.led_brightness) == 1;
  if (!found.led_readable) {
    found.led_error = "does not start with a number";
  }
  std::fclose(led);
}

}  // namespace

size_t longest_link_name() {
  // With an empty name, the length returned is that of the format's fixed text alone.
  const int suffix = std::snprintf(nullptr, 0, kRawAttributeFormat, "");
  return kPathBufferSize - 1 - driver_dir_path().size() - static_cast<size_t>(suffix);
}

Inspection inspect() {
  Inspection found;
  found.driver_dir = driver_dir_path();
  list_driver_dir(found);
  if (!found.device_link.empty()) {
    char suffix[PATH_MAX];
    std::snprintf(suffix, sizeof suffix, kRawAttributeFormat, found.device_link.c_str());
    found.data_raw_path = found.driver_dir + suffix;
    // size() leaves out the terminating null, hence strictly less.
    found.path_fits = found.data_raw_path.size() < kPathBufferSize;
    sample_data_raw(found);
  }
  read_led(found);
  return found;
}

}  // namespace tool
