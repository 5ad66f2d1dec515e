// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The cases the kernel init (init.cpp) runs on one of Debian's ARM kernels,
// against the real sysfs: with the project's testbed module (emulated I2C
// buses with the light sensor, its isl29033 driver and the status LED)
// loaded anew for each, through the ARM liblightsensor.so, its hosts probe
// and probe-plain (tests/probe) and the lightsensor tool.
//
// The init's arguments (after "--" on the kernel's command line) say what
// the cases must find on this kernel, as measured:
//   listing=kernfs32|kernfs64           readdir's order: the name hash of a 32-
//                                       or 64-bit kernel
//   seek_after_removal=ok|ENODEV        lseek on a descriptor whose device is
//                                       gone: succeeds, or fails (6.12 on)
#include <dirent.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "expected_outputs.h"
#include "harness.h"
#include "json_reader.h"
#include "runner.h"

namespace {

// The device as the library must find it.
const std::string kDriverDir = "/sys/bus/i2c/drivers/isl29033";
const std::string kLedBrightness = "/sys/devices/platform/leds/leds/status:green/brightness";
const std::string kOpenFailed = "Failed to open '";
const std::string kUnstable = "Did not get a stable value from the light sensor\n";

// The testbed module and its emulated chip (tests/kernel/module).
constexpr char kTestbedPath[] = "/lib/modules/lightsensor_testbed.ko";
constexpr char kTestbedName[] = "lightsensor_testbed";
constexpr int kSensorAddress = 0x44;
constexpr unsigned char kRegData = 0x00;
constexpr unsigned char kRegDataAlt = 0x01;
constexpr unsigned char kRegMode = 0x02;
constexpr int kModeFlicker = 0x1;

constexpr char kCli[] = "/bin/lightsensor";
constexpr char kLister[] = "/bin/dir-listing";

// Where readdir puts a device's link against "module", by the kernel's name
// hash: the cases about discovery need a device listed after "module" and
// two listed on either side of it.
struct ListingFacts {
  const char* order;
  int after_module;  // the bus of a sensor listed after "module"
  int made_first;    // sensors on these buses, made in this order, list as
  int made_second;   // made_second, "module", made_first
};

constexpr ListingFacts kListings[] = {
    // readdir's order of the names: bind 1-0044 unbind module 3-0044 uevent 2-0044
    {"kernfs32", 2, 3, 1},
    // uevent bind unbind 1-0044 module 0-0044
    {"kernfs64", 0, 0, 1},
};

// This kernel's facts, from init's arguments.
struct KernelFacts {
  const ListingFacts* listing = nullptr;
  bool seek_fails_after_removal = false;
};

KernelFacts facts;

// --- files and the testbed --------------------------------------------------

bool write_file(const std::string& path, const std::string& text, std::string& why) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "open " + path + ": " + error_text();
    return false;
  }
  const ssize_t written = write(fd, text.data(), text.size());
  const int saved = errno;
  close(fd);
  if (written != static_cast<ssize_t>(text.size())) {
    errno = saved;
    why = "write '" + text + "' to " + path + ": " + error_text();
    return false;
  }
  return true;
}

std::string read_line(const std::string& path) {
  char line[256] = {};
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    return "(" + error_text() + ")";
  }
  if (std::fgets(line, sizeof line, file) == nullptr) {
    line[0] = '\0';
  }
  std::fclose(file);
  line[std::strcspn(line, "\n")] = '\0';
  return line;
}

std::string resolved(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) == nullptr ? path + " (" + error_text() + ")" : real;
}

struct Entry {
  std::string name;
  unsigned char type;
  std::string target;  // links only
};

// The driver directory as readdir lists it, "." and ".." left out.
std::vector<Entry> list_driver_dir() {
  std::vector<Entry> entries;
  DIR* dir = opendir(kDriverDir.c_str());
  if (dir == nullptr) {
    return entries;
  }
  for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    Entry listed{entry->d_name, entry->d_type, ""};
    if (entry->d_type == DT_LNK) {
      char target[PATH_MAX];
      const ssize_t length = readlinkat(dirfd(dir), entry->d_name, target, sizeof target - 1);
      listed.target = length < 0 ? "?" : std::string(target, static_cast<size_t>(length));
    }
    entries.push_back(listed);
  }
  closedir(dir);
  return entries;
}

