// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The scripted platform: a /sys tree whose attributes behave like sysfs,
// planned faults, and the record of every call served. The glibc functions
// that hand calls to it are in fake_glibc.cpp.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/keyed_table.h"
#include "fake_platform.h"
#include "real_glibc.h"

namespace fake {
namespace {

// The match is a plain prefix with the closing slash in it: "/sys/x" is served, while "/sys" and
// "/system" go on to glibc.
constexpr char kServedRoot[] = "/sys/";
constexpr char kStreamName[] = "lightsensor-fake-stream";

struct CallRow {
  Call call;
  const char* name;
  bool library_makes;  // false: the host's call, never the library's
};
constexpr common::KeyedTable<Call, CallRow> kCalls = {{
    {Call::kOpendir, "opendir", true},
    {Call::kReaddir, "readdir", true},
    {Call::kClosedir, "closedir", true},
    {Call::kOpen, "open", true},
    {Call::kRead, "read", true},
    {Call::kLseek, "lseek", true},
    {Call::kClose, "close", true},
    {Call::kFopen, "fopen", true},
    {Call::kFscanf, "fscanf", true},
    {Call::kFclose, "fclose", true},
    {Call::kSyslog, "syslog", true},
    {Call::kOpenlog, "openlog", false},
    {Call::kCloselog, "closelog", false},
}};
static_assert(common::in_key_order(kCalls, &CallRow::call));

}  // namespace

const char* call_name(Call call) {
  return common::row_of(kCalls, call).name;
}

std::vector<Call> library_calls() {
  std::vector<Call> calls;
  for (const CallRow& row : kCalls) {
    if (row.library_makes) {
      calls.push_back(row.call);
    }
  }
  return calls;
}

Sample text(std::string value) {
  return Sample{std::move(value), 0};
}
// The missing text is what read_file tests, so text("") stays a successful read of 0 bytes.
Sample read_error(int error) {
  return Sample{std::nullopt, error};
}

Platform& platform() {
  static Platform instance;
  return instance;
}

void Platform::reset() {
  nodes_.clear();
  fds_.clear();
  dirs_.clear();
  // The real fclose is needed here: the exported one would find the stream served and erase it
  // from streams_ while the loop walks that map.
  REAL(fclose);
  for (const auto& open_stream : streams_) {
    real_fclose(static_cast<FILE*>(const_cast<void*>(open_stream.first)));
  }
  streams_.clear();
  // Cleared together with the faults, so that the nth of the next fail() counts from 1 again.
  calls_.clear();
  faults_.clear();
  next_fd_.reset();
  events_.clear();
  logs_.clear();
  overruns_ = 0;
}

// Leaves the call counters and planned faults alone: the nth of fail() still counts from the last
// reset(), not from here.
void Platform::clear_records() {
  events_.clear();
  logs_.clear();
}

void Platform::directory(const std::string& path, std::vector<Entry> entries) {
  Node node;
  node.kind = Node::Kind::kDirectory;
  node.entries = std::move(entries);
  nodes_[path] = std::move(node);
}

// Refuses opendir with EACCES; open() on the directory still succeeds, unless it is made
// unreadable too.
void Platform::unlistable_directory(const std::string& path) {
  Node node;
  node.kind = Node::Kind::kDirectory;
  node.listable = false;
  nodes_[path] = std::move(node);
}

void Platform::unreadable_directory(const std::string& path) {
  unlistable_directory(path);
  nodes_[path].readable = false;
}

void Platform::attribute(const std::string& path, std::vector<Sample> script) {
  Node node;
  node.kind = Node::Kind::kAttribute;
  node.script.assign(script.begin(), script.end());
  nodes_[path] = std::move(node);
}

// Samples not yet read stay in front of the new ones. A path that is absent, or is no attribute,
// becomes an attribute with just these samples.
void Platform::append_samples(const std::string& path, std::vector<Sample> script) {
  Node* node = find(path);
  if (node == nullptr || node->kind != Node::Kind::kAttribute) {
    attribute(path, std::move(script));
    return;
  }
  node->script.insert(node->script.end(), script.begin(), script.end());
}

void Platform::file(const std::string& path, std::optional<std::string> contents) {
  if (!contents) {
    remove(path);
    return;
  }
  Node node;
  node.kind = Node::Kind::kFile;
  node.contents = std::move(*contents);
  nodes_[path] = std::move(node);
}

// Descriptors already open on the path stay open, and their next read fails with ENODEV.
void Platform::remove(const std::string& path) {
  nodes_.erase(path);
}

// nth is 1-based and counts calls of that kind on whatever path. After fail(Call::kRead, 2, EIO)
// the first served read goes through and the second fails.
void Platform::fail(Call call, int nth, int error) {
  faults_[call][nth] = error;
}

// Holds for one successful open. The number is not opened for real, so close_file leaves the real
// descriptor table alone for it.
void Platform::next_open_returns(int fd) {
  next_fd_ = fd;
}

std::vector<Event> Platform::events_of(Call call) const {
  std::vector<Event> found;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(found),
               [call](const Event& e) { return e.call == call; });
  return found;
}

