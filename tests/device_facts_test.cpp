// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The device's facts as the library and every test take them from
// src/device_facts.h, held against the device's own paths, texts and limits,
// written out here literally. The other tests compare with what the header
// says, so a wrong constant in the library would pass them: this is the test
// that fails.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>

#include "device.h"
#include "device_facts.h"

namespace {

TEST(DeviceFacts, PathsAreTheDevicesOwn) {
  EXPECT_EQ(device::kDriverDir, "/sys/bus/i2c/drivers/isl29033");
  EXPECT_EQ(device::data_raw("1-0044"), "/sys/bus/i2c/drivers/isl29033/1-0044/data_raw");
  EXPECT_EQ(device::kLedBrightness, "/sys/devices/platform/leds/leds/status:green/brightness");
  EXPECT_EQ(device::kSensorDevice, "1-0044");
  EXPECT_STREQ(lightsensor::kModuleLinkName, "module");
}

TEST(DeviceFacts, LogTextsAreTheOnesLogReadersMatch) {
  // No closing quote after the path: readers on the device match it so.
  EXPECT_EQ(device::open_failed("/sys/x"), "Failed to open '/sys/x\n");
  EXPECT_EQ(device::kUnstableMessage, "Did not get a stable value from the light sensor\n");
}

TEST(DeviceFacts, LimitsAreTheDevicesOwn) {
  EXPECT_EQ(lightsensor::kPathBufferSize, 64u);
  EXPECT_EQ(lightsensor::kFullScale, 65535);
  EXPECT_EQ(lightsensor::kLedRejectBrightness, 255);
  EXPECT_EQ(lightsensor::kLedMaxBrightness, 255);
  EXPECT_EQ(lightsensor::kSampleBytes, 5u);
  EXPECT_EQ(lightsensor::kSampleLimit, 20);
  EXPECT_EQ(lightsensor::kWindowLowPercent, 98);
  EXPECT_EQ(lightsensor::kWindowHighPercent, 102);
  EXPECT_EQ(lightsensor::kNoSample, -1);
}

// The rule the library and the lightsensor tool's doctor share: only an
// entry listed as a symbolic link, and never the one named exactly "module".
TEST(DeviceFacts, DeviceLinkIsAnyListedLinkButTheModuleLink) {
  struct Case {
    unsigned char type;
    const char* name;
    bool device;
  };
  const Case cases[] = {
      {DT_LNK, "1-0044", true},  {DT_LNK, "module", false}, {DT_LNK, "modules", true},
      {DT_LNK, "modul", true},   {DT_LNK, "Module", true},  {DT_LNK, "module-1", true},
      {DT_REG, "1-0044", false}, {DT_DIR, "1-0044", false}, {DT_UNKNOWN, "1-0044", false},
      {DT_REG, "module", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lightsensor::is_device_link(c.type, c.name), c.device)
        << c.name << " of type " << static_cast<int>(c.type);
  }
}

}  // namespace
