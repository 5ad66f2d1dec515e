#include "fake_platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace fake {
namespace {

constexpr char kServedRoot[] = "/sys/";
constexpr char kStreamTemplate[] = "/tmp/lightsensor-fake-XXXXXX";

// The glibc definition behind the one in this executable.
template <typename Fn>
Fn* next_definition(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    fprintf(stderr, "fake platform: no definition of %s behind the fake\n", name);
    abort();
  }
  return reinterpret_cast<Fn*>(symbol);
}

#define REAL(name) static auto* const real_##name = ::fake::next_definition<decltype(name)>(#name)

}  // namespace

const char* call_name(Call call) {
  switch (call) {
    case Call::kOpendir: return "opendir";
    case Call::kReaddir: return "readdir";
    case Call::kClosedir: return "closedir";
    case Call::kOpen: return "open";
    case Call::kRead: return "read";
    case Call::kLseek: return "lseek";
    case Call::kClose: return "close";
    case Call::kFopen: return "fopen";
    case Call::kFscanf: return "fscanf";
    case Call::kFclose: return "fclose";
    case Call::kSyslog: return "syslog";
    case Call::kOpenlog: return "openlog";
    case Call::kCloselog: return "closelog";
  }
  return "?";
}

Sample text(std::string value) {
  return Sample{std::move(value), 0};
}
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
  REAL(fclose);
  for (const auto& open_stream : streams_) {
    real_fclose(static_cast<FILE*>(const_cast<void*>(open_stream.first)));
  }
  streams_.clear();
  calls_.clear();
  faults_.clear();
  next_fd_.reset();
  events_.clear();
  logs_.clear();
  overruns_ = 0;
}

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

void Platform::unlistable_directory(const std::string& path) {
  Node node;
  node.kind = Node::Kind::kDirectory;
  node.listable = false;
  nodes_[path] = std::move(node);
}

void Platform::attribute(const std::string& path, std::vector<Sample> script) {
  Node node;
  node.kind = Node::Kind::kAttribute;
  node.script.assign(script.begin(), script.end());
  nodes_[path] = std::move(node);
}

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

void Platform::remove(const std::string& path) {
  nodes_.erase(path);
}

void Platform::fail(Call call, int nth, int error) {
  faults_[call][nth] = error;
}

void Platform::next_open_returns(int fd) {
  next_fd_ = fd;
}

std::vector<Event> Platform::events_of(Call call) const {
  std::vector<Event> found;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(found),
               [call](const Event& e) { return e.call == call; });
  return found;
}

int Platform::count(Call call) const {
  return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                        [call](const Event& e) { return e.call == call; }));
}

bool Platform::serves_path(const char* path) const {
  return path != nullptr && strncmp(path, kServedRoot, sizeof kServedRoot - 1) == 0;
}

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
    file.produced = node->contents;
  } else if (file.position == 0) {
    // Like sysfs: a read at offset 0 makes the driver produce a new value.
    if (node->script.empty()) {
      ++overruns_;
      errno = EIO;
      return -1;
    }
    const Sample sample = node->script.front();
    node->script.pop_front();
    if (!sample.text) {
      errno = sample.error;
      return -1;
    }
    file.produced = *sample.text;
  }
  const size_t available =
      file.position < file.produced.size() ? file.produced.size() - file.position : 0;
  const size_t delivered = std::min(count, available);
  memcpy(buffer, file.produced.data() + file.position, delivered);
  file.position += delivered;
  return static_cast<long>(delivered);
}

long Platform::seek_file(int fd, long offset, int whence) {
  OpenFile& file = fds_.at(fd);
  if (whence != SEEK_SET || offset < 0) {
    errno = EINVAL;
    return -1;
  }
  file.position = static_cast<size_t>(offset);
  return offset;
}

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
  listing->entries = node->entries;
  void* handle = listing.get();
  dirs_[handle] = std::move(listing);
  return handle;
}

const void* Platform::next_entry(void* dir) {
  Listing& listing = *dirs_.at(dir);
  if (listing.next == listing.entries.size()) {
    return nullptr;
  }
  const Entry& entry = listing.entries[listing.next++];
  dirent& out = listing.entry;
  out = dirent{};
  out.d_ino = static_cast<decltype(out.d_ino)>(listing.next + 1);
  out.d_type = entry.type;
  const size_t length = std::min(entry.name.size(), sizeof out.d_name - 1);
  memcpy(out.d_name, entry.name.data(), length);
  out.d_name[length] = '\0';
  out.d_reclen = static_cast<decltype(out.d_reclen)>(sizeof out);
  return &out;
}