std::string device_name(int bus, int address = kSensorAddress) {
  char name[16];
  std::snprintf(name, sizeof name, "%d-%04x", bus, address);
  return name;
}

std::string bus_file(int bus, const char* file) {
  return "/sys/bus/i2c/devices/i2c-" + std::to_string(bus) + "/" + file;
}

std::string data_raw(int bus) {
  return kDriverDir + "/" + device_name(bus) + "/data_raw";
}

std::string produced_path(int bus) {
  return "/sys/bus/i2c/devices/" + device_name(bus) + "/data_raw_produced";
}

// --- cases ------------------------------------------------------------------

enum class Linkage { modular, builtin };

bool testbed_loaded() {
  return access((std::string("/sys/module/") + kTestbedName).c_str(), F_OK) == 0;
}

bool unload_testbed(Case& c) {
  if (!testbed_loaded()) {
    return true;
  }
  if (syscall(SYS_delete_module, kTestbedName, O_NONBLOCK) != 0) {
    return c.fail(std::string("unloading the testbed module: ") + error_text());
  }
  return true;
}

// A testbed of its own for each case: the module loaded anew, its status
// LED off, no sensor yet; params adds the module's own (e.g. "buses=16").
bool fresh_testbed(Case& c, Linkage linkage, const std::string& params = "") {
  const std::string all = (linkage == Linkage::builtin ? "builtin=1 " : "") + params;
  std::string why;
  return unload_testbed(c) && (load_module(kTestbedPath, all.c_str(), why) || c.fail(why));
}

bool set_register(Case& c, int bus, unsigned char reg, int value) {
  const std::string device = "/dev/i2c-" + std::to_string(bus);
  const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    return c.fail("open " + device + ": " + error_text());
  }
  // The address is the bound sensor's: only I2C_SLAVE_FORCE may share it.
  i2c_smbus_data data{};
  data.word = static_cast<__u16>(value);
  i2c_smbus_ioctl_data transfer{I2C_SMBUS_WRITE, reg, I2C_SMBUS_WORD_DATA, &data};
  const bool written =
      ioctl(fd, I2C_SLAVE_FORCE, kSensorAddress) == 0 && ioctl(fd, I2C_SMBUS, &transfer) == 0;
  const std::string why = error_text();
  close(fd);
  return written || c.fail("setting register " + std::to_string(reg) + " of " + device_name(bus) +
                           " to " + std::to_string(value) + ": " + why);
}

bool write_or_fail(Case& c, const std::string& path, const std::string& text) {
  std::string why;
  return write_file(path, text, why) || c.fail(why);
}

// A sensor at address 0x44 of the bus reading value, bound to the driver.
bool add_sensor(Case& c, int bus, int value) {
  return write_or_fail(c, bus_file(bus, "new_device"), "isl29033 0x44") &&
         set_register(c, bus, kRegData, value) && set_register(c, bus, kRegMode, 0);
}

bool unbind(Case& c, int bus) {
  return write_or_fail(c, kDriverDir + "/unbind", device_name(bus));
}

bool set_led(Case& c, int brightness) {
  return write_or_fail(c, kLedBrightness, std::to_string(brightness));
}

long produced(int bus) {
  return std::atol(read_line(produced_path(bus)).c_str());
}

std::string joined(const std::vector<std::string>& lines, const char* separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += (i == 0 ? "" : separator) + lines[i];
  }
  return text;
}

// The symbolic links of the driver directory in listing order: what a case
// about discovery stands on. A different listing fails the case, since the
// library would not be put to the test it is about.
bool expect_links(Case& c, const std::vector<std::string>& expected) {
  std::vector<std::string> links;
  std::vector<std::string> all;
  for (const Entry& entry : list_driver_dir()) {
    all.push_back(entry.name + (entry.type == DT_LNK ? "@" : ""));
    if (entry.type == DT_LNK) {
      links.push_back(entry.name);
    }
  }
  c.note("listing " + joined(all, " "));
  return c.expect(links == expected, "the driver directory lists the links '" + joined(links, " ") +
                                         "', expected '" + joined(expected, " ") + "'");
}

