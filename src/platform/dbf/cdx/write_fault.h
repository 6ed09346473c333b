#pragma once
// Fault injection for the crash tests of the table engine: every write the
// engine makes to a table, memo or index file, and every rename that
// replaces one, first calls BeforeWrite(). A test process that called
// KillAtWrite(k) is killed (SIGKILL, as by a power cut of the program) just
// before its k-th such write from then on, so a test can place a kill at
// every write step of an operation. WritesSeen() counts the writes, which
// tells a test how many steps an operation has.
//
// Off unless a test turns it on: one counter increment and one test per
// write. One process-wide counter (inline functions hold the only copy).

#include <signal.h>

namespace vendarim::dbf {

inline long& KillCountdown() {
  static long countdown = 0;  // 0 = off
  return countdown;
}

inline long& WritesSeen() {
  static long writes = 0;
  return writes;
}

inline void KillAtWrite(long k) { KillCountdown() = k; }

inline void BeforeWrite() {
  ++WritesSeen();
  long& c = KillCountdown();
  if (c > 0 && --c == 0) raise(SIGKILL);
}

}  // namespace vendarim::dbf
