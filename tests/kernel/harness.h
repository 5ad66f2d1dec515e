// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// What the kernel init (init.cpp) gives the cases it runs
// (kernel-cases.cpp), and what it takes from them: the console protocol and
// each case's verdict, running a program with what it logs, loading a
// module; the table of the cases, and what they must find on this kernel,
// read from the init's arguments.
#ifndef LIGHTSENSOR_TESTS_KERNEL_HARNESS_H
#define LIGHTSENSOR_TESTS_KERNEL_HARNESS_H

#include <cstddef>
#include <string>
#include <vector>

#include "runner.h"

// One line of the console protocol (init.cpp): whatever a case quotes stays
// on it.
void say(std::string line);

// strerror(errno).
std::string error_text();

// One case as it runs: what it notes and each expectation it fails, on the
// console; it fails if any expectation does.
class Case {
 public:
  explicit Case(const char* name) : name_(name) {}

  bool expect(bool ok, const std::string& what) {
    if (!ok) {
      say("KTEST fail " + name_ + " " + what);
      failed_ = true;
    }
    return ok;
  }
  bool fail(const std::string& what) { return expect(false, what); }
  void note(const std::string& what) const { say("KTEST note " + name_ + " " + what); }
  bool failed() const { return failed_; }

 private:
  std::string name_;
  bool failed_ = false;
};

// run() with the socket the init serves /dev/log on, so that what the
// program logs is in the run's log.
Run run_logged(const std::vector<std::string>& args);

// Loads the kernel module at path with params; false with why set
// ("loading PATH 'PARAMS': ERROR") when it cannot.
bool load_module(const char* path, const char* params, std::string& why);

struct CaseEntry {
  const char* name;
  void (*body)(Case&);
};

// Every case, in the order they run (kernel-cases.cpp).
extern const CaseEntry kCases[];
extern const std::size_t kCaseCount;

// Reads what the cases must find on this kernel from the init's arguments;
// says why and returns false on any it does not know or when one is
// missing.
bool read_kernel_facts(int argc, char** argv);

#endif
