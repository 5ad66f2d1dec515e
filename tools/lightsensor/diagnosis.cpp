#include "diagnosis.h"

#include <cerrno>
#include <cstring>

#include "device_facts.h"
#include "format.h"

namespace tool {

namespace {

using namespace lightsensor;

// A message of the library as it stands in the log: without its newline.
std::string as_logged(const std::string& message) {
  return message.substr(0, message.find_last_not_of('\n') + 1);
}

std::string logs_failed_open(const std::string& path) {
  return "logs \"" + as_logged(formatted(kOpenFailedMessage, path.c_str())) + "\" at LOG_ERR";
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

Diagnosis diagnose(const Inspection& found, int reading) {
  if (reading >= 0) {
    return {};
  }
  if (!found.driver_dir_listed && found.driver_dir_error == std::strerror(ENOENT)) {
    return {"the driver directory " + found.driver_dir + " does not exist",
            "The " + std::string(kDriverName) + " driver is not loaded (or not on the " + kBusName +
                " bus), so there is nothing to open: every reading " +
                logs_failed_open(found.driver_dir) +
                " and returns -1, and the next reading tries again."};
  }
  if (!found.driver_dir_listed) {
    return {"the driver directory cannot be listed (" + found.driver_dir_error + ")",
            "The library then opens the driver directory itself instead of a sensor; every "
            "reading returns -1 until light_sensor_teardown()."};
  }
  if (found.device_link.empty()) {
    const std::string holds = found.module_link ? "Its directory holds no device link (its "
                                                  "module link is never taken for one)"
                                                : "Its directory holds no symbolic link";
    return {"no device is bound to the " + std::string(kDriverName) + " driver",
            holds +
                ", so the library opens the driver directory itself, logs nothing, and every "
                "reading returns -1 until light_sensor_teardown(); a device bound later is only "
                "found after a teardown."};
  }
  if (!found.path_fits) {
    return {"the device link name '" + found.device_link + "' is too long for the library (" +
                std::to_string(found.device_link.size()) + " characters, at most " +
                std::to_string(longest_link_name()) + ")",
            "Its data_raw path would need " + std::to_string(found.data_raw_path.size() + 1) +
                " bytes, more than the library's " + std::to_string(kPathBufferSize) +
                "-byte path buffer: every reading logs a failed open and returns -1."};
  }
  if (!found.data_raw_opens) {
    return {"cannot open " + found.data_raw_path + " (" + found.data_raw_error + ")",
            "The first link in the driver directory, '" + found.device_link +
                "', leads to no readable data_raw: every reading " +
                logs_failed_open(found.data_raw_path) + " and returns -1."};
  }
  if (const Sample* failed = failed_sample(found)) {
    return {"reading " + found.data_raw_path + " fails (" + failed->error + ")",
            "The sensor does not answer every read: a failed read is an unusable sample, and "
            "an unusable first sample or two in a row end a reading with -1."};
  }
  const std::string rejected = std::to_string(kLedRejectBrightness);
  if (saw_full_scale(found) &&
      (!found.led_readable || found.led_brightness == kLedRejectBrightness)) {
    return {"the sensor is at full scale and the status LED " +
                (found.led_readable ? "is at " + rejected : std::string("cannot be read")),
            "A full-scale sample (" + std::to_string(kFullScale) +
                ") only counts while the status LED can be read and is not at " + rejected +
                ", so every reading returns -1 while the light saturates the sensor."};
  }
  return {"the samples did not settle",
          "The sensor opens and reads, but the library found no two consecutive samples within " +
              std::to_string(kWindowHighPercent - 100) + "% of each other in " +
              std::to_string(kSampleLimit) +
              " samples (flickering or fast-changing light), or reads failed now and then; a "
              "reading that does not settle is logged as \"" +
              as_logged(kUnstableMessage) + "\"."};
}

}  // namespace tool
