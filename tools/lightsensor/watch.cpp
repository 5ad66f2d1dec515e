// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "watch.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/message.h"
#include "common/units.h"
#include "device_facts.h"
#include "hangup_wait.h"
#include "json.h"
#include "lightsensor.h"
#include "observe.h"
#include "output.h"
#include "report.h"
#include "status.h"
#include "text.h"

namespace tool {

using common::formatted;
using common::kNanosPerMilli;

namespace {

constexpr size_t kBarWidth = 30;
constexpr size_t kShortestBar = 8;     // narrower than this, the bar is left out
constexpr size_t kReadingColumn = 24;  // the reading's text is padded to this
constexpr size_t kSparkLength = 24;
constexpr unsigned short kAssumedColumns = 80;  // a terminal that does not say
const char* const kUtf8Levels[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                   "\u2585", "\u2586", "\u2587", "\u2588"};
constexpr char kAsciiLevels[] = "_.-:=+*#";
constexpr int kLevels = 8;
constexpr char kClearLine[] = "\r\033[K";

// The signals that end a watch with its summary: the one that came, for
// the handler to record.
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t resize_seen = 0;  // SIGWINCH came: the terminal's width changed

extern "C" void note_signal(int signal) {
  if (signal == SIGWINCH) {
    resize_seen = 1;
  } else if (stop_signal == 0) {
    stop_signal = signal;
  }
}

// What ended a wait between readings.
enum class Woken {
  time_up,
  stopped,      // by SIGINT or SIGTERM
  resized,      // the terminal changed its size (SIGWINCH)
  reader_gone,  // nobody reads standard output any more: a closed pipe, a hung-up terminal
};

// The stop signals stay blocked while the watch runs and are let in only
// where it waits between readings, so a reading is never cut short and no
// signal slips in between a check and a sleep. One that was ignored when the
// tool started (a background job's SIGINT) stays ignored. The wait also
// watches standard output: a pipe whose reader has gone reports an error
// there at once, so `watch | head -n 3` ends when head does rather than at
// the next reading, up to an interval later. With a live bar, SIGWINCH is
// let in the same way, so that the bar is drawn again at a new width.
class Waiting {
 public:
  explicit Waiting(bool follow_resize) {
    sigemptyset(&stop_set_);
    sigset_t taken;
    sigemptyset(&taken);
    struct sigaction handler = {};
    handler.sa_handler = note_signal;
    sigemptyset(&handler.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) {
      struct sigaction current = {};
      if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
        sigaddset(&stop_set_, signal);
        sigaddset(&taken, signal);
        sigaction(signal, &handler, nullptr);
      }
    }
    if (follow_resize) {
      sigaddset(&taken, SIGWINCH);
      sigaction(SIGWINCH, &handler, nullptr);
    }
    sigprocmask(SIG_BLOCK, &taken, &waiting_mask_);
    for (const int signal : {SIGINT, SIGTERM, SIGWINCH}) {
      if (sigismember(&taken, signal) == 1) {
        sigdelset(&waiting_mask_, signal);
      }
    }
  }

  // Waits until the deadline (CLOCK_MONOTONIC), a stop signal, a resize or
  // the reader leaving, whichever comes first.
  Woken wait(const timespec& deadline) const {
    for (;;) {
      if (stop_signal != 0) {
        return Woken::stopped;
      }
      if (resize_seen != 0) {
        resize_seen = 0;
        return Woken::resized;
      }
      timespec left{};
      if (!time_left(deadline, left)) {
        return Woken::time_up;
      }
      const int ready = wait_for_hangup(STDOUT_FILENO, left, waiting_mask_);
      if (ready > 0) {
        return Woken::reader_gone;
      }
      if (ready == 0) {
        return Woken::time_up;
      }
      if (errno != EINTR) {
        // Cannot watch the output: wait out the time alone.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        return Woken::time_up;
      }
    }
  }

  // A stop signal that has come, taken now if it is still pending; or 0.
  int stopped_by() const {
    const timespec none{};
    const int pending = sigtimedwait(&stop_set_, nullptr, &none);
    if (stop_signal == 0 && pending > 0) {
      stop_signal = pending;
    }
    return stop_signal;
  }

 private:
  static bool time_left(const timespec& deadline, timespec& left) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    left = common::difference(deadline, now);
    return left.tv_sec >= 0;
  }

  sigset_t stop_set_{};
  sigset_t waiting_mask_{};  // the mask while waiting: the stop signals let in
};

// The time ms milliseconds from now, on CLOCK_MONOTONIC.
timespec deadline_in(long ms) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return common::after_ms(now, ms);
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
  return std::string(date) + formatted(".%03d", static_cast<int>(now.tv_nsec / kNanosPerMilli)) +
         zone;
}

