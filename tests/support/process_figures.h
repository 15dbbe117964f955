// The resident memory and the threads of this process, for the soaks, the
// device tests and the benchmarks that watch them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// VmRSS of /proc/self/status in kB; -1 where there is none.
inline long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The threads of this process, as /proc/self/task lists them.
inline int ThreadCount() {
  int count = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
    ++count;
  return count;
}