bool expect_status(Case& c, const std::string& what, const Run& run, int status) {
  return c.expect(run.status == status, what + ": exit status " + std::to_string(run.status) +
                                            ", expected " + std::to_string(status) +
                                            (run.err.empty() ? "" : "; stderr: " + run.err));
}

bool expect_out(Case& c, const std::string& what, const Run& run,
                const std::vector<std::string>& expected) {
  return c.expect(run.out == expected, what + ": printed '" + joined(run.out, " | ") +
                                           "', expected '" + joined(expected, " | ") + "'");
}

bool expect_contains(Case& c, const std::string& what, const std::string& text,
                     const std::string& part) {
  return c.expect(text.find(part) != std::string::npos, what + ": no '" + part + "' in " + text);
}

// A host of the library: who the library's messages must say they are from.
struct Host {
  const char* program;
  const char* ident;  // openlog's identity, or glibc's default: the program's name
  int facility;
  bool with_pid;
};

constexpr Host kHosts[] = {
    {"/bin/probe", "probe", LOG_LOCAL0, true},
    {"/bin/probe-plain", "probe-plain", LOG_USER, false},
};

Run probe(const Host& host, std::vector<std::string> steps) {
  steps.insert(steps.begin(), host.program);
  return run_logged(steps);
}

// Exactly these messages, at these levels, under the host's identity.
void expect_logged(Case& c, const Host& host, const Run& run,
                   const std::vector<std::pair<int, std::string>>& expected) {
  const std::string who = host.program;
  for (const LogRecord& record : run.log) {
    c.note(who + " logged " + record.raw.substr(0, record.raw.find('\n')));
  }
  if (!c.expect(run.log.size() == expected.size(), who + ": " + std::to_string(run.log.size()) +
                                                       " records on /dev/log, expected " +
                                                       std::to_string(expected.size()))) {
    return;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    const LogRecord& got = run.log[i];
    const int priority = host.facility | expected[i].first;
    c.expect(got.priority == priority, who + ": priority " + std::to_string(got.priority) +
                                           ", expected " + std::to_string(priority));
    c.expect(got.ident == host.ident, who + ": identity '" + got.ident + "'");
    c.expect(got.pid == (host.with_pid ? run.pid : -1),
             who + ": pid " + std::to_string(got.pid) + ", the host is " + std::to_string(run.pid));
    c.expect(got.text == expected[i].second, who + ": text '" + got.text + "'");
  }
}

void expect_probe(Case& c, const Host& host, const Run& run,
                  const std::vector<std::string>& expected_out) {
  expect_status(c, host.program, run, 0);
  expect_out(c, host.program, run, expected_out);
}

std::string fds_line(const std::string& path) {
  return "fds 3:" + path;
}

void no_driver_logs_the_failed_open_at_err(Case& c) {
  if (!unload_testbed(c)) {
    return;
  }
  c.expect(access(kDriverDir.c_str(), F_OK) != 0, kDriverDir + " exists without the driver");
  const std::string message = kOpenFailed + kDriverDir + "\n";
  for (const Host& host : kHosts) {
    const Run got = probe(host, {"read", "fds", "read"});
    expect_probe(c, host, got, {"read -1", "fds", "read -1"});
    expect_logged(c, host, got, {{LOG_ERR, message}, {LOG_ERR, message}});
  }
}

void steady_value_one_text_per_sample_through_one_descriptor(Case& c) {
  constexpr int kBus = 1;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, kBus, 0) ||
      !expect_links(c, {device_name(kBus), "module"})) {
    return;
  }
  const std::string counter = "show=" + produced_path(kBus);
  const std::string held = fds_line(resolved(data_raw(kBus)));
  for (const int value : {0, 400, 65534}) {
    set_register(c, kBus, kRegData, value);
    for (const Host& host : kHosts) {
      const long before = produced(kBus);
      const Run got = probe(host, {"read", counter, "fds", "read", counter, "fds"});
      const std::string read = "read " + std::to_string(value);
      expect_probe(c, host, got,
                   {read, "show " + std::to_string(before + 2), held, read,
                    "show " + std::to_string(before + 4), held});
      expect_logged(c, host, got, {});
    }
  }
}

