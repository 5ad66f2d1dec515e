/* SPDX-License-Identifier: MIT */
/* kernel-probe: a host of liblightsensor driven step by step from the command
 * line, for the cases run on the real ARM kernel. Built twice: kernel-probe
 * opens the log the way a service on the device does
 * (openlog("probe", LOG_PID, LOG_LOCAL0)), kernel-probe-plain never calls
 * openlog, so the library's messages carry glibc's defaults.
 *
 *   read             light_sensor_get_data_raw()   prints "read <result>"
 *   init             light_sensor_init()           prints "init"
 *   teardown         light_sensor_teardown()       prints "teardown <result>"
 *   show=PATH        the first line of PATH        prints "show <line>" or "show error <reason>"
 *   write=PATH=TEXT  writes TEXT to PATH           prints "write ok" or "write error <reason>"
 *   fds              the descriptors held          prints "fds" and " <fd>:<target>" for each
 *                                                  beyond stdin, stdout, stderr and the log socket
 */
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include "lightsensor.h"

static void show(const char* path) {
  char line[256];
  FILE* file = fopen(path, "r");
  if (file == NULL) {
    printf("show error %s\n", strerror(errno));
    return;
  }
  if (fgets(line, sizeof line, file) == NULL) {
    line[0] = '\0';
  }
  fclose(file);
  line[strcspn(line, "\n")] = '\0';
  printf("show %s\n", line);
}

/* As `echo -n TEXT > PATH`: sysfs reports a refused write at the flush. */
static void write_text(const char* path, const char* text) {
  FILE* file = fopen(path, "w");
  if (file == NULL) {
    printf("write error %s\n", strerror(errno));
    return;
  }
  const int written = fputs(text, file) >= 0;
  const int closed = fclose(file) == 0;
  if (written && closed) {
    printf("write ok\n");
  } else {
    printf("write error %s\n", strerror(errno));
  }
}

static void fds(void) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == NULL) {
    printf("fds error %s\n", strerror(errno));
    return;
  }
  printf("fds");
  for (const struct dirent* entry = readdir(dir); entry != NULL; entry = readdir(dir)) {
    const int fd = atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd <= STDERR_FILENO || fd == dirfd(dir)) {
      continue;
    }
    char link[64];
    char target[256] = "?";
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    target[length < 0 ? 1 : length] = '\0';
    if (strncmp(target, "socket:", strlen("socket:")) == 0) {
      continue; /* glibc's syslog keeps its connection to /dev/log */
    }
    printf(" %d:%s", fd, target);
  }
  printf("\n");
  closedir(dir);
}

static int run_step(char* step) {
  char* value = strchr(step, '=');
  if (value != NULL) {
    *value++ = '\0';
  }
  if (strcmp(step, "read") == 0 && value == NULL) {
    printf("read %d\n", (int)light_sensor_get_data_raw());
  } else if (strcmp(step, "init") == 0 && value == NULL) {
    light_sensor_init();
    printf("init\n");
  } else if (strcmp(step, "teardown") == 0 && value == NULL) {
    printf("teardown %d\n", (int)light_sensor_teardown());
  } else if (strcmp(step, "show") == 0 && value != NULL) {
    show(value);
  } else if (strcmp(step, "write") == 0 && value != NULL && strchr(value, '=') != NULL) {
    char* text = strchr(value, '=');
    *text++ = '\0';
    write_text(value, text);
  } else if (strcmp(step, "fds") == 0 && value == NULL) {
    fds();
  } else {
    fprintf(stderr, "kernel-probe: unknown step '%s'\n", step);
    return 0;
  }
  fflush(stdout);
  return 1;
}

int main(int argc, char** argv) {
#ifdef PROBE_OPENLOG
  openlog("probe", LOG_PID, LOG_LOCAL0);
#endif
  for (int i = 1; i < argc; ++i) {
    if (!run_step(argv[i])) {
      return 2;
    }
  }
  return 0;
}
