/* SPDX-FileCopyrightText: 2026 The liblightsensor developers */
/* SPDX-License-Identifier: MIT */
/* dir-listing: a directory as readdir returns it, one entry a line in the
 * order readdir gives, "." and ".." included:
 *
 *   <name> <type> <offset>
 *
 * type is d_type as "dir", "reg", "lnk" or "type-N" for any other; offset
 * is d_off. The same ARM build lists the driver directory on the real
 * kernel (kernel-init) and in the simulator under the emulator on the
 * build machine, so the two listings can be compared as text.
 *
 * Exit status 0, or 1 with the reason on stderr when the directory cannot
 * be listed.
 */
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

static const char* type_name(unsigned char type, char* other, size_t size) {
  if (type == DT_DIR) {
    return "dir";
  }
  if (type == DT_REG) {
    return "reg";
  }
  if (type == DT_LNK) {
    return "lnk";
  }
  snprintf(other, size, "type-%u", (unsigned)type);
  return other;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: dir-listing DIRECTORY\n");
    return 1;
  }
  DIR* dir = opendir(argv[1]);
  if (dir == NULL) {
    fprintf(stderr, "dir-listing: opendir %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  int failed = 0;
  for (;;) {
    errno = 0; /* readdir sets it only on an error */
    const struct dirent* entry = readdir(dir);
    if (entry == NULL) {
      failed = errno;
      break;
    }
    char other[16];
    printf("%s %s %lld\n", entry->d_name, type_name(entry->d_type, other, sizeof other),
           (long long)entry->d_off);
  }
  closedir(dir);
  if (failed != 0) {
    fprintf(stderr, "dir-listing: readdir %s: %s\n", argv[1], strerror(failed));
    return 1;
  }
  return 0;
}
