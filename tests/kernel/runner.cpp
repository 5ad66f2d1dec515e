// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The kernel init's process runner (runner.h).
#include "runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kChildTimeoutMs = 60000;

std::string error_text() {
  return std::strerror(errno);
}

// In long long: time_t is 64 bits wide where the C library defaults to it.
long long now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void close_pipe(const int ends[2]) {
  close(ends[0]);
  close(ends[1]);
}

// In the child: the pipes' write ends as stdout and stderr, then the
// program; 127 if it cannot be run.
[[noreturn]] void exec_child(const std::vector<std::string>& args, int out, int err) {
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  char path[] = "PATH=/bin";
  char* env[] = {path, nullptr};
  execve(argv[0], argv.data(), env);
  _exit(127);
}

}  // namespace

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The output is collected and the log read as they come, so a logging
// child never blocks on a full socket queue.
Run run(const std::vector<std::string>& args, int log_socket) {
  Run result;
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.err = "pipe: " + error_text();
    return result;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    result.err = "pipe: " + error_text();
    close_pipe(out);
    return result;
  }
  // A failed fork must not go on as the parent: with pid -1, kill() would
  // signal every process and waitpid() take any child's status.
  const pid_t pid = fork();
  if (pid < 0) {
    result.err = "fork: " + error_text();
    close_pipe(out);
    close_pipe(err);
    return result;
  }
  if (pid == 0) {
    exec_child(args, out[1], err[1]);
  }
  close(out[1]);
  close(err[1]);
  result.pid = pid;
  std::string stdout_text;
  const long long deadline = now_ms() + kChildTimeoutMs;
  pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {log_socket, POLLIN, 0}};
  std::string* texts[] = {&stdout_text, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const long long left = deadline - now_ms();
    if (left <= 0) {
      kill(pid, SIGKILL);
      result.err += "[killed after " + std::to_string(kChildTimeoutMs) + " ms]";
      break;
    }
    if (poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR) {
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;  // poll skips it from now on
        --open_pipes;
      }
    }
    if (fds[2].revents != 0) {
      drain_log(log_socket, result.log);
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd >= 0) {
      close(fds[i].fd);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  drain_log(log_socket, result.log);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = split_lines(stdout_text);
  return result;
}
