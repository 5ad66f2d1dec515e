// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "kernel_rules.h"

#include <algorithm>
#include <cerrno>

#include "common/keyed_table.h"

namespace sim {

namespace {

// include/linux/hash.h: the golden-ratio multipliers of hash_long().
constexpr std::uint32_t kGoldenRatio32 = 0x61C88647;
constexpr std::uint64_t kGoldenRatio64 = 0x61C8864680B583EBULL;
constexpr int kWordBits = 32;
constexpr int kLongWordBits = 64;

constexpr std::uint32_t kPositionMask = 0x7fffffff;
constexpr int kDecimal = 10;

// partial_name_hash() over every byte, in an unsigned long of either width.
template <typename Word>
Word partial_hash(const std::string& name) {
  constexpr unsigned kHighShift = 4;
  constexpr unsigned kMultiplier = 11;
  Word hash = 0;
  for (const char byte : name) {
    const Word c = static_cast<unsigned char>(byte);
    hash = static_cast<Word>((hash + (c << kHighShift) + (c >> kHighShift)) * kMultiplier);
  }
  return hash;
}

// The name hash of a 64-bit kernel since 4.17 and of a 32-bit one since
// 4.8 (hash_long() over the partial hash), and the partial hash alone of the
// kernels before.
std::uint32_t hash64(const std::string& name) {
  return static_cast<std::uint32_t>((partial_hash<std::uint64_t>(name) * kGoldenRatio64) >>
                                    kWordBits);
}

std::uint32_t hash32(const std::string& name) {
  return static_cast<std::uint32_t>(partial_hash<std::uint32_t>(name) * kGoldenRatio32);
}

std::uint32_t hash_legacy(const std::string& name) {
  return partial_hash<std::uint32_t>(name);
}

// Each listing order: its name, and the hash its kernels give a name (the
// creation order's kernels hashed alike, though they list in creation
// order).
struct OrderRow {
  ListingOrder order;
  const char* name;
  std::uint32_t (*hash)(const std::string& name);
};
constexpr common::KeyedTable<ListingOrder, OrderRow> kOrders = {{
    {ListingOrder::kKernfs32, "kernfs32", hash32},
    {ListingOrder::kKernfs64, "kernfs64", hash64},
    {ListingOrder::kKernfsLegacy, "kernfs-legacy", hash_legacy},
    {ListingOrder::kCreation, "creation", hash_legacy},
}};
static_assert(common::in_key_order(kOrders, &OrderRow::order));

}  // namespace

bool parse_listing_order(const std::string& text, ListingOrder& order) {
  for (const OrderRow& known : kOrders) {
    if (text == known.name) {
      order = known.order;
      return true;
    }
  }
  return false;
}

const char* listing_order_name(ListingOrder order) {
  return common::row_of(kOrders, order).name;
}

std::uint32_t kernfs_name_hash(const std::string& name, ListingOrder order) {
  const OrderRow& row = common::row_of(kOrders, order);
  std::uint32_t hash = row.hash(name);
  // Positions 0 and 1 belong to "." and "..", 2^31-1 ends the listing.
  hash &= kPositionMask;
  if (hash < kFirstEntryPosition) {
    hash += kFirstEntryPosition;
  }
  if (hash >= kEndOfListing) {
    hash = kEndOfListing - 1;
  }
  return hash;
}

std::vector<ListedEntry> kernel_listing(const std::vector<std::string>& created,
                                        ListingOrder order) {
  std::vector<ListedEntry> listing;
  for (const std::string& name : created) {
    const auto position = order == ListingOrder::kCreation
                              ? static_cast<std::uint32_t>(kFirstEntryPosition + listing.size())
                              : kernfs_name_hash(name, order);
    listing.push_back({name, position});
  }
  std::stable_sort(listing.begin(), listing.end(), [](const ListedEntry& a, const ListedEntry& b) {
    return a.position != b.position ? a.position < b.position : a.name < b.name;
  });
  return listing;
}

int parse_kernel_ulong(const std::string& text, int long_bits, std::uint64_t& value) {
  // Digits are read into 64 bits, the trailing text checked, and only then
  // is the number held against the width of the kernel's unsigned long.
  size_t at = !text.empty() && text[0] == '+' ? 1 : 0;
  const size_t digits_start = at;
  bool overflow = false;
  std::uint64_t parsed = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    overflow = overflow || parsed > (UINT64_MAX - digit) / kDecimal;
    parsed = parsed * kDecimal + digit;
  }
  if (overflow) {
    return ERANGE;
  }
  if (at == digits_start) {
    return EINVAL;
  }
  if (at < text.size() && text[at] == '\n') {
    ++at;
  }
  if (at != text.size()) {
    return EINVAL;
  }
  if (long_bits < kLongWordBits && parsed >> long_bits != 0) {
    return ERANGE;
  }
  value = parsed;
  return 0;
}

bool sysfs_streq(const std::string& a, const std::string& b) {
  const auto without_newline = [](const std::string& text) {
    return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
  };
  return without_newline(a) == without_newline(b);
}

}  // namespace sim
