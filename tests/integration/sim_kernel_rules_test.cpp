// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The kernel's rules as the simulator implements them, held against what
// was measured on the device's 32-bit kernel and read from the kernel's
// sources: the listing order of a driver directory, and the number parser
// behind the LED's brightness; and the simulator's log socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "kernel_rules.h"
#include "namespace.h"
#include "syslog_sink.h"

namespace {

using sim::kernel_listing;
using sim::ListingOrder;

// A driver directory as the driver core makes it: bound devices' links,
// the module link, the driver's files.
std::vector<std::string> driver_dir(const std::string& device) {
  return {device, "module", "uevent", "bind", "unbind"};
}

std::string listed(const std::vector<std::string>& created, ListingOrder order) {
  std::string names;
  for (const sim::ListedEntry& entry : kernel_listing(created, order)) {
    names += (names.empty() ? "" : " ") + entry.name;
  }
  return names;
}

std::string device_name(int bus, int address) {
  char name[16];
  std::snprintf(name, sizeof name, "%d-%04x", bus, address);
  return name;
}

// The first symbolic link in the listing is `module` rather than the device.
bool module_first(const std::string& device, ListingOrder order) {
  for (const sim::ListedEntry& entry : kernel_listing(driver_dir(device), order)) {
    if (entry.name == "module" || entry.name == device) {
      return entry.name == "module";
    }
  }
  return false;
}

// Measured on the device's kernel, one device at a time.
TEST(KernfsListingOrder, DriverDirectoriesListAsMeasuredOnTheDevice) {
  const struct {
    const char* device;
    const char* listing;
  } measured[] = {
      {"0-0044", "bind 0-0044 unbind module uevent"},
      {"1-0044", "bind 1-0044 unbind module uevent"},
      {"2-0044", "bind unbind module uevent 2-0044"},
      {"3-0044", "bind unbind module 3-0044 uevent"},
      {"0-0045", "bind unbind module 0-0045 uevent"},
      {"1-0045", "bind unbind 1-0045 module uevent"},
  };
  for (const auto& row : measured) {
    EXPECT_EQ(listed(driver_dir(row.device), ListingOrder::kKernfs32), row.listing) << row.device;
  }
}

TEST(KernfsListingOrder, ModuleComesFirstForTheThirteenMeasuredNames) {
  const std::set<std::string> module_first_measured = {
      "2-0044", "3-0044", "4-0044", "9-0044", "12-0044", "13-0044", "14-0044",
      "0-0045", "5-0045", "6-0045", "7-0045", "10-0045", "15-0045"};
  for (int bus = 0; bus <= 15; ++bus) {
    for (const int address : {0x44, 0x45}) {
      const std::string device = device_name(bus, address);
      EXPECT_EQ(module_first(device, ListingOrder::kKernfs32),
                module_first_measured.count(device) == 1)
          << device;
    }
  }
}

// Over every 7-bit address on buses 0 to 3: a third of the names on a
// 32-bit kernel, an eighth on a 64-bit one, all of them on 3.4 to 4.7.
TEST(KernfsListingOrder, ShareOfNamesListedAfterModuleMatchesEachKernel) {
  const struct {
    ListingOrder order;
    double low;
    double high;
  } shares[] = {{ListingOrder::kKernfs32, 0.30, 0.37},
                {ListingOrder::kKernfs64, 0.10, 0.15},
                {ListingOrder::kKernfsLegacy, 1.0, 1.0},
                {ListingOrder::kCreation, 0.0, 0.0}};
  for (const auto& share : shares) {
    int first = 0;
    int names = 0;
    for (int bus = 0; bus <= 3; ++bus) {
      for (int address = 0; address < 0x80; ++address) {
        first += module_first(device_name(bus, address), share.order) ? 1 : 0;
        ++names;
      }
    }
    const double measured = static_cast<double>(first) / names;
    EXPECT_GE(measured, share.low) << sim::listing_order_name(share.order);
    EXPECT_LE(measured, share.high) << sim::listing_order_name(share.order);
  }
}

TEST(KernfsListingOrder, CreationOrderKeepsTheOrderOfCreation) {
  EXPECT_EQ(listed(driver_dir("2-0044"), ListingOrder::kCreation),
            "2-0044 module uevent bind unbind");
}

TEST(KernfsListingOrder, PositionsStayBetweenTheDotsAndTheEnd) {
  // Every position is in [2, 2^31-2], whatever the name, and equal
  // positions are listed by name.
  const std::vector<std::string> names = {"", "a", "bind", std::string(255, 'z'),
                                          std::string("\xff\xfe", 2)};
  for (const ListingOrder order :
       {ListingOrder::kKernfs32, ListingOrder::kKernfs64, ListingOrder::kKernfsLegacy}) {
    std::uint32_t previous = 0;
    for (const sim::ListedEntry& entry : kernel_listing(names, order)) {
      EXPECT_GE(entry.position, sim::kFirstEntryPosition);
      EXPECT_LT(entry.position, sim::kEndOfListing);
      EXPECT_GE(entry.position, previous);
      previous = entry.position;
    }
  }
  // The empty name hashes to 0, moved up to the first position.
  EXPECT_EQ(sim::kernfs_name_hash("", ListingOrder::kKernfs32), sim::kFirstEntryPosition);
}

TEST(KernfsListingOrder, OrderNamesRoundTrip) {
  for (const char* name : {"kernfs32", "kernfs64", "kernfs-legacy", "creation"}) {
    ListingOrder order{};
    ASSERT_TRUE(sim::parse_listing_order(name, order)) << name;
    EXPECT_STREQ(sim::listing_order_name(order), name);
  }
  ListingOrder order{};
  EXPECT_FALSE(sim::parse_listing_order("kernfs", order));
  EXPECT_FALSE(sim::parse_listing_order("", order));
}

// kstrtoul(text, 10) with a 32-bit (the device) and a 64-bit unsigned long.
TEST(KernelUlongParser, TakesWhatTheKernelTakes) {
  const struct {
    const char* text;
    int long_bits;
    int error;
    std::uint64_t value;
  } cases[] = {
      {"0", 32, 0, 0},
      {"255", 32, 0, 255},
      {"255\n", 32, 0, 255},
      {"+7", 32, 0, 7},
      {"+7\n", 32, 0, 7},
      {"007", 32, 0, 7},
      {"4294967295", 32, 0, 4294967295U},
      {"4294967296", 32, ERANGE, 0},
      {"4294967296", 64, 0, 4294967296ULL},
      {"18446744073709551615", 64, 0, UINT64_MAX},
      {"18446744073709551616", 64, ERANGE, 0},
      {"999999999999999999999", 32, ERANGE, 0},
      {"999999999999999999999x", 32, ERANGE, 0},  // the overflow is seen before the text
      {"4294967296x", 32, EINVAL, 0},             // the text before the width
      {"", 32, EINVAL, 0},
      {"\n", 32, EINVAL, 0},
      {"+", 32, EINVAL, 0},
      {"-5", 32, EINVAL, 0},
      {"-0", 32, EINVAL, 0},
      {" 255", 32, EINVAL, 0},
      {"255 ", 32, EINVAL, 0},
      {"255\n\n", 32, EINVAL, 0},
      {"255\r\n", 32, EINVAL, 0},
      {"++7", 32, EINVAL, 0},
      {"0x10", 32, EINVAL, 0},
      {"1e3", 32, EINVAL, 0},
      {"12a", 32, EINVAL, 0},
  };
  for (const auto& row : cases) {
    std::uint64_t value = 0;
    const int error = sim::parse_kernel_ulong(row.text, row.long_bits, value);
    EXPECT_EQ(error, row.error) << "'" << row.text << "' with " << row.long_bits << " bits";
    if (row.error == 0) {
      EXPECT_EQ(value, row.value) << "'" << row.text << "'";
    }
  }
}

TEST(SysfsStreq, IgnoresOneTrailingNewlineOnEitherSide) {
  EXPECT_TRUE(sim::sysfs_streq("1-0044", "1-0044"));
  EXPECT_TRUE(sim::sysfs_streq("1-0044\n", "1-0044"));
  EXPECT_TRUE(sim::sysfs_streq("1-0044", "1-0044\n"));
  EXPECT_FALSE(sim::sysfs_streq("1-0044\n\n", "1-0044"));
  EXPECT_FALSE(sim::sysfs_streq("1-0044 ", "1-0044"));
  EXPECT_FALSE(sim::sysfs_streq(" 1-0044", "1-0044"));
  EXPECT_FALSE(sim::sysfs_streq("1-004", "1-0044"));
}

// A log socket that cannot be bound is closed again before the error
// reaches the caller: the lowest free descriptor stays free.
TEST(SyslogSink, ClosesTheSocketWhenItCannotBeBound) {
  const std::string too_long(sizeof(sockaddr_un::sun_path), 'x');
  for (const std::string& path : {too_long, std::string("/nonexistent/dir/log")}) {
    const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    close(lowest);
    EXPECT_THROW(sim::SyslogSink sink(path), sim::SetupError) << path;
    const int after = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(after, lowest) << path << ": the socket was left open";
    close(after);
  }
}

}  // namespace
