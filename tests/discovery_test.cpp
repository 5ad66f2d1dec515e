// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Finding, opening and closing the sensor.
#include <dirent.h>

#include <optional>
#include <string>
#include <vector>

#include "sensor_fixture.h"

namespace sensor_test {
namespace {

using fake::Call;

// Each case sets up a fake driver directory, calls the public functions and then checks both the
// result and the recorded system calls. The library holds its descriptor until
// light_sensor_teardown(), so a case that runs several rounds has to tear down between them, or
// the next round would skip discovery.
class Discovery : public SensorTest {};

TEST_F(Discovery, OpensDataRawOfTheBoundDeviceReadOnlyAfterClosingTheListing) {
  bind_sensor(reads({"100", "100"}));

  light_sensor_init();

  ASSERT_EQ(fake.count(Call::kOpen), 1);
  const fake::Event open = fake.events_of(Call::kOpen).front();
  EXPECT_EQ(open.path, data_raw(kDeviceLink));
  EXPECT_EQ(open.flags, O_RDONLY) << "no O_CLOEXEC, no O_NONBLOCK";
  EXPECT_EQ(fake.events_of(Call::kOpendir).front().path, kDriverDir);
  // The listing is closed before the attribute is opened.
  const auto& events = fake.events();
  ASSERT_GE(events.size(), 2u);
  // Holds because light_sensor_init() takes no sample: compose_sensor_path() closes the listing
  // before it returns, and open() is the last call made. Taking a reading before this check would
  // append read and lseek events and shift the positions.
  EXPECT_EQ(events[events.size() - 2].call, Call::kClosedir);
  EXPECT_EQ(events.back().call, Call::kOpen);
  EXPECT_TRUE(fake.logs().empty());
  EXPECT_EQ(light_sensor_get_data_raw(), 100);
}

// The names are listed against alphabetical order, and each link gives its own value, so the
// result tells which one was opened: 7 for the first listed, 9 for a library that sorted or took
// the last.
TEST_F(Discovery, TakesTheFirstLinkInListingOrderWhateverItsName) {
  fake.directory(kDriverDir, {{"zz-first", DT_LNK}, {"aa-second", DT_LNK}});
  fake.attribute(data_raw("zz-first"), reads({"7", "7"}));
  fake.attribute(data_raw("aa-second"), reads({"9", "9"}));

  EXPECT_EQ(light_sensor_get_data_raw(), 7);
  // Reading stops at the link: no entry after it is asked for.
  EXPECT_EQ(fake.count(Call::kReaddir), 1);
}

TEST_F(Discovery, PassesOverEntriesThatAreNotReportedAsLinks) {
  // A link whose type the listing reports as unknown is never resolved,
  // whatever its name.
  for (const char* name : {"1-0044", "module"}) {
    for (unsigned char type : {DT_UNKNOWN, DT_DIR, DT_REG, DT_CHR, DT_FIFO, DT_SOCK}) {
      SCOPED_TRACE(std::string(name) + " of type " + std::to_string(type));
      fake.reset();
      fake.directory(kDriverDir, {{name, type}, {"1-0045", DT_LNK}});
      // The entry to be passed over gets a readable attribute as well, so a wrong pick shows up as
      // a reading of 1 rather than as a failure with some other possible cause.
      fake.attribute(data_raw(name), reads({"1", "1"}));
      fake.attribute(data_raw("1-0045"), reads({"2", "2"}));

      EXPECT_EQ(light_sensor_get_data_raw(), 2);
      EXPECT_EQ(light_sensor_teardown(), 0);
    }
  }
}

// The 32-bit kernel lists a driver directory by a hash of each name, so a
// modular driver's "module" link comes before some device links and after
// others.
struct KernelListing {
  // Has to appear in order too: the test marks an entry as a link only when it equals this name or
  // "module", and lists the others as regular files.
  const char* device;
  std::vector<const char*> order;  // after "." and "..", as measured
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// KernelListing. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const KernelListing& c, std::ostream* os) {
  *os << c.device;
}

class ModularDriver : public SensorTest, public ::testing::WithParamInterface<KernelListing> {};

// Two of the orders put "module" ahead of the device, so the loop in compose_sensor_path() has to
// continue past it; the third puts it behind, where the loop has already stopped. The single open
// with the device's path shows that the module link was not even tried.
TEST_P(ModularDriver, ReadsTheDeviceAndNeverTheModuleLink) {
  const std::string device = GetParam().device;
  std::vector<fake::Entry> listing = {{".", DT_DIR}, {"..", DT_DIR}};
  for (const std::string name : GetParam().order) {
    const bool link = name == device || name == "module";
    listing.push_back({name, static_cast<unsigned char>(link ? DT_LNK : DT_REG)});
  }
  fake.directory(kDriverDir, listing);
  fake.attribute(data_raw(device), reads({"100", "100"}));

  EXPECT_EQ(light_sensor_get_data_raw(), 100);

  ASSERT_EQ(fake.count(Call::kOpen), 1);
  EXPECT_EQ(fake.events_of(Call::kOpen).front().path, data_raw(device));
  EXPECT_TRUE(fake.logs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    KernelOrders, ModularDriver,
    ::testing::Values(KernelListing{"2-0044", {"bind", "unbind", "module", "uevent", "2-0044"}},
                      KernelListing{"3-0044", {"bind", "unbind", "module", "3-0044", "uevent"}},
                      KernelListing{"1-0045", {"bind", "unbind", "1-0045", "module", "uevent"}}),
    [](const auto& test) {
      // googletest accepts only letters, digits and underscores in these names, so "2-0044"
      // becomes "2_0044". The dash is expected at index 1, and the device names must differ from
      // one another, as duplicate test names are refused.
      std::string name = test.param.device;
      name[1] = '_';
      return name;
    });

TEST_F(Discovery, NamesThatOnlyResembleTheModuleLinkAreDeviceLinks) {
  // Covers each way the hand-written comparison can end: "modules" still has an "s" left when
  // "module" is used up, "modul" runs out while an "e" is left, and "Module" or "odule" differ at
  // the first character. Each of them must count as a device.
  for (const char* name :
       {"module0", "modules", "module ", "modul", "Module", "MODULE", " module", "odule", "m"}) {
    SCOPED_TRACE(std::string("'") + name + "'");
    fake.reset();
    fake.directory(kDriverDir, {{name, DT_LNK}, {kDeviceLink, DT_LNK}});
    fake.attribute(data_raw(name), reads({"7", "7"}));
    fake.attribute(data_raw(kDeviceLink), reads({"9", "9"}));

    EXPECT_EQ(light_sensor_get_data_raw(), 7);
    EXPECT_EQ(light_sensor_teardown(), 0);
  }
}

TEST_F(Discovery, MissingDriverLogsTheDirectoryPathAndRetriesOnEveryReading) {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    light_sensor_init();
    EXPECT_EQ(light_sensor_get_data_raw(), -1);
  }

  // Two init calls and two readings: four attempts, each logged.
  EXPECT_EQ(fake.count(Call::kOpendir), 4);
  ASSERT_EQ(fake.count(Call::kOpen), 4);
  for (const fake::Event& open : fake.events_of(Call::kOpen)) {
    EXPECT_EQ(open.path, kDriverDir);
  }
  ASSERT_EQ(fake.logs().size(), 4u);
  for (const fake::LogRecord& log : fake.logs()) {
    EXPECT_EQ(log.priority, kLogErr);
    EXPECT_EQ(log.text, open_failed(kDriverDir));
  }
  // A reading returns -1 straight after the failed open, before settle() asks for a sample.
  EXPECT_EQ(fake.count(Call::kRead), 0);
  EXPECT_EQ(light_sensor_teardown(), -1);
}

TEST_F(Discovery, DriverWithoutDeviceIsOpenedItselfAndFailsEveryReadingUntilTeardown) {
  struct Case {
    const char* what;
    // Kept apart from a listing without links because the library gets there differently:
    // opendir() fails at once instead of readdir() running to its end. Both leave the path as the
    // driver directory.
    std::optional<std::vector<fake::Entry>> listing;  // nullopt: listing refused
  };
  const Case cases[] = {
      {"no link in the listing", {{{".", DT_DIR}, {"..", DT_DIR}, {"uevent", DT_REG}}}},
      {"only the module link",
       {{{".", DT_DIR},
         {"..", DT_DIR},
         {"bind", DT_REG},
         {"unbind", DT_REG},
         {"module", DT_LNK},
         {"uevent", DT_REG}}}},
      {"listing refused", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.reset();
    if (c.listing) {
      fake.directory(kDriverDir, *c.listing);
    } else {
      fake.unlistable_directory(kDriverDir);
    }

    EXPECT_EQ(light_sensor_get_data_raw(), -1);
    EXPECT_EQ(light_sensor_get_data_raw(), -1);

    ASSERT_EQ(fake.count(Call::kOpen), 1) << "an open descriptor is never replaced";
    EXPECT_EQ(fake.events_of(Call::kOpen).front().path, kDriverDir);
    EXPECT_EQ(fake.count(Call::kOpendir), 1);
    EXPECT_EQ(fake.count(Call::kRead), 2) << "one failed read per reading";
    // read_sample() returns on a failed read before it rewinds. That first unusable sample also
    // ends the reading as kNotAnswering, which is not logged, hence the empty log.
    EXPECT_EQ(fake.count(Call::kLseek), 0);
    EXPECT_TRUE(fake.logs().empty());

    // A device bound meanwhile is only found after teardown.
    EXPECT_EQ(light_sensor_teardown(), 0);
    bind_sensor(reads({"55", "55"}));
    EXPECT_EQ(light_sensor_get_data_raw(), 55);
    EXPECT_EQ(fake.count(Call::kOpendir), 2);
    EXPECT_EQ(light_sensor_teardown(), 0);
  }
}

TEST_F(Discovery, ListingThatFailsBeforeTheLinkFallsBackToTheDirectory) {
  bind_sensor(reads({"100", "100"}));
  // Makes the second readdir() return null. The loop cannot tell this from the end of the listing,
  // so the path stays the bare driver directory, and closedir() must still run.
  fake.fail(Call::kReaddir, 2);

  light_sensor_init();

  ASSERT_EQ(fake.count(Call::kOpen), 1);
  EXPECT_EQ(fake.events_of(Call::kOpen).front().path, kDriverDir);
  EXPECT_EQ(fake.count(Call::kClosedir), 1);
}

TEST_F(Discovery, LinkWithoutDataRawIsLoggedWithTheComposedPathAndRetried) {
  // The first link has no attribute and the second has a working one. The library commits to the
  // first link, so a result of 100 would mean that it had moved on to the next after the failed
  // open.
  fake.directory(kDriverDir, {{"0-0045", DT_LNK}, {kDeviceLink, DT_LNK}});
  fake.attribute(data_raw(kDeviceLink), reads({"100", "100"}));

  EXPECT_EQ(light_sensor_get_data_raw(), -1);
  EXPECT_EQ(light_sensor_get_data_raw(), -1);

  EXPECT_EQ(fake.count(Call::kOpendir), 2);
  EXPECT_EQ(fake.count(Call::kRead), 0);
  ASSERT_EQ(fake.logs().size(), 2u);
  EXPECT_EQ(fake.logs()[0].priority, kLogErr);
  EXPECT_EQ(fake.logs()[0].text, open_failed(data_raw("0-0045")));
}

struct NameCase {
  size_t length;
  // The driver directory takes 29 characters, and "/" with "/data_raw" another 10. A name of 24
  // gives 63, which with the terminator fills the 64-byte buffer exactly; a name of 25 gives 64
  // and no longer fits.
  bool fits;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.length << " characters";
}

class LinkNameLength : public SensorTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LinkNameLength, NameThatDoesNotFitThePathBufferIsNeverOpenedCut) {
  const std::string name(GetParam().length, 'n');
  bind_sensor(reads({"100", "100"}), name);

