// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// A scripted stand-in for the part of the platform the library touches.
//
// The test executable defines the glibc functions the library imports
// (directory listing, open/read/lseek/close, fopen/fscanf/fclose, syslog) and
// exports them, so the dynamic linker binds the library's calls here
// (fake_glibc.cpp). Calls on anything under /sys, and on the descriptors,
// listings and streams handed out for it, are served from the script below
// (fake_platform.cpp); every other call goes on to glibc, so the test
// framework itself works as usual.
#ifndef LIGHTSENSOR_TESTS_FAKE_PLATFORM_H
#define LIGHTSENSOR_TESTS_FAKE_PLATFORM_H

#include <dirent.h>

#include <cerrno>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fake {

// The calls the fake serves, for counting, ordering and fault injection.
// Each has a row in fake_platform.cpp (common/keyed_table.h): its name, and
// whether the library makes it.
enum class Call {
  kOpendir,
  kReaddir,
  kClosedir,
  kOpen,
  kRead,
  kLseek,
  kClose,
  kFopen,
  kFscanf,
  kFclose,
  kSyslog,
  kOpenlog,
  kCloselog,
  count,
};
const char* call_name(Call call);

// The calls the library makes, in the enumeration's order: all but the
// host's own (openlog and closelog), which the library must never make.
std::vector<Call> library_calls();

// One directory entry as readdir() reports it (type is a DT_* value).
struct Entry {
  std::string name;
  unsigned char type;
};

// What the kernel produces for one read of an attribute at offset 0: a text,
// or a failure with an error code.
struct Sample {
  std::optional<std::string> text;
  int error = EIO;
};
Sample text(std::string value);
Sample read_error(int error = EIO);

// One served call, in the order made.
struct Event {
  Call call = Call::kOpen;
  std::string path;      // opendir, open, fopen
  int fd = -1;           // open (result), read, lseek, close
  int flags = 0;         // open
  size_t count = 0;      // read: bytes asked for
  long long offset = 0;  // lseek: offset asked for
  int whence = 0;        // lseek
  int priority = 0;      // syslog
  std::string mode;      // fopen
  long result = 0;       // the value returned (0/1 for pointer results)
};

struct LogRecord {
  int priority;
  std::string text;
};

class Platform {
 public:
  // Forget all files, scripts, faults and records. The library's own state
  // is not touched: close the sensor through the library first.
  void reset();
  // Forget only the events and log records (long runs), keeping the tree,
  // what is open, the call counts and the planned faults.
  void clear_records();

  // --- The tree under /sys ------------------------------------------------
  // A listable directory with these entries, in listing order.
  void directory(const std::string& path, std::vector<Entry> entries);
  // A directory that opens but cannot be listed (opendir fails with EACCES).
  void unlistable_directory(const std::string& path);
  // A directory that may not be read (no read permission): opendir() and
  // open() both fail with EACCES, as the kernel refuses both.
  void unreadable_directory(const std::string& path);
  // An attribute whose successive reads at offset 0 produce these samples;
  // once the script runs out, reads fail with EIO and are counted as
  // overruns.
  void attribute(const std::string& path, std::vector<Sample> script);
  // Append to an existing attribute's script.
  void append_samples(const std::string& path, std::vector<Sample> script);
  // A plain text file (the LED brightness); nullopt removes it.
  void file(const std::string& path, std::optional<std::string> contents);
  void remove(const std::string& path);

  // --- Faults ---------------------------------------------------------------
  // The nth call (counting from 1 since reset) of this kind fails with error.
  void fail(Call call, int nth, int error = EIO);
  // The next successful open() returns this descriptor number (e.g. 0).
  void next_open_returns(int fd);

  // --- What happened --------------------------------------------------------
  const std::vector<Event>& events() const { return events_; }
  std::vector<Event> events_of(Call call) const;
  int count(Call call) const;
  const std::vector<LogRecord>& logs() const { return logs_; }
  int overruns() const { return overruns_; }
  // Handed out and not yet released.
  size_t open_descriptors() const { return fds_.size(); }
  size_t open_listings() const { return dirs_.size(); }
  size_t open_streams() const { return streams_.size(); }

  // --- Used by the interposed functions -------------------------------------
  struct Node {
    enum class Kind { kDirectory, kAttribute, kFile } kind = Kind::kFile;
    bool listable = true;
    bool readable = true;        // directory: open() works
    std::vector<Entry> entries;  // directory
    std::deque<Sample> script;   // attribute
    std::string contents;        // file
  };
  struct OpenFile {
    std::string path;
    bool directory = false;
    bool reserved = false;  // a real descriptor number held for it
    size_t position = 0;
    std::string produced;  // the text of the last read at offset 0
  };
  struct Listing {
    std::vector<Entry> entries;
    size_t next = 0;
    struct dirent entry = {};      // what readdir hands out
    struct dirent64 entry64 = {};  // what readdir64 hands out
  };

  bool serves_path(const char* path) const;
  bool serves_fd(int fd) const { return fds_.count(fd) != 0; }
  bool serves_dir(const void* dir) const { return dirs_.count(dir) != 0; }
  bool serves_stream(const void* stream) const { return streams_.count(stream) != 0; }

  // Returns true if this call is to fail, and sets errno.
  bool inject(Call call);
  void record(Event event);
  void record_log(int priority, std::string text);

  const Node* find(const std::string& path) const;
  Node* find(const std::string& path);

  int open_file(const std::string& path);
  long read_file(int fd, char* buffer, size_t count);
  long long seek_file(int fd, long long offset, int whence);
  void close_file(int fd);
  void* open_listing(const std::string& path);
  // The next entry, as the C library's readdir (a struct dirent*) or
  // readdir64 (a struct dirent64*) returns it; nullptr at the end.
  const void* next_entry(void* dir);
  const void* next_entry64(void* dir);
  void close_listing(void* dir);
  void* open_stream(const std::string& path, const char* mode);
  int close_stream(void* stream);

 private:
  std::map<std::string, Node> nodes_;
  std::map<int, OpenFile> fds_;
  std::map<const void*, std::unique_ptr<Listing>> dirs_;
  std::map<const void*, std::string> streams_;  // stream -> backing temp file
  std::map<Call, int> calls_;
  std::map<Call, std::map<int, int>> faults_;  // call -> nth -> errno
  std::optional<int> next_fd_;
  std::vector<Event> events_;
  std::vector<LogRecord> logs_;
  int overruns_ = 0;
};

Platform& platform();

}  // namespace fake

#endif  // LIGHTSENSOR_TESTS_FAKE_PLATFORM_H
