// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The kernel init's process runner (runner.h) where the system refuses it
// a pipe or a process, by the real limits of this machine: the run starts
// nothing, says which call failed and leaves no descriptor open. The
// limits are this process's own and are put back after each case.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
// spares the machine's root and the capable, so root first makes nobody its
// real and effective user, keeping root as the saved one to come back to.
// A user namespace may map no nobody (unshare -r maps root alone): root
// stays root there, and is held to the limit if it is another user of the
// machine (refused_a_process() tells).
bool no_new_process() {
  if (getuid() == 0 && setresuid(kNobody, kNobody, 0) != 0 && errno != EINVAL) {
    return false;
  }
  return lower_limit(RLIMIT_NPROC, 0);
}

// Whether this process is refused a new one; a child that does start
// exits at once.
bool refused_a_process() {
  const pid_t child = fork();
  if (child == 0) {
    _exit(0);
  }
  if (child < 0) {
    return true;
  }
  waitpid(child, nullptr, 0);
  return false;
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
  bool (*holds)();     // whether the machine does refuse (null: it always does)
  const char* unheld;  // why it does not, when it does not
  const char* call;    // the call the run must name
  int error;           // and the error it must give
};

void PrintTo(const Refusal& refusal, std::ostream* os) {
  *os << refusal.name;
}

const Refusal kRefusals[] = {
    {"second_pipe", room_for_one_pipe, nullptr, nullptr, "pipe", EMFILE},
    {"fork", no_new_process, refused_a_process,
     "RLIMIT_NPROC spares the machine's root, and no other user (nobody, 65534) is mapped "
     "in this user namespace to be refused as",
     "fork", EAGAIN},
};

class RunRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(RunRefused, StartsNothingNamesTheCallAndLeavesNoDescriptorOpen) {
  const Refusal& refusal = GetParam();
  const std::vector<int> before = open_descriptors();
  ::Run got;  // runner.h's, not the test's Run()
  {
    const Restored restored;
    ASSERT_TRUE(refusal.refuse()) << "cannot set up the refusal: " << std::strerror(errno);
    if (refusal.holds != nullptr && !refusal.holds()) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::strcmp(ci, "true") == 0) {
        FAIL() << "under CI this must run: " << refusal.unheld;
      }
      GTEST_SKIP() << refusal.unheld;
    }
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
