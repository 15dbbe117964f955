/*
 * Flushes by hand, as _exit leaves the stdio buffers unwritten.
 */
#include "shell/process/process_end.h"

#include <unistd.h>

#include <cstdio>

void EndTheProcessNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}
