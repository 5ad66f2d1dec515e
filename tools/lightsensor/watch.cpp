#include "watch.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "device_facts.h"
#include "json.h"
#include "lightsensor.h"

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

volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) {
  interrupted = 1;
}

void catch_interrupt() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;  // no SA_RESTART: the sleep must end
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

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
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(now.tv_nsec / kNanosPerMilli));
  return std::string(date) + millis + zone;
}

std::string value_text(int raw) {
  if (raw < 0) {
    return "-1 (no settled reading)";
  }
  return std::to_string(raw) + (raw == lightsensor::kFullScale ? " (full scale)" : "");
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
  int low = INT32_MAX;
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

  std::string median() const {
    std::vector<int> sorted = settled;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1) {
      return std::to_string(sorted[middle]);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", (sorted[middle - 1] + sorted[middle]) / 2.0);
    return text;
  }

  void print(bool json) const {
    const bool any = !settled.empty();
    const std::string none = json ? "null" : "-";
    const std::string low =
        any ? std::to_string(*std::min_element(settled.begin(), settled.end())) : none;
    const std::string high =
        any ? std::to_string(*std::max_element(settled.begin(), settled.end())) : none;
    const std::string mid = any ? median() : none;
    if (json) {
      std::printf(
          "{\"summary\":{\"readings\":%zu,\"failures\":%ld,\"min\":%s,\"median\":%s,\"max\":%s}}\n",
          settled.size(), failures, low.c_str(), mid.c_str(), high.c_str());
    } else {
      std::printf("readings %zu, failures %ld, min %s, median %s, max %s\n", settled.size(),
                  failures, low.c_str(), mid.c_str(), high.c_str());
    }
  }
};

void sleep_ms(long ms) {
  timespec pause{ms / kMillisPerSecond, (ms % kMillisPerSecond) * kNanosPerMilli};
  while (!interrupted && nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace

int run_watch(const WatchOptions& options) {
  catch_interrupt();
  std::setlocale(LC_CTYPE, "");
  const bool live = !options.json && isatty(STDOUT_FILENO) == 1;
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  Summary summary;
  std::vector<int> recent;
  for (long n = 0; !interrupted && (options.count == 0 || n < options.count); ++n) {
    if (n > 0) {
      sleep_ms(options.interval_ms);
      if (interrupted) {
        break;
      }
    }
    const int raw = light_sensor_get_data_raw();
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
      std::printf("{\"time\":%s,\"raw\":%s}\n", json_string(when).c_str(),
                  raw < 0 ? "null" : std::to_string(raw).c_str());
    } else if (live) {
      std::printf("\r\033[K%s  %-24s %s %s", when.substr(11, 12).c_str(), value_text(raw).c_str(),
                  bar(raw).c_str(), sparkline(recent, utf8).c_str());
    } else {
      std::printf("%s %s\n", when.c_str(), value_text(raw).c_str());
    }
    std::fflush(stdout);
  }
  light_sensor_teardown();
  if (live) {
    std::printf("\n");
  }
  summary.print(options.json);
  return summary.settled.empty() ? 1 : 0;
}

}  // namespace tool
