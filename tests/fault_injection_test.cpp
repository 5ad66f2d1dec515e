// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Every platform call the library makes, failed in turn.
//
// One fixed host session (init, readings among them a full-scale one and one
// that never settles, teardown, a reading that discovers the sensor anew,
// teardown) is run once per (call kind, k): the k-th call of that kind fails.
// A small model of the device and of the library's contract, below, computes
// what that run must yield; the test compares results, log messages, the
// number of calls of every kind and what is left open after every step.
#include <dirent.h>
#include <syslog.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "contract_model.h"
#include "sensor_fixture.h"

namespace sensor_test {
namespace {

using fake::Call;

// A driver built as a module, listed in the 32-bit kernel's order for this
// device: the module link comes first.
const std::string kSessionDevice = "2-0044";
const std::vector<fake::Entry> kListing = {
    {".", DT_DIR},      {"..", DT_DIR},     {"bind", DT_REG},        {"unbind", DT_REG},
    {"module", DT_LNK}, {"uevent", DT_REG}, {kSessionDevice, DT_LNK}};
const char kLedText[] = "0\n";  // full scale accepted

std::vector<std::string> session_samples() {
  // 98 then 100: the previous sample on the lower bound of the window.
  std::vector<std::string> texts = {"98\n", "100\n", "65535", "65535"};
  for (int i = 0; i < model::kSampleLimit; ++i) {
    texts.emplace_back(i % 2 == 0 ? "100\n" : "200\n");  // never settles
  }
  texts.insert(texts.end(), {"300\n", "300\n"});
  return texts;
}

enum class Step { kInit, kReading, kTeardown };
constexpr Step kSession[] = {Step::kInit,     Step::kReading, Step::kReading, Step::kReading,
                             Step::kTeardown, Step::kReading, Step::kTeardown};

// The device and the library as the contract describes them. Every platform
// call goes through fails(), which counts it and answers whether it is the
// planned fault.
class Model {
 public:
  Model(Call faulty, int nth) : faulty_(faulty), nth_(nth) {
    const std::vector<std::string> texts = session_samples();
    script_.assign(texts.begin(), texts.end());
  }

  int run(Step step) {
    switch (step) {
      case Step::kInit: init(); return 0;
      case Step::kReading: return reading();
      case Step::kTeardown: return teardown();
    }
    return 0;
  }

  bool sensor_open() const { return open_ != Open::kNothing; }
  int calls(Call call) const {
    const auto it = calls_.find(call);
    return it == calls_.end() ? 0 : it->second;
  }
  const std::vector<fake::LogRecord>& logs() const { return logs_; }

 private:
  enum class Open { kNothing, kAttribute, kDirectory };

  bool fails(Call call) { return ++calls_[call] == nth_ && call == faulty_; }

  void log(int priority, std::string text) {
    fails(Call::kSyslog);  // syslog reports nothing back: the message counts
    logs_.push_back({priority, std::move(text)});
  }

  // The first entry listed as a device link names the device; none, or no
  // listing, leaves the driver directory itself to be opened.
  void init() {
    if (sensor_open()) {
      return;
    }
    std::string path = kDriverDir;
    if (!fails(Call::kOpendir)) {
      for (size_t next = 0; !fails(Call::kReaddir) && next < kListing.size(); ++next) {
        if (model::names_device(kListing[next].type, kListing[next].name)) {
          path = data_raw(kListing[next].name);
          break;
        }
      }
      fails(Call::kClosedir);
    }
    if (fails(Call::kOpen)) {
      log(kLogErr, open_failed(path));
      return;
    }
    open_ = path == kDriverDir ? Open::kDirectory : Open::kAttribute;
    position_ = 0;
  }

  int teardown() {
    if (!sensor_open()) {
      return -1;
    }
    open_ = Open::kNothing;  // released even when close reports failure
    return fails(Call::kClose) ? -1 : 0;
  }

  int reading() {
    init();
    if (!sensor_open()) {
      return model::kNoSample;
    }
    const model::Reading reading = model::take_reading([this] { return sample(); });
    if (reading.warned) {
      log(kLogWarning, kUnstableMessage);
    }
    return reading.result;
  }

  // Like sysfs: a read at offset 0 produces the next text of the script, a
  // read elsewhere the rest of the last one; a directory cannot be read.
  int sample() {
    if (fails(Call::kRead) || open_ == Open::kDirectory) {
      return model::kNoSample;
    }
    if (position_ == 0) {
      if (script_.empty()) {
        return model::kNoSample;
      }
      produced_ = script_.front();
      script_.pop_front();
    }
    const std::string delivered =
        position_ < produced_.size() ? produced_.substr(position_, model::kBytesPerRead) : "";
    position_ += delivered.size();
    if (!fails(Call::kLseek)) {
      position_ = 0;
    }
    return full_scale_check(model::parse_sample(delivered));
  }