void full_scale_rejected_at_led_255_accepted_at_led_0(Case& c) {
  constexpr int kBus = 1;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, kBus, 65535)) {
    return;
  }
  const std::string led_off = "write=" + kLedBrightness + "=0";
  const std::string led_on = "write=" + kLedBrightness + "=255";
  for (const Host& host : kHosts) {
    if (!set_led(c, 255)) {
      return;
    }
    const long before = produced(kBus);
    const Run got = probe(host, {"read", led_off, "read", led_on, "read",
                                 "show=" + produced_path(kBus), "show=" + kLedBrightness});
    // A rejected full-scale first sample ends the reading at once.
    expect_probe(c, host, got,
                 {"read -1", "write ok", "read 65535", "write ok", "read -1",
                  "show " + std::to_string(before + 4), "show 255"});
    expect_logged(c, host, got, {});
  }
}

void flicker_gives_minus_one_and_the_warning_under_the_hosts_identity(Case& c) {
  constexpr int kBus = 1;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, kBus, 300) ||
      !set_register(c, kBus, kRegDataAlt, 600) || !set_register(c, kBus, kRegMode, kModeFlicker)) {
    return;
  }
  for (const Host& host : kHosts) {
    const long before = produced(kBus);
    const Run got = probe(host, {"read", "show=" + produced_path(kBus)});
    expect_probe(c, host, got, {"read -1", "show " + std::to_string(before + 20)});
    expect_logged(c, host, got, {{LOG_WARNING, kUnstable}});
  }
}

// The library passes over the module link to the device's listed after it.
void device_listed_after_module_is_read(Case& c, Linkage linkage,
                                        const std::vector<std::string>& links) {
  const int bus = facts.listing->after_module;
  if (!fresh_testbed(c, linkage) || !add_sensor(c, bus, 400) || !expect_links(c, links)) {
    return;
  }
  for (const Host& host : kHosts) {
    const Run got = probe(host, {"read", "fds"});
    expect_probe(c, host, got, {"read 400", fds_line(resolved(data_raw(bus)))});
    expect_logged(c, host, got, {});
  }
}

void modular_driver_device_listed_after_module_is_read(Case& c) {
  device_listed_after_module_is_read(c, Linkage::modular,
                                     {"module", device_name(facts.listing->after_module)});
}

void builtin_driver_without_module_link_is_read(Case& c) {
  device_listed_after_module_is_read(c, Linkage::builtin,
                                     {device_name(facts.listing->after_module)});
}

// Two sensors, made in the other order: the library takes the first device
// link the kernel lists.
void first_of_two_device_links_in_listing_order_is_read(Case& c) {
  const int first = facts.listing->made_first;
  const int second = facts.listing->made_second;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, first, 900) ||
      !add_sensor(c, second, 400) ||
      !expect_links(c, {device_name(second), "module", device_name(first)})) {
    return;
  }
  for (const Host& host : kHosts) {
    const Run got = probe(host, {"read", "fds"});
    expect_probe(c, host, got, {"read 400", fds_line(resolved(data_raw(second)))});
    expect_logged(c, host, got, {});
  }
}

void unbound_gives_minus_one_unlogged_until_teardown_then_rebound_is_found(Case& c) {
  constexpr int kBus = 1;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, kBus, 400)) {
    return;
  }
  const std::string bind = "write=" + kDriverDir + "/bind=" + device_name(kBus);
  for (const Host& host : kHosts) {
    if (!unbind(c, kBus) || !expect_links(c, {"module"})) {
      return;
    }
    const Run got = probe(host, {"read", "fds", bind, "read", "fds", "teardown", "read", "fds"});
    // With no device link the library holds the driver directory open.
    expect_probe(c, host, got,
                 {"read -1", fds_line(kDriverDir), "write ok", "read -1", fds_line(kDriverDir),
                  "teardown 0", "read 400", fds_line(resolved(data_raw(kBus)))});
    expect_logged(c, host, got, {});
  }
}

