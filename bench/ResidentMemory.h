#pragma once
// The resident memory of this process, for benchmarks that report what a feature holds.

#include <fstream>
#include <string>

// In kilobytes, from /proc/self/status; 0 when it cannot be read.
inline long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
