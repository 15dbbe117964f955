// The resident memory of this process, for the soaks and the benchmarks that
// watch it grow.
#pragma once

#include <fstream>
#include <string>

// VmRSS of /proc/self/status in kB; -1 where there is none.
inline long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
