// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// What a reading costs, next to the least any code could spend on the same
// files: the settled reading of a steady sensor against two bare
// read/lseek/strtol rounds on its data_raw, and the full-scale check against
// a bare fopen/fscanf/fclose of the LED's brightness. Both sides run in the
// same process on the same tmpfs files; the ratios printed at the end come
// from this one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "device_facts.h"
#include "fake_sysfs.h"
#include "lightsensor.h"

namespace {

using lightsensor_bench::fake_led_brightness_path;
using lightsensor_bench::fake_raw_attribute_path;

constexpr char kSteadyRaw[] = "1234\n";  // settles after two samples
constexpr char kLedOff[] = "0\n";        // full scale accepted
constexpr int kRepetitions = 9;

// One sample the minimum way, the library's own: read, rewind, parse.
int bare_sample(int fd) {
  int value = 0;
  lightsensor::read_sample(fd, value);
  return value;
}

void floor_settled_reading(benchmark::State& state) {
  const int fd = open(fake_raw_attribute_path().c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open the fake data_raw");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(bare_sample(fd));
    benchmark::DoNotOptimize(bare_sample(fd));
  }
  close(fd);
}

void library_settled_reading(benchmark::State& state) {
  light_sensor_init();  // discovery and open happen once, outside the loop
  for ([[maybe_unused]] auto _ : state) {
    if (light_sensor_get_data_raw() < 0) {
      state.SkipWithError("the library did not settle on the fake sensor");
      break;
    }
  }
  light_sensor_teardown();
}

void floor_led_check(benchmark::State& state) {
  const std::string path = fake_led_brightness_path();
  for ([[maybe_unused]] auto _ : state) {
    std::FILE* led = std::fopen(path.c_str(), "r");
    if (led == nullptr) {
      state.SkipWithError("cannot open the fake LED brightness");
      break;
    }
    int brightness = 0;
    benchmark::DoNotOptimize(std::fscanf(led, "%d", &brightness));
    std::fclose(led);
  }
}

// cppcheck-suppress constParameterCallback ; a benchmark takes a benchmark::State&
void library_led_check(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(validate_light_measure(lightsensor::kFullScale));
  }
}

BENCHMARK(floor_settled_reading)->Repetitions(kRepetitions);
BENCHMARK(library_settled_reading)->Repetitions(kRepetitions);
BENCHMARK(floor_led_check)->Repetitions(kRepetitions);
BENCHMARK(library_led_check)->Repetitions(kRepetitions);

// The console output as usual, plus the median time of each benchmark kept
// for the ratios.
class MedianKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratio(const char* what, const char* library, const char* floor) const {
    const auto lib = medians_.find(library);
    const auto low = medians_.find(floor);
    if (lib == medians_.end() || low == medians_.end() || low->second <= 0) {
      std::printf("%-32s not measured\n", what);
      return;
    }
    std::printf("%-32s %.3fx  (%.0f ns vs %.0f ns, medians of %d)\n", what,
                lib->second / low->second, lib->second, low->second, kRepetitions);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (!lightsensor_bench::enter_fake_sysfs(kSteadyRaw, kLedOff, error)) {
    std::fprintf(stderr, "lightsensor-bench: %s\n", error.c_str());
    return 1;
  }
  // Repetitions of the four benchmarks run interleaved in random order, so
  // that drift of the machine during the run does not favour one side.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) {
    return 2;
  }
  MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nratio to the floor (library / bare system calls):\n");
  reporter.print_ratio("settled reading", "library_settled_reading", "floor_settled_reading");
  reporter.print_ratio("validate_light_measure(65535)", "library_led_check", "floor_led_check");
  return 0;
}