void device_removed_while_open_gives_minus_one_then_is_found_again(Case& c) {
  constexpr int kBus = 1;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, kBus, 400)) {
    return;
  }
  const std::string remove = "write=" + bus_file(kBus, "delete_device") + "=0x44";
  const std::string add = "write=" + bus_file(kBus, "new_device") + "=isl29033 0x44";
  for (const Host& host : kHosts) {
    const Run got = probe(host, {"read", remove, "read", "teardown", add, "read", "fds"});
    // The descriptor outlives its file: reads on it fail, and teardown
    // still has it to close.
    expect_probe(c, host, got,
                 {"read 400", "write ok", "read -1", "teardown 0", "write ok", "read 400",
                  fds_line(resolved(data_raw(kBus)))});
    expect_logged(c, host, got, {});
  }
}

// An output the tool's cases on the build machine expect too
// (tests/tool/expected-outputs.txt); a name it does not hold fails the case.
std::string expected_output(Case& c, const std::string& name) {
  const std::string text = kExpectedOutputs;
  const std::string start = name + "|";
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, start.size(), start) == 0) {
      return text.substr(at + start.size(), end - at - start.size());
    }
    at = end + 1;
  }
  c.fail("no output '" + name + "' in expected-outputs.txt");
  return "";
}

// Each member of the JSON the tool printed at a path, compared by key and
// value with the JSON text given for it: the members' order and any member
// not named are not what is checked.
void expect_members(Case& c, const std::string& what, const Run& run,
                    const std::vector<std::pair<std::string, std::string>>& expected) {
  JsonValue printed;
  if (!c.expect(read_json(joined(run.out, "\n"), printed),
                what + ": printed no JSON: " + joined(run.out, " | "))) {
    return;
  }
  for (const auto& [path, text] : expected) {
    JsonValue wanted;
    if (!c.expect(read_json(text, wanted), what + ": expected '" + text + "' is not JSON")) {
      continue;
    }
    const JsonValue* got = json_member(printed, path);
    c.expect(got != nullptr && *got == wanted, what + ": " + path + " is " +
                                                   (got == nullptr ? "missing" : json_text(*got)) +
                                                   ", expected " + text);
  }
}

// The run printed one line, a JSON object that holds each member of the
// object `expected` with its value, compared by key and value.
void expect_json_line(Case& c, const std::string& what, const Run& run,
                      const std::string& expected) {
  JsonValue wanted;
  if (!c.expect(run.out.size() == 1,
                what + ": printed '" + joined(run.out, " | ") + "', expected one line") ||
      !c.expect(read_json(expected, wanted) && wanted.kind == JsonValue::Kind::object,
                what + ": expected '" + expected + "' is no JSON object")) {
    return;
  }
  std::vector<std::pair<std::string, std::string>> members;
  for (size_t i = 0; i < wanted.names.size(); ++i) {
    members.emplace_back(wanted.names[i], json_text(wanted.items[i]));
  }
  expect_members(c, what, run, members);
}

// A JSON string of text that needs no escape.
std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

void cli_read_json_gives_the_reading_of_a_bound_device(Case& c) {
  const int bus = facts.listing->after_module;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, bus, 400) ||
      !expect_links(c, {"module", device_name(bus)})) {
    return;
  }
  const Run got = run_logged({kCli, "read", "--json"});
  expect_status(c, "lightsensor read --json", got, 0);
  expect_json_line(c, "lightsensor read --json", got, expected_output(c, "read_json_400"));
  c.expect(got.log.empty(), "the tool logged on a good reading");
}

void cli_read_json_names_an_unbound_device(Case& c) {
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, 2, 400) || !unbind(c, 2) ||
      !expect_links(c, {"module"})) {
    return;
  }
  const Run got = run_logged({kCli, "read", "--json"});
  expect_status(c, "lightsensor read --json", got, 1);
  expect_json_line(c, "lightsensor read --json", got, expected_output(c, "read_json_unbound"));
  c.expect(split_lines(got.err).size() == 1, "expected a one-line reason on stderr: " + got.err);
  c.expect(got.log.empty(), "the library logged for an unbound device");
}

// The entries as the tool's JSON lists them, from this program's own listing:
// the module link is marked as passed over.
std::string entries_json() {
  std::string json = "[";
  bool first = true;
  for (const Entry& entry : list_driver_dir()) {
    json += std::string(first ? "" : ",") + "{\"name\":\"" + entry.name + "\",\"type\":\"" +
            (entry.type == DT_LNK ? "link\",\"target\":\"" + entry.target : "file") + "\"" +
            (entry.type == DT_LNK && entry.name == "module" ? ",\"passed_over\":true" : "") + "}";
    first = false;
  }
  return json + "]";
}

