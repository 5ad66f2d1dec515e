// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// How the device's kernel names, orders and parses what sysfs serves: the
// listing order of a kernfs directory and the number parser behind
// attributes such as the LED's brightness. The simulator follows these
// rules so that programs see what they would see on the device.
#ifndef LIGHTSENSOR_SIM_KERNEL_RULES_H
#define LIGHTSENSOR_SIM_KERNEL_RULES_H

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Which kernel's order a directory listing follows. Each has a row, its
// name and its hash, in kernel_rules.cpp (common/keyed_table.h).
enum class ListingOrder {
  kKernfs32,      // 32-bit kernels since 4.8: the device
  kKernfs64,      // 64-bit kernels since 4.17 (a 32-bit program sees it too)
  kKernfsLegacy,  // every kernel from 3.4 to 4.7
  kCreation,      // before 3.4: entries in the order they were made
  count,
};

// "kernfs32" and the like; false for any other text.
bool parse_listing_order(const std::string& text, ListingOrder& order);
const char* listing_order_name(ListingOrder order);

// Directory positions: 0 and 1 are "." and "..", a listing ends at kEndOfListing.
constexpr std::uint32_t kFirstEntryPosition = 2;
constexpr std::uint32_t kEndOfListing = 0x7fffffff;

// The position kernfs gives `name` in its directory, from 2 to 2^31-2.
// Bytes are taken as unsigned, as on ARM (x86 kernels sign-extend bytes
// above 0x7f).
std::uint32_t kernfs_name_hash(const std::string& name, ListingOrder order);

struct ListedEntry {
  std::string name;
  std::uint32_t position;  // what the listing reports as the entry's offset
};

// Gives each name, in creation order, its position and sorts them as the
// kernel lists them (ties by name); "." and ".." are not included.
std::vector<ListedEntry> kernel_listing(const std::vector<std::string>& created,
                                        ListingOrder order);

// The width of the device's kernel's unsigned long, which bounds what
// kstrtoul takes. The kernel's width counts, not the writing program's: a
// 32-bit program on a 64-bit kernel gets 64 bits. The simulator's
// attributes are the device's 32-bit kernel's, whatever the listing order.
constexpr int kDeviceKernelLongBits = 32;

// kstrtoul(text, 10): an optional '+', decimal digits and at most one
// trailing newline. Returns 0 with `value` set, EINVAL for anything else,
// ERANGE for a number beyond an unsigned long of `long_bits` bits.
int parse_kernel_ulong(const std::string& text, int long_bits, std::uint64_t& value);

// sysfs_streq(): equal, ignoring one trailing newline on either side.
bool sysfs_streq(const std::string& a, const std::string& b);

}  // namespace sim

#endif  // LIGHTSENSOR_SIM_KERNEL_RULES_H