  int full_scale_check(int sample) {
    if (sample != model::kFullScale) {
      return sample;
    }
    if (fails(Call::kFopen)) {
      return model::kNoSample;
    }
    const bool led_read = !fails(Call::kFscanf);
    fails(Call::kFclose);
    return led_read ? sample : model::kNoSample;  // the LED reads 0
  }

  Call faulty_;
  int nth_;
  std::map<Call, int> calls_;
  std::vector<fake::LogRecord> logs_;
  std::deque<std::string> script_;
  std::string produced_;
  size_t position_ = 0;
  Open open_ = Open::kNothing;
};

int library_run(Step step) {
  switch (step) {
    case Step::kInit: light_sensor_init(); return 0;
    case Step::kReading: return light_sensor_get_data_raw();
    case Step::kTeardown: return light_sensor_teardown();
  }
  return 0;
}

const char* step_name(Step step) {
  switch (step) {
    case Step::kInit: return "init";
    case Step::kReading: return "reading";
    case Step::kTeardown: return "teardown";
  }
  return "?";
}

class FaultInjection : public SensorTest, public ::testing::WithParamInterface<Call> {
 protected:
  void prepare_device() {
    fake.reset();
    fake.directory(kDriverDir, kListing);
    std::vector<fake::Sample> script;
    for (const std::string& text : session_samples()) {
      script.push_back(fake::text(text));
    }
    fake.attribute(data_raw(kSessionDevice), std::move(script));
    led(kLedText);
  }

  // Runs the session with the nth call of `faulty` failing (nth 0: none) and
  // compares every step with the model.
  void run_session(Call faulty, int nth) {
    prepare_device();
    if (nth > 0) {
      fake.fail(faulty, nth);
    }
    Model expected(faulty, nth);
    for (const Step step : kSession) {
      SCOPED_TRACE(step_name(step));
      const int want = expected.run(step);
      EXPECT_EQ(library_run(step), want);
      EXPECT_EQ(fake.open_descriptors(), expected.sensor_open() ? 1u : 0u);
      EXPECT_EQ(fake.open_listings(), 0u);
      EXPECT_EQ(fake.open_streams(), 0u);
    }
    for (const Call call : fake::library_calls()) {
      EXPECT_EQ(fake.count(call), expected.calls(call)) << "calls of " << fake::call_name(call);
    }
    ASSERT_EQ(fake.logs().size(), expected.logs().size());
    for (size_t i = 0; i < fake.logs().size(); ++i) {
      EXPECT_EQ(fake.logs()[i].priority, expected.logs()[i].priority) << "log " << i;
      EXPECT_EQ(fake.logs()[i].text, expected.logs()[i].text) << "log " << i;
    }
    expect_reads_through_the_sensor_descriptor();
    EXPECT_EQ(light_sensor_teardown(), -1) << "the session ends with the sensor closed";
  }

  // Reads, seeks and the close all use the descriptor of the latest
  // successful open, and nothing else.
  void expect_reads_through_the_sensor_descriptor() {
    int sensor = -1;
    for (const fake::Event& event : fake.events()) {
      if (event.call == Call::kOpen && event.result >= 0) {
        sensor = event.fd;
      } else if (event.call == Call::kRead || event.call == Call::kLseek ||
                 event.call == Call::kClose) {
        EXPECT_EQ(event.fd, sensor) << fake::call_name(event.call);
        EXPECT_GE(event.fd, 0) << fake::call_name(event.call) << " without an open sensor";
      }
    }
  }
};

TEST_P(FaultInjection, EveryCallOfThisKindFailedInTurnGivesTheContractOutcome) {
  const Call call = GetParam();
  Model unfaulted(call, 0);
  for (const Step step : kSession) {
    unfaulted.run(step);
  }
  const int calls = unfaulted.calls(call);
  ASSERT_GT(calls, 0) << "the session never makes this call";
  // k = calls + 1 is never reached: the run must match the unfaulted one.
  for (int nth = 0; nth <= calls + 1; ++nth) {
    SCOPED_TRACE(std::string(fake::call_name(call)) + " #" + std::to_string(nth) + " fails");
    run_session(call, nth);
  }
}

// Every call the library makes (fake::library_calls()).
INSTANTIATE_TEST_SUITE_P(AllCalls, FaultInjection, ::testing::ValuesIn(fake::library_calls()),
                         [](const ::testing::TestParamInfo<Call>& case_info) {
                           return fake::call_name(case_info.param);
                         });

}  // namespace
}  // namespace sensor_test