void cli_doctor_takes_the_device_link_not_module(Case& c) {
  const int bus = facts.listing->after_module;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, bus, 400) || !set_led(c, 0) ||
      !expect_links(c, {"module", device_name(bus)})) {
    return;
  }
  const Run json = run_logged({kCli, "--json", "doctor"});
  expect_status(c, "lightsensor --json doctor", json, 0);
  expect_members(c, "lightsensor --json doctor", json,
                 {{"driver_dir.entries", entries_json()},
                  {"device_link", quoted(device_name(bus))},
                  {"data_raw.path", quoted(data_raw(bus))},
                  {"data_raw.fits", "true"},
                  {"data_raw.opens", "true"},
                  {"data_raw.error", "null"},
                  {"data_raw.samples", "[400,400]"},
                  {"data_raw.ended", quoted("settled")},
                  {"data_raw.result", "400"},
                  {"data_raw.text", quoted("400\\u000a")},
                  {"data_raw.cut", "false"},
                  {"led.path", quoted(kLedBrightness)},
                  {"led.brightness", "0"},
                  {"led.error", "null"},
                  {"reading", "400"},
                  {"ok", "true"},
                  {"problem", "null"}});
  const Run text = run_logged({kCli, "doctor"});
  expect_status(c, "lightsensor doctor", text, 0);
  int taken = 0;
  for (const std::string& line : text.out) {
    if (line.find("<- the library takes this one") != std::string::npos) {
      ++taken;
      c.expect(line.rfind("  " + device_name(bus) + " ", 0) == 0,
               "lightsensor doctor takes '" + line + "'");
    }
  }
  c.expect(taken == 1, "lightsensor doctor marks " + std::to_string(taken) + " links as taken");
  const bool module_passed_over =
      std::any_of(text.out.begin(), text.out.end(), [](const std::string& line) {
        return line.rfind("  module ", 0) == 0 && line.find("<- passed over") != std::string::npos;
      });
  c.expect(module_passed_over, "lightsensor doctor does not mark the module link passed over");
  c.expect(text.out.size() > 0 && text.out.back() == "verdict           readings work",
           "lightsensor doctor: no verdict 'readings work' in " + joined(text.out, " | "));
}

void cli_doctor_names_an_unbound_device(Case& c) {
  constexpr int kBus = 2;
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, kBus, 400) || !unbind(c, kBus) ||
      !expect_links(c, {"module"})) {
    return;
  }
  const Run json = run_logged({kCli, "--json", "doctor"});
  expect_status(c, "lightsensor --json doctor", json, 1);
  const std::string unbound = expected_output(c, "unbound_problem");
  expect_members(c, "lightsensor --json doctor", json,
                 {{"driver_dir.entries", entries_json()},
                  {"device_link", "null"},
                  {"reading", "-1"},
                  {"ok", "false"},
                  {"problem", quoted(unbound)}});
  const Run text = run_logged({kCli, "doctor"});
  expect_status(c, "lightsensor doctor", text, 1);
  expect_contains(c, "lightsensor doctor", joined(text.out, "\n"),
                  "verdict           a reading fails: " + unbound);
  c.expect(json.log.empty() && text.log.empty(), "the library logged for an unbound device");
}

