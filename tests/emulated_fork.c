// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// The emulator the ARM tests run under gives programs one glibc: a child of
// fork() runs and exits with its own status. A loader of one glibc build
// paired with another build's libc.so.6 crashes the child.
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

enum { kChildStatus = 7 };

int main(void) {
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return 1;
  }
  if (child == 0) {
    _exit(kChildStatus);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    perror("waitpid");
    return 1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != kChildStatus) {
    fprintf(stderr, "the child did not exit with %d: wait status %#x\n", kChildStatus, status);
    return 1;
  }
  return 0;
}
