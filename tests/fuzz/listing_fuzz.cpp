// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Discovery over a driver directory listing with arbitrary entry names and
// types: the library opens exactly the composed path of the first device
// link (a link not named "module"), or the directory itself, never a cut
// path, and logs a name only literally.
//
// Input: one flag byte (bit 0: the link's data_raw exists; bit 1: the
// directory cannot be listed), then per entry a type byte (low 4 bits: the
// DT_* value), a length byte (name of 1 + length bytes, at most 255) and the
// name. A '/' in a name becomes '%' and a NUL becomes 'n', as neither can
// appear in a directory entry; '%' makes a name a format directive.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "contract_model.h"
#include "fake_platform.h"
#include "fuzz_support.h"
#include "lightsensor.h"

namespace {

constexpr uint8_t kAttributeExists = 0x01;
constexpr uint8_t kUnlistable = 0x02;
constexpr uint8_t kTypeMask = 0x0F;
constexpr size_t kMaxName = 255;

std::string entry_name(fuzz::Input& input) {
  const size_t length = std::min<size_t>(1 + input.byte(), kMaxName);
  std::string name = input.bytes(length);
  for (char& c : name) {
    if (c == '/') {
      c = '%';
    } else if (c == '\0') {
      c = 'n';
    }
  }
  return name.empty() ? "n" : name;
}

std::string attribute_of(const std::string& name) {
  return fuzz::data_raw(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t flags = input.byte();
  std::vector<fake::Entry> entries;
  while (!input.empty()) {
    const auto type = static_cast<unsigned char>(input.byte() & kTypeMask);
    entries.push_back({entry_name(input), type});
  }

  fake::Platform& fake = fake::platform();
  fake.reset();
  const bool listable = (flags & kUnlistable) == 0;
  if (listable) {
    fake.directory(fuzz::kDriverDir, entries);
  } else {
    fake.unlistable_directory(fuzz::kDriverDir);
  }
  std::optional<std::string> link;
  for (const fake::Entry& entry : entries) {
    if (listable && model::names_device(entry.type, entry.name)) {
      link = entry.name;
      break;
    }
  }
  if (link && (flags & kAttributeExists) != 0) {
    fake.attribute(attribute_of(*link), {});
  }

  light_sensor_init();

  // The oracle: the first device link's attribute if its path fits, else
  // nothing (and the part that fits is logged); no device link: the
  // directory itself.
  const std::string wanted = link ? attribute_of(*link) : fuzz::kDriverDir;
  const bool fits = wanted.size() <= model::kPathLimit;
  const bool opens = !link || (fits && (flags & kAttributeExists) != 0);
  const std::vector<fake::Event> opened = fake.events_of(fake::Call::kOpen);
  for (const fake::Event& open : opened) {
    bool listed = open.path == fuzz::kDriverDir;
    for (const fake::Entry& entry : entries) {
      listed = listed || open.path == attribute_of(entry.name);
    }
    fuzz::expect(listed && open.path.size() <= model::kPathLimit,
                 "opened a path that is neither the directory nor a whole entry path");
  }
  fuzz::expect_equal(static_cast<long>(opened.size()), fits ? 1 : 0, "opens");
  fuzz::expect(!fits || opened[0].path == wanted,
               "opened another path than the first device link's");
  fuzz::expect_equal(static_cast<long>(fake.open_descriptors()), opens ? 1 : 0, "open sensor");
  fuzz::expect_equal(static_cast<long>(fake.open_listings()), 0, "listings left open");
  if (opens) {
    fuzz::expect(fake.logs().empty(), "a message for a successful open");
  } else {
    fuzz::expect_equal(static_cast<long>(fake.logs().size()), 1, "messages");
    fuzz::expect(fake.logs()[0].priority == fuzz::kLogErr, "priority of the open failure");
    fuzz::expect(fake.logs()[0].text == fuzz::open_failed(wanted.substr(0, model::kPathLimit)),
                 "the message is not the literal (cut) path");
  }
  fuzz::expect_equal(light_sensor_teardown(), opens ? 0 : -1, "teardown");
  return 0;
}