// Counts recorded events, which clear_records() empties, and not the counters inject() goes by.
int Platform::count(Call call) const {
  return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                        [call](const Event& e) { return e.call == call; }));
}

bool Platform::serves_path(const char* path) const {
  return path != nullptr && strncmp(path, kServedRoot, sizeof kServedRoot - 1) == 0;
}

// Advances the counter even when nothing is planned, so a served call must ask exactly once. On
// true, errno is set and the caller skips the serving: a read failed this way leaves its sample in
// the script for the next read.
bool Platform::inject(Call call) {
  const int nth = ++calls_[call];
  const auto planned = faults_.find(call);
  if (planned == faults_.end()) {
    return false;
  }
  const auto fault = planned->second.find(nth);
  if (fault == planned->second.end()) {
    return false;
  }
  errno = fault->second;
  return true;
}

void Platform::record(Event event) {
  events_.push_back(std::move(event));
}

void Platform::record_log(int priority, std::string message) {
  logs_.push_back(LogRecord{priority, std::move(message)});
}

const Platform::Node* Platform::find(const std::string& path) const {
  const auto it = nodes_.find(path);
  return it == nodes_.end() ? nullptr : &it->second;
}

Platform::Node* Platform::find(const std::string& path) {
  const auto it = nodes_.find(path);
  return it == nodes_.end() ? nullptr : &it->second;
}

int Platform::open_file(const std::string& path) {
  const Node* node = find(path);
  if (node == nullptr) {
    errno = ENOENT;
    return -1;
  }
  if (!node->readable) {
    errno = EACCES;
    return -1;
  }
  OpenFile file;
  file.path = path;
  file.directory = node->kind == Node::Kind::kDirectory;
  int fd;
  if (next_fd_) {
    fd = *next_fd_;
    next_fd_.reset();
  } else {
    // Reserve a real descriptor number so the fake's can never collide
    // with one the test process opens for itself.
    REAL(open);
    fd = real_open("/dev/null", O_RDONLY);
    if (fd < 0) {
      return -1;
    }
    file.reserved = true;
  }
  fds_[fd] = std::move(file);
  return fd;
}

// An attribute scripted with "100\n" gives a 16-byte read 4 bytes and moves the position to 4; the
// next read returns 0, the end of file. Another sample is taken after seek_file() has put the
// position back to 0.
long Platform::read_file(int fd, char* buffer, size_t count) {
  OpenFile& file = fds_.at(fd);
  if (file.directory) {
    errno = EISDIR;
    return -1;
  }
  Node* node = find(file.path);
  if (node == nullptr) {
    errno = ENODEV;  // the device went away under an open descriptor
    return -1;
  }
  if (node->kind == Node::Kind::kFile) {
    // Fetched anew at each read, so a descriptor already open sees contents that file() has since
    // replaced.
    file.produced = node->contents;
  } else if (file.position == 0) {
    // Like sysfs: a read at offset 0 makes the driver produce a new value.
    if (node->script.empty()) {
      // The caller gets the same EIO a scripted error could give; the counter tells a script that
      // ran out from a planned failure.
      ++overruns_;
      errno = EIO;
      return -1;
    }
    // A copy, since pop_front destroys the element. A failing sample is used up too and leaves the
    // position at 0, so the next read takes the sample after it.
    const Sample sample = node->script.front();
    node->script.pop_front();
    if (!sample.text) {
      errno = sample.error;
      return -1;
    }
    file.produced = *sample.text;
  }
  // The comparison keeps the unsigned subtraction from wrapping after a seek past the end:
  // position 10 in 4 bytes gives 0 available.
  const size_t available =
      file.position < file.produced.size() ? file.produced.size() - file.position : 0;
  const size_t delivered = std::min(count, available);
  memcpy(buffer, file.produced.data() + file.position, delivered);
  file.position += delivered;
  return static_cast<long>(delivered);
}

