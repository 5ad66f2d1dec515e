// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The glibc definitions behind the ones the test executable makes, for the
// fake platform's own use of the real files, descriptors and streams.
#ifndef LIGHTSENSOR_TESTS_REAL_GLIBC_H
#define LIGHTSENSOR_TESTS_REAL_GLIBC_H

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace fake {

// The next definition of `name` after the executable's own: glibc's.
template <typename Fn>
Fn* next_definition(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    fprintf(stderr, "fake platform: no definition of %s behind the fake\n", name);
    abort();
  }
  return reinterpret_cast<Fn*>(symbol);
}

}  // namespace fake

// Declares real_<name>, glibc's definition of the function <name>.
#define REAL(name) static auto* const real_##name = ::fake::next_definition<decltype(name)>(#name)

#endif  // LIGHTSENSOR_TESTS_REAL_GLIBC_H