  const int32_t reading = light_sensor_get_data_raw();

  if (GetParam().fits) {
    EXPECT_EQ(data_raw(name).size(), 63u);
    EXPECT_EQ(reading, 100);
    EXPECT_EQ(fake.events_of(Call::kOpen).front().path, data_raw(name));
    EXPECT_TRUE(fake.logs().empty());
    return;
  }
  EXPECT_EQ(reading, -1);
  EXPECT_EQ(fake.count(Call::kOpen), 0) << "a cut path might name another file";
  ASSERT_EQ(fake.logs().size(), 1u);
  EXPECT_EQ(fake.logs()[0].priority, kLogErr);
  // What fits the 64-byte buffer: 63 characters of the composed path.
  EXPECT_EQ(fake.logs()[0].text, open_failed(data_raw(name).substr(0, 63)));
  // Not open, so the next reading lists the directory again.
  EXPECT_EQ(light_sensor_get_data_raw(), -1);
  EXPECT_EQ(fake.count(Call::kOpendir), 2);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LinkNameLength,
                         ::testing::Values(NameCase{24, true}, NameCase{25, false},
                                           NameCase{255, false}),
                         [](const auto& test) { return std::to_string(test.param.length); });

// Descriptor 0 is what open() returns when standard input is closed. A check for non-zero instead
// of >= 0 would take the sensor for closed, open it again and leak the descriptor.
TEST_F(Discovery, DescriptorZeroCountsAsOpen) {
  bind_sensor(reads({"100", "100"}));
  fake.next_open_returns(0);

  light_sensor_init();
  const size_t after_open = fake.events().size();
  light_sensor_init();
  EXPECT_EQ(fake.events().size(), after_open) << "init while open makes no call";

  EXPECT_EQ(light_sensor_get_data_raw(), 100);
  for (const fake::Event& read : fake.events_of(Call::kRead)) {
    EXPECT_EQ(read.fd, 0);
  }
  EXPECT_EQ(light_sensor_teardown(), 0);
  ASSERT_EQ(fake.count(Call::kClose), 1);
  EXPECT_EQ(fake.events_of(Call::kClose).front().fd, 0);
}

TEST_F(Discovery, SensorStaysOpenAcrossReadingsWhateverTheyReturn) {
  // One script feeds all five readings, so each must consume exactly its share: 2 samples, 1
  // failed read, 2, 20, then 2. Neither 1 after 9 (window 0 to 1) nor 9 after 1 (window 8 to 9)
  // settles, so the fourth reading uses up its limit of 20.
  bind_sensor(reads({"100", "100", nullptr, "5", "5"}) + alternating(20, "1", "9") +
              reads({"8", "8"}));

  EXPECT_EQ(light_sensor_get_data_raw(), 100);
  EXPECT_EQ(light_sensor_get_data_raw(), -1);  // failed first read
  EXPECT_EQ(light_sensor_get_data_raw(), 5);
  EXPECT_EQ(light_sensor_get_data_raw(), -1);  // never settles
  EXPECT_EQ(light_sensor_get_data_raw(), 8);

  EXPECT_EQ(fake.count(Call::kOpendir), 1);
  EXPECT_EQ(fake.count(Call::kOpen), 1);
  EXPECT_EQ(fake.count(Call::kClose), 0);
}

TEST_F(Discovery, TeardownReturnsTheCloseResultOnceThenMinusOneWithoutACall) {
  EXPECT_EQ(light_sensor_teardown(), -1) << "nothing open yet";
  EXPECT_TRUE(fake.events().empty());

  bind_sensor(reads({"100", "100"}));
  light_sensor_init();
  EXPECT_EQ(light_sensor_teardown(), 0);
  EXPECT_EQ(light_sensor_teardown(), -1);
  EXPECT_EQ(fake.count(Call::kClose), 1);
}

TEST_F(Discovery, FailedCloseStillClosesTheSensor) {
  // The second pair differs from the first, so the 200 below can only come from samples taken
  // after the failed close.
  bind_sensor(reads({"100", "100", "200", "200"}));
  fake.fail(Call::kClose, 1);

  EXPECT_EQ(light_sensor_get_data_raw(), 100);
  EXPECT_EQ(light_sensor_teardown(), -1);
  EXPECT_TRUE(fake.logs().empty());

  // Closed all the same: the next reading discovers the sensor anew.
  EXPECT_EQ(light_sensor_get_data_raw(), 200);
  EXPECT_EQ(fake.count(Call::kOpen), 2);
}

TEST_F(Discovery, ReadingAfterTeardownSeesTheDriverDirectoryAsItIsNow) {
  bind_sensor(reads({"100", "100"}), "1-0044");
  EXPECT_EQ(light_sensor_get_data_raw(), 100);
  EXPECT_EQ(light_sensor_teardown(), 0);

  // The path is composed anew on each discovery and not remembered, so the sensor is found under
  // its new name once the old descriptor has been given up.
  bind_sensor(reads({"300", "300"}), "2-0044");
  EXPECT_EQ(light_sensor_get_data_raw(), 300);
  EXPECT_EQ(fake.events_of(Call::kOpen).back().path, data_raw("2-0044"));
}

}  // namespace
}  // namespace sensor_test
