// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "second_look.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/message.h"
#include "device_facts.h"
#include "lightsensor.h"
#include "text.h"

namespace tool {

using common::error_text;
using common::formatted;

namespace {

using namespace lightsensor;

constexpr size_t kAttributeTextBytes = 4096;  // sysfs shows an attribute in a page at most

std::string type_name(unsigned char type) {
  switch (type) {
    case DT_LNK: return "link";
    case DT_DIR: return "dir";
    case DT_REG: return "file";
    case DT_UNKNOWN: return "unknown";
    default: return "other";
  }
}

// Every entry but "." and "..", in listing order; the device link is the
// one the library's rule picks.
void list_driver_dir(SecondLook& found) {
  DIR* dir = opendir(found.driver_dir.c_str());
  if (dir == nullptr) {
    found.driver_dir_error = errno;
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
      const std::string path = found.driver_dir + "/" + name;
      const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
      listed.target = length < 0 ? "?" : std::string(target, static_cast<size_t>(length));
      listed.passed_over = !is_device_link(entry->d_type, entry->d_name);
      found.module_link = found.module_link || listed.passed_over;
    }
    if (found.device_link.empty() && is_device_link(entry->d_type, entry->d_name)) {
      found.device_link = name;
    }
    found.entries.push_back(listed);
  }
  closedir(dir);
}

// One sample the library's way (read_sample), with the library's own
// full-scale check, through its API.
Sample take_sample(int fd) {
  Sample sample;
  sample.read = read_sample(fd, sample.parsed);
  if (!sample.read) {
    sample.error = errno;
    return sample;
  }
  sample.value = validate_light_measure(sample.parsed);
  return sample;
}

// How the tool's reading ended, from how the library's rule ended it.
LookEnd look_end(Settling settling, size_t taken) {
  switch (settling) {
    case Settling::kSettled: return LookEnd::settled;
    case Settling::kNotAnswering:
      return taken == 1 ? LookEnd::first_unusable : LookEnd::two_unusable;
    case Settling::kNoStablePair: return LookEnd::no_stable_pair;
  }
  return LookEnd::not_taken;
}

// The whole text the file shows, read at offset 0 (where sysfs produces it
// anew) and rewound again, as the library leaves it.
bool read_text(int fd, std::string& text) {
  char buffer[kAttributeTextBytes];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  (void)lseek(fd, 0, SEEK_SET);
  if (got < 0) {
    return false;
  }
  text.assign(buffer, static_cast<size_t>(got));
  return true;
}

// A reading of path as the library takes one, every sample kept, then the
// whole text; 0, or errno of the failed open.
int read_like_the_library(const std::string& path, SecondLook& found) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  const auto take_and_keep = [&found, fd] {
    found.samples.push_back(take_sample(fd));
    return found.samples.back().value;
  };
  const Settling settling = settle(take_and_keep, found.result);
  found.ended = look_end(settling, found.samples.size());  // the samples settle() was handed
  found.text_read = read_text(fd, found.text);
  close(fd);
  return 0;
}

// Where the driver directory cannot be listed, the library opens its path
// instead: a file there (the listing found no directory, and yet the path
// opens) is read as data_raw would be.
void look_in_place_of_the_listing(SecondLook& found) {
  if (found.driver_dir_error == ENOTDIR) {
    found.driver_dir_is_file = read_like_the_library(found.driver_dir, found) == 0;
  }
}

void read_led(SecondLook& found) {
  switch (read_led_brightness(found.led_brightness)) {
    case LedText::kUnopenable: found.led_error = error_text(errno); return;
    case LedText::kNoNumber: found.led_error = "does not start with a number"; return;
    case LedText::kNumber: found.led_readable = true; return;
  }
}

}  // namespace

bool Sample::rejected_full_scale() const {
  return read && parsed == kFullScale && value == kNoSample;
}

std::string Sample::text() const {
  if (!read) {
    return "failed (" + error_text(error) + ")";
  }
  // A negative count is the sensor's own text, not the library's -1.
  const std::string count = parsed < 0 ? std::to_string(parsed) : reading_text(parsed);
  return rejected_full_scale() ? count + " rejected" : count;
}

std::string SecondLook::shown_count() const {
  return text.substr(0, text.find('\n'));
}

bool SecondLook::count_cut() const {
  return text_read && shown_count().size() > kSampleBytes;
}

size_t longest_link_name() {
  return kPathBufferSize - 1 - std::string(driver_dir_path().text).size() -
         formatted(kRawAttributeFormat, "").size();
}

SecondLook take_second_look() {
  SecondLook found;
  char path[kPathBufferSize];
  const int dir_len = compose_driver_dir(path);
  found.driver_dir = path;
  list_driver_dir(found);
  if (!found.driver_dir_listed) {
    look_in_place_of_the_listing(found);
  }
  if (!found.device_link.empty()) {
    // Whether the library's buffer holds the path, and the path in full.
    found.path_fits =
        compose_raw_attribute(path, static_cast<size_t>(dir_len), found.device_link.c_str());
    found.data_raw_path =
        found.driver_dir + formatted(kRawAttributeFormat, found.device_link.c_str());
    if (found.path_fits) {
      found.data_raw_error = read_like_the_library(found.data_raw_path, found);
      found.data_raw_opens = found.data_raw_error == 0;
    }
  }
  read_led(found);
  return found;
}

}  // namespace tool
