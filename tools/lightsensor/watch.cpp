// SPDX-License-Identifier: MIT
#include "watch.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "device_facts.h"
#include "format.h"
#include "json.h"
#include "lightsensor.h"
#include "observe.h"
#include "output.h"
#include "status.h"
#include "text.h"

namespace tool {

namespace {

constexpr int kBarWidth = 30;
constexpr size_t kSparkLength = 24;
constexpr long kNanosPerMilli = 1000000;
constexpr long kMillisPerSecond = 1000;
const char* const kUtf8Levels[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                   "\u2585", "\u2586", "\u2587", "\u2588"};
constexpr char kAsciiLevels[] = "_.-:=+*#";
constexpr int kLevels = 8;
constexpr char kClearLine[] = "\r\033[K";

// The signals that end a watch with its summary. They stay blocked while
// the watch runs and are taken only where it waits for them, so a reading
// is never cut short and no signal slips in between a check and a sleep.
// One that was ignored when the tool started (a background job's SIGINT)
// stays ignored.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    for (const int signal : {SIGINT, SIGTERM}) {
      struct sigaction current = {};
      if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
        sigaddset(&set_, signal);
      }
    }
    sigprocmask(SIG_BLOCK, &set_, nullptr);
  }

  // Waits ms milliseconds or until one arrives; its number, or 0.
  int wait(long ms) const {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / kMillisPerSecond;
    deadline.tv_nsec += (ms % kMillisPerSecond) * kNanosPerMilli;
    if (deadline.tv_nsec >= kMillisPerSecond * kNanosPerMilli) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= kMillisPerSecond * kNanosPerMilli;
    }
    for (;;) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
      if (left.tv_nsec < 0) {
        left.tv_sec -= 1;
        left.tv_nsec += kMillisPerSecond * kNanosPerMilli;
      }
      if (left.tv_sec < 0) {
        return 0;
      }
      const int signal = sigtimedwait(&set_, nullptr, &left);
      if (signal > 0) {
        return signal;
      }
      if (errno != EINTR) {
        return 0;  // EAGAIN: the time is up
      }
    }
  }

  // One that has arrived already, or 0.
  int pending() const {
    const timespec none{};
    const int signal = sigtimedwait(&set_, nullptr, &none);
    return signal > 0 ? signal : 0;
  }

 private:
  sigset_t set_{};
};

// Local time with milliseconds and the UTC offset, ISO 8601.
std::string timestamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char date[32];
  char zone[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);
  return std::string(date) + formatted(".%03d", static_cast<int>(now.tv_nsec / kNanosPerMilli)) +
         zone;
}

// Light spans decades, so the bar is logarithmic over the sensor's range.
std::string bar(int raw) {
  const double scale = std::log10(1.0 + lightsensor::kFullScale);
  const int filled =
      raw < 0 ? 0 : static_cast<int>(std::lround(std::log10(1.0 + raw) / scale * kBarWidth));
  return "[" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]";
}

std::string sparkline(const std::vector<int>& recent, bool utf8) {
  int low = INT_MAX;
  int high = 0;
  for (const int raw : recent) {
    if (raw >= 0) {
      low = std::min(low, raw);
      high = std::max(high, raw);
    }
  }
  std::string line;
  for (const int raw : recent) {
    if (raw < 0) {
      line += "x";
      continue;
    }
    const int level = high == low ? kLevels / 2 : (raw - low) * (kLevels - 1) / (high - low);
    line += utf8 ? std::string(kUtf8Levels[level]) : std::string(1, kAsciiLevels[level]);
  }
  return line;
}

struct Summary {
  std::vector<int> settled;
  long failures = 0;

  // A statistic as text shows it; the median of two may fall between counts.
  static std::string value(double statistic, bool json) {
    const std::string number = formatted("%g", statistic);
    if (json || statistic != lightsensor::kFullScale) {
      return number;
    }
    return reading_text(lightsensor::kFullScale);
  }