void Platform::close_listing(void* dir) {
  dirs_.erase(dir);
}

void* Platform::open_stream(const std::string& path, const char* mode) {
  const Node* node = find(path);
  if (node == nullptr || node->kind != Node::Kind::kFile) {
    errno = ENOENT;
    return nullptr;
  }
  // A real stream over a real file, so that formatted input behaves
  // exactly as glibc's does on the attribute's text.
  char name[sizeof kStreamTemplate];
  memcpy(name, kStreamTemplate, sizeof name);
  REAL(fopen);
  const int fd = mkstemp(name);
  if (fd < 0) {
    return nullptr;
  }
  const ssize_t written = write(fd, node->contents.data(), node->contents.size());
  REAL(close);
  real_close(fd);
  if (written != static_cast<ssize_t>(node->contents.size())) {
    unlink(name);
    return nullptr;
  }
  FILE* stream = real_fopen(name, mode);
  unlink(name);
  if (stream != nullptr) {
    streams_[stream] = path;
  }
  return stream;
}

int Platform::close_stream(void* stream) {
  streams_.erase(stream);
  REAL(fclose);
  return real_fclose(static_cast<FILE*>(stream));
}

}  // namespace fake

// ---------------------------------------------------------------------------
// The interposed glibc functions.

using fake::Call;
using fake::Event;
using fake::platform;

namespace {

__attribute__((format(printf, 1, 0))) std::string format_message(const char* format, va_list args) {
  char message[1024];
  vsnprintf(message, sizeof message, format, args);
  return message;
}

}  // namespace

// Defined here without a declaration in the headers used.
extern "C" {
int __isoc99_fscanf(FILE* stream, const char* format, ...);
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t buffer_size);
__attribute__((format(printf, 3, 4))) void __syslog_chk(int priority, int flag, const char* format,
                                                        ...);
__attribute__((format(printf, 3, 0))) void __vsyslog_chk(int priority, int flag, const char* format,
                                                         va_list args);
}

namespace {

Event served(Call call) {
  Event event;
  event.call = call;
  return event;
}

}  // namespace

extern "C" {

DIR* opendir(const char* path) {
  REAL(opendir);
  auto& fake = platform();
  if (!fake.serves_path(path)) {
    return real_opendir(path);
  }
  void* dir = fake.inject(Call::kOpendir) ? nullptr : fake.open_listing(path);
  Event event = served(Call::kOpendir);
  event.path = path;
  event.result = dir != nullptr;
  fake.record(event);
  return static_cast<DIR*>(dir);
}

struct dirent* readdir(DIR* dir) {
  REAL(readdir);
  auto& fake = platform();
  if (!fake.serves_dir(dir)) {
    return real_readdir(dir);
  }
  const void* entry = fake.inject(Call::kReaddir) ? nullptr : fake.next_entry(dir);
  Event event = served(Call::kReaddir);
  event.result = entry != nullptr;
  fake.record(event);
  return static_cast<struct dirent*>(const_cast<void*>(entry));
}

int closedir(DIR* dir) {
  REAL(closedir);
  auto& fake = platform();
  if (!fake.serves_dir(dir)) {
    return real_closedir(dir);
  }
  // A failing closedir still frees the listing, as glibc's does.
  const bool fails = fake.inject(Call::kClosedir);
  fake.close_listing(dir);
  Event event = served(Call::kClosedir);
  event.result = fails ? -1 : 0;
  fake.record(event);
  if (fails) {
    errno = EIO;
  }
  return fails ? -1 : 0;
}

int open(const char* path, int flags, ...) {
  REAL(open);
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  auto& fake = platform();
  if (!fake.serves_path(path)) {
    return real_open(path, flags, mode);
  }
  const int fd = fake.inject(Call::kOpen) ? -1 : fake.open_file(path);
  Event event = served(Call::kOpen);
  event.path = path;
  event.fd = fd;
  event.flags = flags;
  event.result = fd;
  fake.record(event);
  return fd;
}

ssize_t read(int fd, void* buffer, size_t count) {
  REAL(read);
  auto& fake = platform();
  if (!fake.serves_fd(fd)) {
    return real_read(fd, buffer, count);
  }
  const long got =
      fake.inject(Call::kRead) ? -1 : fake.read_file(fd, static_cast<char*>(buffer), count);
  Event event = served(Call::kRead);
  event.fd = fd;
  event.count = count;
  event.result = got;
  fake.record(event);
  return static_cast<ssize_t>(got);
}

// What read() compiles to under _FORTIFY_SOURCE where the buffer's size is
// known (the sanitizer builds): the same call, after glibc's bound check.
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t buffer_size) {
  if (count > buffer_size) {
    fprintf(stderr, "fake platform: read of %zu bytes into %zu\n", count, buffer_size);
    abort();
  }
  return read(fd, buffer, count);
}

