// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The glibc functions the library imports, defined by the test executable
// and exported, so that the dynamic linker binds the library's calls here.
// A call on anything the fake platform serves (a path under /sys, or a
// descriptor, listing or stream it handed out) is served and recorded by it;
// every other call goes on to glibc, so the test framework works as usual.
//
// Both generations of each entry point are served: the plain ones with the
// C library's default off_t and struct dirent (what the library calls), the
// 64-bit ones (open64, lseek64, readdir64, fopen64: what the device's tools
// call, built with 64-bit off_t and time_t), and fscanf under its C99 name
// and the C23 name that glibc 2.38's headers map it to. This file is built
// with the C library's default offsets, so that both layouts can be named.
#include <dirent.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include <string>

#include "fake_platform.h"
#include "real_glibc.h"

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
int __isoc23_fscanf(FILE* stream, const char* format, ...);
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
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

// The outcome of a close or closedir, which has released what it closed
// whether or not it reports failure.
int record_close(Event event, bool fails) {
  event.result = fails ? -1 : 0;
  platform().record(event);
  if (fails) {
    errno = EIO;
  }
  return fails ? -1 : 0;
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

}  // extern "C"

namespace {

using NextEntry = const void* (fake::Platform::*)(void* dir);

// readdir and readdir64: the next served entry in the caller's layout.
template <typename Record>
Record* serve_readdir(DIR* dir, Record* (*real)(DIR*), NextEntry next) {
  auto& fake = platform();
  if (!fake.serves_dir(dir)) {
    return real(dir);
  }
  const void* entry = fake.inject(Call::kReaddir) ? nullptr : (fake.*next)(dir);
  Event event = served(Call::kReaddir);
  event.result = entry != nullptr;
  fake.record(event);
  return static_cast<Record*>(const_cast<void*>(entry));
}

}  // namespace

extern "C" {

struct dirent* readdir(DIR* dir) {
  REAL(readdir);
  return serve_readdir(dir, real_readdir, &fake::Platform::next_entry);
}

struct dirent64* readdir64(DIR* dir) {
  REAL(readdir64);
  return serve_readdir(dir, real_readdir64, &fake::Platform::next_entry64);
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
  return record_close(served(Call::kClosedir), fails);
}

}  // extern "C"

namespace {

// The mode argument of open and open64, there only when a file may be made.
mode_t open_mode(int flags, va_list args) {
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return creates ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// open and open64: the descriptor of a served file, or the real call.
int serve_open(const char* path, int flags, mode_t mode, int (*real)(const char*, int, ...)) {
  auto& fake = platform();
  if (!fake.serves_path(path)) {
    return real(path, flags, mode);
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

// lseek and lseek64, whatever the width of the caller's off_t.
long long serve_lseek(int fd, long long offset, int whence) {
  auto& fake = platform();
  const long long result = fake.inject(Call::kLseek) ? -1 : fake.seek_file(fd, offset, whence);
  Event event = served(Call::kLseek);
  event.fd = fd;
  event.offset = offset;
  event.whence = whence;
  event.result = static_cast<long>(result);
  fake.record(event);
  return result;
}

// fopen and fopen64: a served stream, or the real call.
FILE* serve_fopen(const char* path, const char* mode, FILE* (*real)(const char*, const char*)) {
  auto& fake = platform();
  if (!fake.serves_path(path)) {
    return real(path, mode);
  }
  void* stream = fake.inject(Call::kFopen) ? nullptr : fake.open_stream(path, mode);
  Event event = served(Call::kFopen);
  event.path = path;
  event.mode = mode;
  event.result = stream != nullptr;
  fake.record(event);
  return static_cast<FILE*>(stream);
}

using Vfscanf = int(FILE*, const char*, va_list);

// __isoc99_fscanf and __isoc23_fscanf: a served stream's text is read by
// glibc's matching vfscanf (the fake's streams are real temporary files).
int serve_fscanf(FILE* stream, const char* format, va_list args, Vfscanf* real) {
  auto& fake = platform();
  const bool served_stream = fake.serves_stream(stream);
  int result = EOF;
  if (!served_stream || !fake.inject(Call::kFscanf)) {
    result = real(stream, format, args);
  }
  if (served_stream) {
    Event event = served(Call::kFscanf);
    event.result = result;
    fake.record(event);
  }
  return result;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  REAL(open);
  va_list args;
  va_start(args, flags);
  const mode_t mode = open_mode(flags, args);
  va_end(args);
  return serve_open(path, flags, mode, real_open);
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  va_list args;
  va_start(args, flags);
  const mode_t mode = open_mode(flags, args);
  va_end(args);
  return serve_open(path, flags, mode, real_open64);
}

// What open() and open64() compile to under _FORTIFY_SOURCE where no mode
// is passed (clang with glibc 2.40 and later): the same call, without one.
int __open_2(const char* path, int flags) {
  REAL(open);
  return serve_open(path, flags, 0, real_open);
}

int __open64_2(const char* path, int flags) {
  REAL(open64);
  return serve_open(path, flags, 0, real_open64);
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
  if (!platform().serves_fd(fd)) {
    return real_lseek(fd, offset, whence);
  }
  return static_cast<off_t>(serve_lseek(fd, offset, whence));
}

off64_t lseek64(int fd, off64_t offset, int whence) {
  REAL(lseek64);
  if (!platform().serves_fd(fd)) {
    return real_lseek64(fd, offset, whence);
  }
  return static_cast<off64_t>(serve_lseek(fd, offset, whence));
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
  return record_close(event, fails);
}

FILE* fopen(const char* path, const char* mode) {
  REAL(fopen);
  return serve_fopen(path, mode, real_fopen);
}

FILE* fopen64(const char* path, const char* mode) {
  REAL(fopen64);
  return serve_fopen(path, mode, real_fopen64);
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

// glibc's formatted input: fscanf is bound to __isoc99_fscanf by glibc's
// headers up to 2.37, to __isoc23_fscanf from 2.38 on (for C++, always).
// Each goes on to its own generation of vfscanf, looked up at the first call
// (an older glibc has no __isoc23_vfscanf, and nothing calls for it there).
int __isoc99_fscanf(FILE* stream, const char* format, ...) {
  static auto* const real_vfscanf = fake::next_definition<Vfscanf>("__isoc99_vfscanf");
  va_list args;
  va_start(args, format);
  const int result = serve_fscanf(stream, format, args, real_vfscanf);
  va_end(args);
  return result;
}

int __isoc23_fscanf(FILE* stream, const char* format, ...) {
  static auto* const real_vfscanf = fake::next_definition<Vfscanf>("__isoc23_vfscanf");
  va_list args;
  va_start(args, format);
  const int result = serve_fscanf(stream, format, args, real_vfscanf);
  va_end(args);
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
