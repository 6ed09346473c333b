#pragma once
// The resident memory of the benchmark's own process, from /proc:
//
//   StatusKb("VmRSS:")   resident now, in kB (-1 when unreadable)
//   StatusKb("VmHWM:")   the peak since the start or the last ResetPeak
//   ResetPeak()          starts the peak afresh (clear_refs "5")

#include <cstdlib>
#include <fstream>
#include <string>

namespace vendarim::bench {

inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace vendarim::bench