// Light spans decades, so the bar is logarithmic over the sensor's range;
// width counts the columns between the brackets. The library returns
// whatever count data_raw shows, up to 99999 (a library of the same ABI
// may return any int), so a count beyond full scale fills the bar and no
// more.
std::string bar(int raw, size_t width) {
  const double scale = std::log10(1.0 + lightsensor::kFullScale);
  const size_t filled =
      raw < 0 ? 0
              : std::min(width, static_cast<size_t>(std::lround(std::log10(1.0 + raw) / scale *
                                                                static_cast<double>(width))));
  return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
}

// One column per reading, oldest first.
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
    // In 64 bits: a library may return any int, and (raw - low) * 7 of two
    // counts far apart does not fit in one.
    const long long span = static_cast<long long>(high) - low;
    const int level =
        span == 0 ? kLevels / 2
                  : static_cast<int>((static_cast<long long>(raw) - low) * (kLevels - 1) / span);
    line += utf8 ? std::string(kUtf8Levels[level]) : std::string(1, kAsciiLevels[level]);
  }
  return line;
}

// A statistic of counts, held as twice its value, so that it is exact for
// any counts a 32-bit return can carry: the median of an even number of
// readings lies halfway between two of them.
using Doubled = long long;

// A doubled statistic as a decimal number, exactly: a whole count, or one
// with ".5" (2147483646.5), never rounded or in exponent form.
std::string exact_text(Doubled twice) {
  const Doubled magnitude = twice < 0 ? -twice : twice;  // twice two ints: no overflow
  return (twice < 0 ? "-" : "") + std::to_string(magnitude / 2) + (magnitude % 2 != 0 ? ".5" : "");
}

struct Summary {
  std::vector<int> settled;
  long failures = 0;

  // A statistic: a number in JSON and null without readings; in text with
  // full scale named, as for a reading, and "-" without readings.
  static Value statistic(const char* name, std::optional<Doubled> twice) {
    if (!twice) {
      return {name, "null", std::string(name) + " -"};
    }
    constexpr Doubled kFullScale = Doubled{2} * lightsensor::kFullScale;
    const std::string exact = exact_text(*twice);
    const bool full_scale = *twice == kFullScale;
    return {name, exact,
            std::string(name) + " " + (full_scale ? reading_text(lightsensor::kFullScale) : exact)};
  }

  Report report() const {
    std::optional<Doubled> low;
    std::optional<Doubled> mid;
    std::optional<Doubled> high;
    if (!settled.empty()) {
      std::vector<int> sorted = settled;
      std::sort(sorted.begin(), sorted.end());
      low = Doubled{2} * sorted.front();
      // The middle two, or the middle one twice.
      mid = Doubled{sorted[(sorted.size() - 1) / 2]} + sorted[sorted.size() / 2];
      high = Doubled{2} * sorted.back();
    }
    // The text names full scale in the statistics; JSON keeps the numbers
    // numbers, and how many readings were at full scale says which are.
    const long full_scale = std::count(settled.begin(), settled.end(), lightsensor::kFullScale);
    return {
        {"summary",
         "",
         {{"readings", std::to_string(settled.size()), formatted("readings %zu", settled.size())},
          {"failures", std::to_string(failures), formatted("failures %ld", failures)},
          statistic("min", low),
          statistic("median", mid),
          statistic("max", high),
          {"full_scale_readings", std::to_string(full_scale), ""}}}};
  }

  std::string text(bool json) const {
    const Report summary = report();
    return (json ? json_of(summary) : text_of(summary, ", ")) + "\n";
  }
};

// A reading as watch shows it, with the time it was taken.
Report reading_line(const std::string& when, int raw) {
  Report line = {{"time", json_string(when), when}};
  const Report reading = reading_fields(raw);
  line.insert(line.end(), reading.begin(), reading.end());
  return line;
}

// The terminal's width in columns, asked afresh for every line drawn, so
// that a resized terminal gets lines of its new width.
size_t terminal_columns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return kAssumedColumns;
  }
  return size.ws_col;
}

// The live line, and whether it fits the terminal and so can be redrawn in
// place.
struct LiveLine {
  std::string text;
  bool in_place = true;
};

