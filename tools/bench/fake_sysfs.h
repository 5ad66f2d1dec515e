// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// A sensor and a status LED where the library looks for them, made of
// tmpfs files and seen by this process only: the benchmark runs the real
// library against real files, with the same system calls as on the device,
// and its floor against the very same files.
#ifndef LIGHTSENSOR_BENCH_FAKE_SYSFS_H
#define LIGHTSENSOR_BENCH_FAKE_SYSFS_H

#include <string>

namespace lightsensor_bench {

// Enters a private mount namespace (needs root) and mounts tmpfs over the
// sysfs directories the library reads, holding one bound sensor whose
// data_raw reads raw_text and an LED whose brightness reads led_text.
// Returns false with a reason in error when that is not possible.
bool enter_fake_sysfs(const char* raw_text, const char* led_text, std::string& error);

// Paths of the two files, for reading them without the library.
std::string fake_raw_attribute_path();
std::string fake_led_brightness_path();

}  // namespace lightsensor_bench

#endif  // LIGHTSENSOR_BENCH_FAKE_SYSFS_H
