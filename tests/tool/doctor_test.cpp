// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The lightsensor tool's doctor through the fake platform: on a driver built
// as a loadable module (the driver directory also lists a "module" link,
// which the doctor shows and, like the library, passes over; the listing
// comes in the order the device's 32-bit kernel gives it), and after each
// kind of failure the library has, where what the doctor says follows must
// be what the library then does; and the second look's reading, which must
// end where the library's ends on the same samples.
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
#include "second_look.h"

namespace {

using device::data_raw;
using device::kDriverDir;

constexpr int kSteady = 100;

// What the doctor makes of the device, the way `lightsensor doctor` runs.
struct Report {
  tool::LibraryReading library;
  tool::SecondLook found;
  int reading = 0;
  tool::Diagnosis diagnosis;
  std::string text;
  std::string json;
};

class DoctorOnTheFake : public ::testing::Test {
 public:  // the failure table stages through these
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
      const fake::Platform::Node* held = fake.find(library.held_path);
      library.holds = held != nullptr && held->kind == fake::Platform::Node::Kind::kDirectory
                          ? tool::LibraryReading::Holds::directory
                          : tool::LibraryReading::Holds::file;
    }
    return library;
  }

  Report run_doctor() {
    Report report;
    report.library = library_reading();
    light_sensor_teardown();
    report.reading = report.library.result;
    report.found = tool::take_second_look();
    report.diagnosis = tool::diagnose(report.library, report.found);
    report.text = tool::doctor_text(report.library, report.found, report.diagnosis);
    report.json = tool::doctor_json(report.library, report.found, report.diagnosis);
    return report;
  }
};

using DoctorOnAModularDriver = DoctorOnTheFake;
using DoctorAfterEachFailure = DoctorOnTheFake;
using SecondLookOnTheFake = DoctorOnTheFake;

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
  EXPECT_NE(report.json.find(R"("finding":"settles")"), std::string::npos) << report.json;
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
  EXPECT_NE(listing_line(report.text, "module").find("the driver's module link, never a device"),
            std::string::npos)
      << report.text;
  EXPECT_NE(report.json.find(R"("finding":"no_device_link")"), std::string::npos) << report.json;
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

// A plain file where the driver directory belongs: the library cannot list
// it, opens it in its place and reads its text as a count. The doctor says
// so throughout: where the reading came from, the second look's reading of
// the same file, and a verdict that the count is no sensor's.
TEST_F(DoctorOnTheFake, AFileInPlaceOfTheDriverDirectoryIsReportedAsRead) {
  fake.file(kDriverDir, std::to_string(kSteady) + "\n");

  const Report report = run_doctor();

  EXPECT_EQ(report.reading, kSteady);
  EXPECT_TRUE(report.found.driver_dir_is_file);
  EXPECT_EQ(report.found.ended, tool::LookEnd::settled);
  EXPECT_EQ(report.found.result, kSteady);
  EXPECT_FALSE(report.diagnosis.ok()) << "a count read from the file passed for a sensor's";
  const std::string verdict =
      "verdict           readings come from no sensor: the driver directory " + kDriverDir +
      " is a file, not a directory";
  EXPECT_NE(report.text.find(verdict), std::string::npos) << report.text;
  EXPECT_EQ(report.text.find("readings work"), std::string::npos) << report.text;
  EXPECT_EQ(report.text.find("cannot be listed"), std::string::npos) << report.text;
  EXPECT_NE(report.text.find("  samples         100 100: settled at 100\n"), std::string::npos)
      << report.text;
  EXPECT_NE(report.json.find(R"("is_file":true)"), std::string::npos) << report.json;
  EXPECT_NE(report.json.find(R"("finding":"driver_dir_is_file")"), std::string::npos)
      << report.json;
  EXPECT_NE(report.json.find(R"("ok":false)"), std::string::npos) << report.json;
}

