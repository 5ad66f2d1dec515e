// SPDX-License-Identifier: MIT
// The lightsensor tool's doctor on a driver built as a loadable module: the
// driver directory also lists a "module" link, which the doctor shows and,
// like the library, passes over. Run through the fake platform, so that the
// listing comes in the order the device's 32-bit kernel gives it.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device.h"
#include "diagnosis.h"
#include "doctor.h"
#include "fake_platform.h"
#include "lightsensor.h"
#include "observe.h"
#include "probe.h"

namespace {

using device::data_raw;
using device::kDriverDir;

constexpr int kSteady = 100;

// What the doctor makes of the device, the way `lightsensor doctor` runs.
struct Report {
  tool::LibraryReading library;
  tool::Inspection found;
  int reading = 0;
  tool::Diagnosis diagnosis;
  std::string text;
  std::string json;
};

class DoctorOnAModularDriver : public ::testing::Test {
 protected:
  fake::Platform& fake = fake::platform();

  void SetUp() override {
    fake.reset();
    fake.file(device::kLedBrightness, "0\n");
  }

  void TearDown() override {
    EXPECT_EQ(fake.open_descriptors(), 0u) << "a descriptor was left open";
    EXPECT_EQ(fake.open_listings(), 0u) << "a listing was left open";
    EXPECT_EQ(fake.open_streams(), 0u) << "a stream was left open";
    fake.reset();
  }

  // The driver directory as the kernel lists it: ".", "..", then by name hash.
  void list(const std::vector<std::string>& names) {
    std::vector<fake::Entry> entries = {{".", DT_DIR}, {"..", DT_DIR}};
    for (const std::string& name : names) {
      const bool link = name == "module" || name.find('-') != std::string::npos;
      entries.push_back({name, static_cast<unsigned char>(link ? DT_LNK : DT_REG)});
    }
    fake.directory(kDriverDir, entries);
  }

  void steady_sensor(const std::string& link) {
    const std::string text = std::to_string(kSteady) + "\n";
    fake.attribute(data_raw(link), std::vector<fake::Sample>(8, fake::text(text)));
  }

  // The library's reading as the tool sees it on the device: what it logged
  // and what it held open afterwards. The fake serves both, so they are
  // taken from it rather than from the pipe and /proc/self/fd.
  tool::LibraryReading library_reading() {
    tool::LibraryReading library;
    library.result = light_sensor_get_data_raw();
    library.log_seen = true;
    for (const fake::LogRecord& record : fake.logs()) {
      library.log.push_back(record.text.substr(0, record.text.find('\n')));
    }
    const std::vector<fake::Event> opens = fake.events_of(fake::Call::kOpen);
    library.holds = tool::LibraryReading::Holds::nothing;
    if (fake.open_descriptors() != 0 && !opens.empty()) {
      library.held_path = opens.back().path;
      library.holds = library.held_path == kDriverDir ? tool::LibraryReading::Holds::directory
                                                      : tool::LibraryReading::Holds::file;
    }
    return library;
  }

  Report run_doctor() {
    Report report;
    report.library = library_reading();
    light_sensor_teardown();
    report.reading = report.library.result;
    report.found = tool::inspect();
    report.diagnosis = tool::diagnose(report.library, report.found);
    report.text = tool::doctor_text(report.library, report.found, report.diagnosis);
    report.json = tool::doctor_json(report.library, report.found, report.diagnosis);
    return report;
  }
};

// The line the text report gives an entry of the driver directory.
std::string listing_line(const std::string& text, const std::string& name) {
  const std::string start = "  " + name + " ";
  const size_t at = text.find("\n" + start);
  return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST_F(DoctorOnAModularDriver, ShowsTheModuleLinkPassedOverAndTakesTheDeviceAfterIt) {
  // 2-0044 on the 32-bit kernel: the module link comes first.
  list({"bind", "unbind", "module", "uevent", "2-0044"});
  steady_sensor("2-0044");

  const Report report = run_doctor();

  EXPECT_EQ(report.found.device_link, "2-0044");
  EXPECT_EQ(report.found.data_raw_path, data_raw("2-0044"));
  EXPECT_EQ(report.reading, kSteady);
  EXPECT_TRUE(report.diagnosis.ok()) << report.diagnosis.problem;

  const std::string module = listing_line(report.text, "module");
  EXPECT_NE(module.find(" link -> "), std::string::npos) << module;
  EXPECT_NE(module.find("<- passed over: the driver's module link, never a device"),
            std::string::npos)
      << module;
  const std::string device = listing_line(report.text, "2-0044");
  EXPECT_NE(device.find("<- the library takes this one"), std::string::npos) << device;
  EXPECT_EQ(device.find("passed over"), std::string::npos) << device;

  EXPECT_NE(report.json.find(R"({"name":"module","type":"link","target":)"), std::string::npos)
      << report.json;
  EXPECT_NE(report.json.find(R"(,"passed_over":true})"), std::string::npos) << report.json;
  EXPECT_NE(report.json.find(R"("device_link":"2-0044")"), std::string::npos) << report.json;
  EXPECT_EQ(report.json.find("passed_over"), report.json.rfind("passed_over"))
      << "only the module link is passed over: " << report.json;
}

TEST_F(DoctorOnAModularDriver, ModuleLinkAloneIsNoDeviceBound) {
  list({"bind", "unbind", "module", "uevent"});

  const Report report = run_doctor();

  EXPECT_TRUE(report.found.device_link.empty());
  EXPECT_TRUE(report.found.module_link);
  EXPECT_EQ(report.reading, -1);
  EXPECT_EQ(report.diagnosis.problem, "no device is bound to the isl29033 driver");
  EXPECT_NE(report.diagnosis.explanation.find("module link is never taken"), std::string::npos)
      << report.diagnosis.explanation;
  EXPECT_NE(report.text.find("  (no device link beside the module link: no device bound)\n"),
            std::string::npos)
      << report.text;
  EXPECT_NE(listing_line(report.text, "module").find("passed over"), std::string::npos);
}

TEST_F(DoctorOnAModularDriver, BuiltInDriverListsNoModuleLinkAndNothingIsPassedOver) {
  list({"bind", "1-0044", "unbind", "uevent"});
  steady_sensor("1-0044");

  const Report report = run_doctor();

  EXPECT_EQ(report.found.device_link, "1-0044");
  EXPECT_FALSE(report.found.module_link);
  EXPECT_EQ(report.text.find("passed over"), std::string::npos) << report.text;
  EXPECT_EQ(report.json.find("passed_over"), std::string::npos) << report.json;
}

}  // namespace