// Takes absolute offsets alone; anything else fails with EINVAL and leaves the position as it was.
long long Platform::seek_file(int fd, long long offset, int whence) {
  OpenFile& file = fds_.at(fd);
  if (whence != SEEK_SET || offset < 0) {
    errno = EINVAL;
    return -1;
  }
  file.position = static_cast<size_t>(offset);
  return offset;
}

// The descriptor must be one open_file handed out, as the lookup is not checked. A number set by
// next_open_returns is not closed for real, since the process may hold that number for something
// else.
void Platform::close_file(int fd) {
  const auto it = fds_.find(fd);
  if (it->second.reserved) {
    REAL(close);
    real_close(fd);
  }
  fds_.erase(it);
}

void* Platform::open_listing(const std::string& path) {
  const Node* node = find(path);
  if (node == nullptr || node->kind != Node::Kind::kDirectory) {
    errno = node == nullptr ? ENOENT : ENOTDIR;
    return nullptr;
  }
  if (!node->listable) {
    errno = EACCES;
    return nullptr;
  }
  auto listing = std::make_unique<Listing>();
  // A copy, so a later directory() or remove() does not disturb a listing under way.
  listing->entries = node->entries;
  // The heap address serves as the DIR*; moving the unique_ptr into the map does not change it.
  void* handle = listing.get();
  dirs_[handle] = std::move(listing);
  return handle;
}

namespace {

// One listed name in the record layout of readdir (struct dirent) or of
// readdir64 (struct dirent64); they differ in the width of d_ino and d_off
// on 32-bit ARM.
template <typename Record>
const Record* fill_record(Record& out, const std::string& name, unsigned char type, size_t number) {
  // Zeroed first, as the listing reuses one record per layout: each call overwrites the name the
  // previous one returned.
  out = Record{};
  out.d_ino = static_cast<decltype(out.d_ino)>(number);
  out.d_type = type;
  const size_t length = std::min(name.size(), sizeof out.d_name - 1);
  memcpy(out.d_name, name.data(), length);
  out.d_name[length] = '\0';
  out.d_reclen = static_cast<decltype(out.d_reclen)>(sizeof out);
  return &out;
}

// Takes the listing's next name, or nullptr at its end.
const Entry* next_listed(Platform::Listing& listing) {
  // The end leaves errno untouched, which is how a readdir caller tells it from a failure planned
  // through inject().
  return listing.next == listing.entries.size() ? nullptr : &listing.entries[listing.next++];
}

}  // namespace

const void* Platform::next_entry(void* dir) {
  Listing& listing = *dirs_.at(dir);
  const Entry* entry = next_listed(listing);
  // next_listed has already moved on, so the first name gets inode number 2 and none gets 0.
  return entry == nullptr ? nullptr
                          : fill_record(listing.entry, entry->name, entry->type, listing.next + 1);
}

const void* Platform::next_entry64(void* dir) {
  Listing& listing = *dirs_.at(dir);
  const Entry* entry = next_listed(listing);
  return entry == nullptr
             ? nullptr
             : fill_record(listing.entry64, entry->name, entry->type, listing.next + 1);
}

void Platform::close_listing(void* dir) {
  dirs_.erase(dir);
}

// Serves plain files; a scripted attribute or a directory gives ENOENT. The stream reads a copy of
// the contents, so a later file() does not reach it.
void* Platform::open_stream(const std::string& path, const char* mode) {
  const Node* node = find(path);
  if (node == nullptr || node->kind != Node::Kind::kFile) {
    errno = ENOENT;
    return nullptr;
  }
  // A real stream over a real file, so that formatted input behaves
  // exactly as glibc's does on the attribute's text; a file in memory, so
  // that nothing is left anywhere.
  const int fd = memfd_create(kStreamName, MFD_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  // pwrite leaves the offset at 0, where the stream starts reading.
  const ssize_t written = pwrite(fd, node->contents.data(), node->contents.size(), 0);
  FILE* stream =
      written == static_cast<ssize_t>(node->contents.size()) ? fdopen(fd, mode) : nullptr;
  if (stream == nullptr) {
    // Without a stream nothing owns the descriptor, so it is closed here; once fdopen succeeds,
    // fclose does that.
    REAL(close);
    real_close(fd);
    return nullptr;
  }
  streams_[stream] = path;
  return stream;
}

int Platform::close_stream(void* stream) {
  // Forgotten before the FILE is freed: a later real fopen may get the same address, and it must
  // not be taken for a served stream.
  streams_.erase(stream);
  REAL(fclose);
  return real_fclose(static_cast<FILE*>(stream));
}

}  // namespace fake