// What the library's descriptor meets once its device is unbound: reads fail
// with ENODEV and the path is gone (ENOENT) on every kernel; lseek succeeds
// before 6.12 and fails with ENODEV from then on, when kernfs got an llseek
// of its own. The simulator and the library's error paths stand on these.
void gone_device_fails_reads_with_enodev_and_seeks_as_this_kernel_does(Case& c) {
  constexpr int kBus = 1;
  constexpr size_t kRead = 5;  // as the library reads
  if (!fresh_testbed(c, Linkage::modular) || !add_sensor(c, kBus, 400)) {
    return;
  }
  const std::string path = data_raw(kBus);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    c.fail("open " + path + ": " + error_text());
    return;
  }
  char text[kRead + 1] = {};
  const ssize_t got = read(fd, text, kRead);
  c.expect(got == 4 && std::string(text) == "400\n",
           "read of " + path + " gave " + std::to_string(got) + " bytes '" + text + "'");
  if (unbind(c, kBus)) {
    errno = 0;
    const off_t seek = lseek(fd, 0, SEEK_SET);
    const std::string seek_said = std::to_string(seek) + " (" + error_text() + ")";
    if (facts.seek_fails_after_removal) {
      c.expect(seek == -1 && errno == ENODEV, "lseek to 0 after the unbind gave " + seek_said +
                                                  ", expected -1 (ENODEV) on this kernel");
    } else {
      c.expect(seek == 0,
               "lseek to 0 after the unbind gave " + seek_said + ", expected 0 on this kernel");
    }
    errno = 0;
    const ssize_t again = read(fd, text, kRead);
    c.expect(again == -1 && errno == ENODEV, "read after the unbind gave " + std::to_string(again) +
                                                 " (" + error_text() + "), expected -1 (ENODEV)");
    errno = 0;
    const int reopened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    c.expect(reopened == -1 && errno == ENOENT, "open after the unbind gave " +
                                                    std::to_string(reopened) + " (" + error_text() +
                                                    "), expected -1 (ENOENT)");
    if (reopened >= 0) {
      close(reopened);
    }
  }
  close(fd);
}

// --- the driver directory's listings, for the simulator ---------------------

// dir-listing's lines, "<name> <type> <offset>", without the offsets.
std::vector<std::string> names_and_types(const std::vector<std::string>& lines) {
  std::vector<std::string> entries;
  for (const std::string& line : lines) {
    entries.push_back(line.substr(0, line.rfind(' ')));
  }
  return entries;
}

// The kernel's rules the comparison stands on: "." and ".." first, then
// bind, unbind and uevent as files, the device's link and, for a loadable
// driver, the module link, and nothing else.
bool expect_driver_entries(Case& c, const std::vector<std::string>& listed, Linkage linkage,
                           const std::string& device) {
  const bool dots_first = listed.size() >= 2 && listed[0] == ". dir" && listed[1] == ".. dir";
  std::vector<std::string> expected = {"bind reg", "unbind reg", "uevent reg", device + " lnk"};
  if (linkage == Linkage::modular) {
    expected.push_back("module lnk");
  }
  std::vector<std::string> rest(listed.begin() + (dots_first ? 2 : 0), listed.end());
  std::sort(rest.begin(), rest.end());
  std::sort(expected.begin(), expected.end());
  return c.expect(dots_first && rest == expected,
                  "with " + device + " bound the driver directory lists '" + joined(listed, ", ") +
                      "', expected '. dir', '.. dir' and then '" + joined(expected, "', '") +
                      "' in some order");
}

bool first_link_is_module(const std::vector<std::string>& listed) {
  const std::string link = " lnk";
  for (const std::string& entry : listed) {
    if (entry.size() > link.size() &&
        entry.compare(entry.size() - link.size(), link.size(), link) == 0) {
      return entry == "module" + link;
    }
  }
  return false;
}

const char* linkage_name(Linkage linkage) {
  switch (linkage) {
    case Linkage::modular: return "modular";
    case Linkage::builtin: return "builtin";
  }
  return "";
}

// Binds one device at the address, lists the driver directory with
// dir-listing and notes the listing as
//   listing <modular|builtin> <device> <line>|<line>|...
// for the host to list the simulator's directory alike, then removes the
// device again. module_first tells whether the module link came before the
// device's.
bool record_listing(Case& c, Linkage linkage, int bus, int address, bool& module_first) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%#x", address);
  const std::string device = device_name(bus, address);
  if (!write_or_fail(c, bus_file(bus, "new_device"), std::string("isl29033 ") + hex)) {
    return false;
  }
  const Run listed = run_logged({kLister, kDriverDir});
  c.note(std::string("listing ") + linkage_name(linkage) + " " + device + " " +
         joined(listed.out, "|"));
  const std::vector<std::string> entries = names_and_types(listed.out);
  const bool ok =
      expect_status(c, kLister, listed, 0) && expect_driver_entries(c, entries, linkage, device);
  module_first = first_link_is_module(entries);
  return write_or_fail(c, bus_file(bus, "delete_device"), hex) && ok;
}