  std::string text(bool json) const {
    std::string low = json ? "null" : "-";
    std::string mid = low;
    std::string high = low;
    if (!settled.empty()) {
      std::vector<int> sorted = settled;
      std::sort(sorted.begin(), sorted.end());
      const size_t middle = sorted.size() / 2;
      const double median =
          sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
      low = value(sorted.front(), json);
      mid = value(median, json);
      high = value(sorted.back(), json);
    }
    if (json) {
      // The numbers stay numbers; how many readings were at full scale says
      // which of them are.
      const long full_scale = std::count(settled.begin(), settled.end(), lightsensor::kFullScale);
      return formatted(
          "{\"summary\":{\"readings\":%zu,\"failures\":%ld,\"min\":%s,\"median\":%s,"
          "\"max\":%s,\"full_scale_readings\":%ld}}\n",
          settled.size(), failures, low.c_str(), mid.c_str(), high.c_str(), full_scale);
    }
    return formatted("readings %zu, failures %ld, min %s, median %s, max %s\n", settled.size(),
                     failures, low.c_str(), mid.c_str(), high.c_str());
  }
};

std::string json_line(const std::string& when, int raw) {
  JsonObject line;
  line.add("time", json_string(when));
  if (raw < 0) {
    line.add("raw", "null");
  } else {
    line.add("raw", std::to_string(raw))
        .add("full_scale", json_bool(raw == lightsensor::kFullScale));
  }
  return line.text() + "\n";
}

// One reading. On a terminal the live bar is cleared first, so that anything
// printed while the library reads (its log, shown on the terminal) starts a
// line of its own; `logged` tells whether the library logged meanwhile.
int take_reading(bool live, bool& logged) {
  if (!live) {
    return light_sensor_get_data_raw();
  }
  LogCapture capture;
  const int raw = light_sensor_get_data_raw();
  logged = !capture.finish().empty();
  return raw;
}

}  // namespace

int run_watch(const WatchOptions& options) {
  const StopSignals signals;
  std::setlocale(LC_CTYPE, "");
  const bool live = !options.json && isatty(STDOUT_FILENO) == 1;
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  Summary summary;
  std::vector<int> recent;
  bool bar_showing = false;
  int stopped_by = 0;
  bool written = true;
  for (long n = 0; written && (options.count == 0 || n < options.count); ++n) {
    if (n > 0 && (stopped_by = signals.wait(options.interval_ms)) != 0) {
      break;
    }
    if (bar_showing) {
      written = write_out(kClearLine);
      bar_showing = false;
    }
    bool logged = false;
    const int raw = take_reading(live, logged);
    const std::string when = timestamp();
    if (raw < 0) {
      ++summary.failures;
    } else {
      summary.settled.push_back(raw);
    }
    recent.push_back(raw);
    if (recent.size() > kSparkLength) {
      recent.erase(recent.begin());
    }
    if (options.json) {
      written = written && write_out(json_line(when, raw));
    } else if (live) {
      // A reading the library logged about stays on a line of its own, so
      // the log line shown for it never joins the bar that follows.
      written =
          written && write_out(formatted("%s  %-24s %s %s%s", when.substr(11, 12).c_str(),
                                         reading_text(raw).c_str(), bar(raw).c_str(),
                                         sparkline(recent, utf8).c_str(), logged ? "\n" : ""));
      bar_showing = !logged;
    } else {
      written = written && write_out(when + " " + reading_text(raw) + "\n");
    }
    if ((stopped_by = signals.pending()) != 0) {
      break;
    }
  }
  light_sensor_teardown();
  if (bar_showing) {
    written = written && write_out("\n");
  }
  if (!written || !write_out(summary.text(options.json))) {
    return kExitWriteError;
  }
  if (stopped_by == 0) {
    stopped_by = signals.pending();
  }
  if (stopped_by != 0) {
    return kExitSignalBase + stopped_by;
  }
  return summary.settled.empty() ? kExitNoReading : kExitOk;
}

}  // namespace tool