// One kind of failure as the library meets it, the problem line and the
// sentence the doctor gives it, and whether the library's next reading
// discovers the sensor anew (nothing was held open) or goes on with what it
// holds.
struct FailureKind {
  const char* name;
  void (*stage)(DoctorOnTheFake& test);
  std::string problem;
  std::string consequence;
  bool next_reading_discovers;
};

const std::string kLongLink = "1-0044-ambient-light-left";  // 25 characters: too long
const std::string kDataRaw = data_raw(device::kSensorDevice);
const std::vector<std::string> kNoDevice = {"bind", "unbind", "uevent"};
const std::vector<std::string> kOneDevice = {"bind", device::kSensorDevice, "unbind"};

std::string logs(const std::string& path) {
  const std::string message = device::open_failed(path);
  return "logs \"" + message.substr(0, message.size() - 1) + "\" at LOG_ERR";
}

TEST_F(DoctorAfterEachFailure, SaysWhatTheLibraryThenDoes) {
  const FailureKind kinds[] = {
      {"no driver directory", [](DoctorOnTheFake&) {},
       "the driver directory " + kDriverDir + " does not exist",
       "so there is nothing to open: every reading " + logs(kDriverDir) +
           " and returns -1, and the next reading tries again.",
       true},
      {"driver directory may not be read",
       [](DoctorOnTheFake& test) { test.fake.unreadable_directory(kDriverDir); },
       "the driver directory cannot be listed (Permission denied)",
       " The library opens the directory itself when it cannot list it, and that open failed "
       "too: nothing is held open, every reading " +
           logs(kDriverDir) + " and returns -1, and the next reading tries again.",
       true},
      {"driver directory opens but cannot be listed",
       [](DoctorOnTheFake& test) { test.fake.unlistable_directory(kDriverDir); },
       "the driver directory cannot be listed (Permission denied)",
       " The library opened the directory itself in place of a sensor, as it does when it "
       "cannot list it: every reading returns -1 until light_sensor_teardown(), and only the "
       "reading after that lists the directory again.",
       false},
      {"no device link", [](DoctorOnTheFake& test) { test.list(kNoDevice); },
       "no device is bound to the isl29033 driver",
       " The library holds the driver directory open in place of a sensor: every reading "
       "returns -1 until light_sensor_teardown(), so a device bound later is only found after "
       "it.",
       false},
      {"device link name too long",
       [](DoctorOnTheFake& test) {
         test.list({"bind", kLongLink, "unbind"});
         test.steady_sensor(kLongLink);
       },
       "the device link name '" + kLongLink +
           "' is too long for the library (25 characters, at most 24)",
       " Nothing is opened: every reading logs a failed open of the part of the path that fits "
       "and returns -1, and the next reading tries again.",
       true},
      {"data_raw does not open", [](DoctorOnTheFake& test) { test.list(kOneDevice); },
       "cannot open " + kDataRaw + " (No such file or directory)",
       " The first device link, '" + std::string(device::kSensorDevice) +
           "', leads to no readable data_raw: nothing is held open, every reading " +
           logs(kDataRaw) + " and returns -1, and the next reading tries again.",
       true},
      {"data_raw cannot be read",
       [](DoctorOnTheFake& test) {
         test.list(kOneDevice);
         test.fake.attribute(kDataRaw, std::vector<fake::Sample>(8, fake::read_error(EIO)));
       },
       "reading " + kDataRaw + " fails (Input/output error)",
       " The library keeps " + kDataRaw +
           " open and reads it again at the next reading: an unusable first sample, or two in "
           "a row, end a reading with -1.",
       false},
      {"a file in place of the driver directory, its text never settling",
       [](DoctorOnTheFake& test) { test.fake.file(kDriverDir, "-5\n"); },
       "the driver directory " + kDriverDir + " is a file, not a directory",
       " The library opens that path itself when it cannot list it and reads the file as it "
       "reads data_raw: its readings are whatever the file holds, not light, and stay so until "
       "light_sensor_teardown(), and after it for as long as the path is a file.",
       false},
  };
  for (const FailureKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    fake.reset();
    fake.file(device::kLedBrightness, "0\n");
    kind.stage(*this);

    const tool::LibraryReading library = library_reading();
    const int discovery_calls = fake.count(fake::Call::kOpendir) + fake.count(fake::Call::kOpen);
    EXPECT_EQ(light_sensor_get_data_raw(), -1);
    EXPECT_EQ(fake.count(fake::Call::kOpendir) + fake.count(fake::Call::kOpen) > discovery_calls,
              kind.next_reading_discovers)
        << "the row's account of the library's next reading is wrong";
    light_sensor_teardown();
    const tool::Diagnosis diagnosis = tool::diagnose(library, tool::take_second_look());

    EXPECT_EQ(diagnosis.problem, kind.problem);
    EXPECT_NE(diagnosis.explanation.find(kind.consequence), std::string::npos)
        << diagnosis.explanation;
    const bool says_held =
        diagnosis.explanation.find("until light_sensor_teardown()") != std::string::npos;
    const bool says_retried = diagnosis.explanation.find("tries again") != std::string::npos;
    EXPECT_FALSE(says_held && kind.next_reading_discovers) << diagnosis.explanation;
    EXPECT_FALSE(says_retried && !kind.next_reading_discovers) << diagnosis.explanation;
  }
}