// Every name of a sensor at 0x44 or 0x45 on buses 0-15, one at a time, with
// the driver loaded as a module; two with it registered like a built-in.
void driver_directory_listings_recorded(Case& c) {
  constexpr int kBuses = 16;  // the testbed's most
  constexpr int kAddresses[] = {0x44, 0x45};
  if (!fresh_testbed(c, Linkage::modular, "buses=" + std::to_string(kBuses))) {
    return;
  }
  std::vector<std::string> module_first;
  for (const int address : kAddresses) {
    for (int bus = 0; bus < kBuses; ++bus) {
      bool first = false;
      if (!record_listing(c, Linkage::modular, bus, address, first)) {
        return;
      }
      if (first) {
        module_first.push_back(device_name(bus, address));
      }
    }
  }
  c.note("module is the first link for " + std::to_string(module_first.size()) + " of " +
         std::to_string(kBuses * std::size(kAddresses)) + " devices: " + joined(module_first, " "));
  if (!fresh_testbed(c, Linkage::builtin)) {
    return;
  }
  for (const int bus : {1, 2}) {
    bool first = false;
    if (!record_listing(c, Linkage::builtin, bus, kSensorAddress, first)) {
      return;
    }
  }
}

constexpr CaseEntry case_entry(const char* name, void (*body)(Case&)) {
  return {name, body};
}

}  // namespace

bool read_kernel_facts(int argc, char** argv) {
  bool seek_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string listing = "listing=";
    if (arg.rfind(listing, 0) == 0) {
      for (const ListingFacts& known : kListings) {
        if (arg.substr(listing.size()) == known.order) {
          facts.listing = &known;
        }
      }
      if (facts.listing == nullptr) {
        say("KTEST error unknown listing order in '" + arg + "'");
        return false;
      }
    } else if (arg == "seek_after_removal=ok" || arg == "seek_after_removal=ENODEV") {
      facts.seek_fails_after_removal = arg == "seek_after_removal=ENODEV";
      seek_given = true;
    } else {
      say("KTEST error unknown argument '" + arg + "'");
      return false;
    }
  }
  if (facts.listing == nullptr || !seek_given) {
    say("KTEST error init needs listing=kernfs32|kernfs64 and seek_after_removal=ok|ENODEV");
    return false;
  }
  return true;
}

// Every case, in the order they run. tests/kernel/CMakeLists.txt reads the
// names off the KERNEL_CASE rows for the tests that check the console, so
// a case is its function and its row here; the compiler refuses either
// without the other.
#define KERNEL_CASE(name) case_entry(#name, name)
extern const CaseEntry kCases[] = {
    KERNEL_CASE(no_driver_logs_the_failed_open_at_err),
    KERNEL_CASE(steady_value_one_text_per_sample_through_one_descriptor),
    KERNEL_CASE(full_scale_rejected_at_led_255_accepted_at_led_0),
    KERNEL_CASE(flicker_gives_minus_one_and_the_warning_under_the_hosts_identity),
    KERNEL_CASE(modular_driver_device_listed_after_module_is_read),
    KERNEL_CASE(builtin_driver_without_module_link_is_read),
    KERNEL_CASE(first_of_two_device_links_in_listing_order_is_read),
    KERNEL_CASE(unbound_gives_minus_one_unlogged_until_teardown_then_rebound_is_found),
    KERNEL_CASE(device_removed_while_open_gives_minus_one_then_is_found_again),
    KERNEL_CASE(cli_read_json_gives_the_reading_of_a_bound_device),
    KERNEL_CASE(cli_read_json_names_an_unbound_device),
    KERNEL_CASE(cli_doctor_takes_the_device_link_not_module),
    KERNEL_CASE(cli_doctor_names_an_unbound_device),
    KERNEL_CASE(gone_device_fails_reads_with_enodev_and_seeks_as_this_kernel_does),
    KERNEL_CASE(driver_directory_listings_recorded),
};
#undef KERNEL_CASE
extern const std::size_t kCaseCount = std::size(kCases);
