// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The kernel init's process runner (runner.h) where the system refuses it
// a pipe or a process, by the real limits of this machine: the run starts
// nothing, says which call failed and leaves no descriptor open. The
// limits are this process's own and are put back after each case.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner.h"

namespace {

constexpr int kDescriptorsLooked = 1024;  // far above any the runner takes
constexpr uid_t kNobody = 65534;

std::vector<int> open_descriptors() {
  std::vector<int> open;
  for (int fd = 0; fd < kDescriptorsLooked; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) {
      open.push_back(fd);
    }
  }
  return open;
}

// Lowers the soft limit of a resource, keeping the hard one so that it
// can be raised again.
bool lower_limit(int resource, rlim_t to) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0) {
    return false;
  }
  limit.rlim_cur = to;
  return setrlimit(resource, &limit) == 0;
}

// Room for one pipe and no more: a pipe takes the two lowest free
// descriptors, and RLIMIT_NOFILE bounds the number of a new one.
bool room_for_one_pipe() {
  int ends[2];
  if (pipe(ends) != 0) {
    return false;
  }
  close(ends[0]);
  close(ends[1]);
  return lower_limit(RLIMIT_NOFILE, static_cast<rlim_t>(ends[1]) + 1);
}

// No new process. RLIMIT_NPROC counts the processes of the real user and
// spares root and the capable, so root first makes nobody its real and
// effective user, keeping root as the saved one to come back to.
bool no_new_process() {
  if (getuid() == 0 && setresuid(kNobody, kNobody, 0) != 0) {
    return false;
  }
  return lower_limit(RLIMIT_NPROC, 0);
}

// The user and the limits of this process when a case starts, put back
// when it ends.
class Restored {
 public:
  Restored() {
    getresuid(&real_, &effective_, &saved_);
    getrlimit(RLIMIT_NOFILE, &descriptors_);
    getrlimit(RLIMIT_NPROC, &processes_);
  }
  ~Restored() {
    // Root again first: the limits are raised back as before.
    (void)!setresuid(real_, effective_, saved_);
    setrlimit(RLIMIT_NOFILE, &descriptors_);
    setrlimit(RLIMIT_NPROC, &processes_);
  }
  Restored(const Restored&) = delete;
  Restored& operator=(const Restored&) = delete;

 private:
  uid_t real_ = 0;
  uid_t effective_ = 0;
  uid_t saved_ = 0;
  rlimit descriptors_{};
  rlimit processes_{};
};

struct Refusal {
  const char* name;
  bool (*refuse)();
  const char* call;  // the call the run must name
  int error;         // and the error it must give
};

void PrintTo(const Refusal& refusal, std::ostream* os) {
  *os << refusal.name;
}

const Refusal kRefusals[] = {
    {"second_pipe", room_for_one_pipe, "pipe", EMFILE},
    {"fork", no_new_process, "fork", EAGAIN},
};

class RunRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(RunRefused, StartsNothingNamesTheCallAndLeavesNoDescriptorOpen) {
  const Refusal& refusal = GetParam();
  const std::vector<int> before = open_descriptors();
  ::Run got;  // runner.h's, not the test's Run()
  {
    const Restored restored;
    ASSERT_TRUE(refusal.refuse()) << "cannot set up the refusal: " << std::strerror(errno);
    got = run({"/bin/true"}, -1);
  }
  EXPECT_EQ(got.status, -1);
  EXPECT_EQ(got.pid, -1);
  EXPECT_EQ(got.err, std::string(refusal.call) + ": " + std::strerror(refusal.error));
  EXPECT_EQ(open_descriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RunRefused, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