// The live line, fitted to a terminal of this many columns. The last column
// stays empty, as a line that fills it makes some terminals wrap at once,
// and a wrapped line is not redrawn in place. Where the line does not fit,
// the sparkline gives way first (its oldest readings), then the padding
// after the reading, then the bar, then the reading's note ("full scale"),
// then the time. The count itself is never cut, as a cut count reads as
// another: on a terminal too narrow even for it, it is shown whole on a
// line of its own, which may wrap.
LiveLine live_line(const std::string& clock, int raw, const std::vector<int>& recent, bool utf8,
                   size_t columns) {
  const size_t room = columns > 1 ? columns - 1 : 0;
  const std::string count = std::to_string(raw);
  const std::string reading = reading_text(raw);
  const std::string head = clock + "  " + reading;
  if (head.size() > room) {
    const std::string timed_count = clock + "  " + count;
    for (const std::string& shorter : {timed_count, reading, count}) {
      if (shorter.size() <= room) {  // ASCII: a byte is a column
        return {shorter};
      }
    }
    return {count, /*in_place=*/false};
  }
  const size_t left = room - head.size();
  size_t padding = kReadingColumn > reading.size() ? kReadingColumn - reading.size() : 0;
  size_t bar_width = kBarWidth;
  size_t spark = recent.size();
  const auto bar_columns = [&bar_width] { return bar_width == 0 ? 0 : 1 + bar_width + 2; };
  const auto needed = [&] { return padding + bar_columns() + (spark == 0 ? 0 : 1 + spark); };
  if (needed() > left) {
    const size_t before = padding + bar_columns() + 1;
    spark = left > before ? left - before : 0;
  }
  if (needed() > left) {
    padding = left > bar_columns() ? left - bar_columns() : 0;
  }
  if (needed() > left) {
    bar_width = left >= 1 + kShortestBar + 2 ? left - 3 : 0;
  }
  std::string line = head + std::string(padding, ' ');
  if (bar_width != 0) {
    line += " " + bar(raw, bar_width);
  }
  if (spark != 0) {
    const std::vector<int> shown(recent.end() - static_cast<long>(spark), recent.end());
    line += " " + sparkline(shown, utf8);
  }
  return {line};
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

// One watch: the readings so far, and what the terminal shows of them.
class Watch {
 public:
  explicit Watch(const WatchOptions& options)
      : options_(options),
        live_(!options.json && isatty(STDOUT_FILENO) == 1),
        waiting_(live_),
        utf8_(utf8_locale()) {}

  int run() {
    for (long n = 0; written_ && (options_.count == 0 || n < options_.count); ++n) {
      if (n > 0 && !wait_for_next()) {
        // A stop signal, or the reader has gone: the summary's write tells
        // which way the watch ends.
        break;
      }
      clear_bar();
      bool logged = false;
      const int raw = take_reading(live_, logged);
      if (raw < 0) {
        forget_sensor();
      }
      const std::string when = timestamp();
      record(raw);
      show(when, raw, logged);
      if (waiting_.stopped_by() != 0) {
        break;
      }
    }
    light_sensor_teardown();
    return finish();
  }

 private:
  // Until the next reading is due, drawing the bar again at the terminal's
  // new width on each resize; false when the watch ends first.
  bool wait_for_next() {
    const timespec deadline = deadline_in(options_.interval_ms);
    Woken woken = Woken::time_up;
    while (written_ && (woken = waiting_.wait(deadline)) == Woken::resized) {
      if (bar_showing_) {
        written_ = write_out(kClearLine);
        draw(recent_.back(), /*logged=*/false);
      }
    }
    return written_ && woken == Woken::time_up;
  }

  // After a failed reading the library keeps what it opened (the driver
  // directory when no device was bound, or a data_raw whose device has
  // gone) and so fails every reading after it; closed, the next reading
  // finds the sensor anew, bound since or bound again. Its result is not
  // the watch's: -1 with nothing open (the open itself failed) is as
  // closed as a 0, and a failed close() leaves the sensor closed too.
  static void forget_sensor() { static_cast<void>(light_sensor_teardown()); }

  void clear_bar() {
    if (bar_showing_) {
      written_ = write_out(kClearLine);
      bar_showing_ = false;
    }
  }

  void record(int raw) {
    if (raw < 0) {
      ++summary_.failures;
    } else {
      summary_.settled.push_back(raw);
    }
    recent_.push_back(raw);
    if (recent_.size() > kSparkLength) {
      recent_.erase(recent_.begin());
    }
  }

  void show(const std::string& when, int raw, bool logged) {
    if (live_) {
      clock_ = when.substr(11, 12);
      draw(raw, logged);
      return;
    }
    const Report line = reading_line(when, raw);
    written_ = written_ && write_out((options_.json ? json_of(line) : text_of(line, " ")) + "\n");
  }

  // The live line of this reading. A reading the library logged about
  // stays on a line of its own, so the log line shown for it never joins
  // the bar that follows, as does one too wide to be redrawn in place.
  void draw(int raw, bool logged) {
    const LiveLine line = live_line(clock_, raw, recent_, utf8_, terminal_columns());
    const bool own_line = logged || !line.in_place;
    written_ = written_ && write_out(line.text + (own_line ? "\n" : ""));
    bar_showing_ = !own_line;
  }

  int finish() {
    if (bar_showing_) {
      written_ = written_ && write_out("\n");
    }
    if (!written_ || !write_out(summary_.text(options_.json))) {
      return kExitWriteError;
    }
    const int stopped_by = waiting_.stopped_by();
    if (stopped_by != 0) {
      return kExitSignalBase + stopped_by;
    }
    return summary_.settled.empty() ? kExitNoReading : kExitOk;
  }

  const WatchOptions& options_;
  const bool live_;
  const Waiting waiting_;
  const bool utf8_;
  Summary summary_;
  std::vector<int> recent_;
  bool bar_showing_ = false;
  std::string clock_;  // of the reading the bar shows
  bool written_ = true;
};

}  // namespace

int run_watch(const WatchOptions& options) {
  Watch watch(options);
  return watch.run();
}

}  // namespace tool