off_t lseek(int fd, off_t offset, int whence) {
  REAL(lseek);
  auto& fake = platform();
  if (!fake.serves_fd(fd)) {
    return real_lseek(fd, offset, whence);
  }
  const long result = fake.inject(Call::kLseek) ? -1 : fake.seek_file(fd, offset, whence);
  Event event = served(Call::kLseek);
  event.fd = fd;
  event.offset = offset;
  event.whence = whence;
  event.result = result;
  fake.record(event);
  return static_cast<off_t>(result);
}

int close(int fd) {
  REAL(close);
  auto& fake = platform();
  if (!fake.serves_fd(fd)) {
    return real_close(fd);
  }
  // Like Linux: the descriptor is released even when close reports failure.
  const bool fails = fake.inject(Call::kClose);
  fake.close_file(fd);
  Event event = served(Call::kClose);
  event.fd = fd;
  event.result = fails ? -1 : 0;
  fake.record(event);
  if (fails) {
    errno = EIO;
  }
  return fails ? -1 : 0;
}

FILE* fopen(const char* path, const char* mode) {
  REAL(fopen);
  auto& fake = platform();
  if (!fake.serves_path(path)) {
    return real_fopen(path, mode);
  }
  void* stream = fake.inject(Call::kFopen) ? nullptr : fake.open_stream(path, mode);
  Event event = served(Call::kFopen);
  event.path = path;
  event.mode = mode;
  event.result = stream != nullptr;
  fake.record(event);
  return static_cast<FILE*>(stream);
}

int fclose(FILE* stream) {
  REAL(fclose);
  auto& fake = platform();
  if (!fake.serves_stream(stream)) {
    return real_fclose(stream);
  }
  const bool fails = fake.inject(Call::kFclose);
  const int closed = fake.close_stream(stream);
  Event event = served(Call::kFclose);
  event.result = fails ? EOF : closed;
  fake.record(event);
  return fails ? EOF : closed;
}

// glibc's C99 formatted input; the library binds to this name for fscanf.
int __isoc99_fscanf(FILE* stream, const char* format, ...) {
  using Vfscanf = int(FILE*, const char*, va_list);
  static auto* const real_vfscanf = fake::next_definition<Vfscanf>("__isoc99_vfscanf");
  auto& fake = platform();
  const bool served_stream = fake.serves_stream(stream);
  int result = EOF;
  if (!served_stream || !fake.inject(Call::kFscanf)) {
    va_list args;
    va_start(args, format);
    result = real_vfscanf(stream, format, args);
    va_end(args);
  }
  if (served_stream) {
    Event event = served(Call::kFscanf);
    event.result = result;
    fake.record(event);
  }
  return result;
}

// Nothing else in the test process logs, so every message is the library's.
void vsyslog(int priority, const char* format, va_list args) {
  auto& fake = platform();
  fake.inject(Call::kSyslog);  // syslog reports nothing back to its caller
  Event event = served(Call::kSyslog);
  event.priority = priority;
  fake.record(event);
  fake.record_log(priority, format_message(format, args));
}

void syslog(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsyslog(priority, format, args);
  va_end(args);
}

// What syslog() compiles to under _FORTIFY_SOURCE.
void __vsyslog_chk(int priority, int, const char* format, va_list args) {
  vsyslog(priority, format, args);
}

void __syslog_chk(int priority, int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsyslog(priority, format, args);
  va_end(args);
}

void openlog(const char*, int, int) {
  platform().record(served(Call::kOpenlog));
}

void closelog(void) {
  platform().record(served(Call::kCloselog));
}

}  // extern "C"