// The second look reads data_raw by the library's own rule: on the same
// samples it ends where the library's reading ends, the way the library's
// result and warning show, and it keeps every sample it took.
TEST_F(SecondLookOnTheFake, EndsWhereTheLibrarysReadingEnds) {
  using tool::LookEnd;
  const auto count = [](int value) { return fake::text(std::to_string(value) + "\n"); };
  std::vector<fake::Sample> flicker;
  flicker.reserve(lightsensor::kSampleLimit);
  for (int i = 0; i < lightsensor::kSampleLimit; ++i) {
    flicker.push_back(count(i % 2 == 0 ? 300 : 600));
  }
  const struct {
    const char* name;
    std::vector<fake::Sample> samples;  // exactly those a reading takes
    const char* led;
    LookEnd ended;
    int result;
  } cases[] = {
      {"a failed first read", {fake::read_error()}, "0\n", LookEnd::first_unusable, -1},
      {"full scale while the LED is at 255", {count(65535)}, "255\n", LookEnd::first_unusable, -1},
      {"two unusable in a row",
       {count(400), fake::read_error(), fake::read_error()},
       "0\n",
       LookEnd::two_unusable,
       -1},
      {"a usable sample between unusable ones",
       {count(300), fake::read_error(), count(600), count(600)},
       "0\n",
       LookEnd::settled,
       600},
      {"the window around the later sample",
       {count(103), count(100), count(100)},
       "0\n",
       LookEnd::settled,
       100},
      {"full scale while the LED is off",
       {count(65535), count(65535)},
       "0\n",
       LookEnd::settled,
       65535},
      {"no stable pair", flicker, "0\n", LookEnd::no_stable_pair, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    fake.reset();
    fake.file(device::kLedBrightness, test.led);
    list({"bind", device::kSensorDevice, "unbind"});
    // The library's reading, then the look's, then the whole text the look
    // reads once more.
    std::vector<fake::Sample> script = test.samples;
    script.insert(script.end(), test.samples.begin(), test.samples.end());
    script.push_back(count(kSteady));
    fake.attribute(kDataRaw, script);

    const Report report = run_doctor();

    EXPECT_EQ(report.found.ended, test.ended);
    EXPECT_EQ(report.found.samples.size(), test.samples.size());
    EXPECT_EQ(report.found.result, test.result);
    EXPECT_EQ(report.reading, test.result) << "the library's reading ended elsewhere";
    EXPECT_EQ(fake.overruns(), 0) << "more samples taken than the reading takes";
    EXPECT_EQ(report.found.text, std::to_string(kSteady) + "\n");
    const bool warned =
        !report.library.log.empty() && report.library.log.back() + "\n" == device::kUnstableMessage;
    EXPECT_EQ(warned, test.ended == LookEnd::no_stable_pair)
        << testing::PrintToString(report.library.log);
  }
}

}  // namespace
