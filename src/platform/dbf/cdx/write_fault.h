#pragma once
// Fault injection for the crash tests of the table engine: every write the
// engine makes to a table, memo or index file, and every rename that
// replaces one, first calls BeforeWrite(). A test process that called
// KillAtWrite(k) is killed (SIGKILL, as by a power cut of the program) just
// before its k-th such write from then on, so a test can place a kill at
// every write step of an operation. WritesSeen() counts the writes, which
// tells a test how many steps an operation has; WriteHook() runs a test's
// check before each write.
//
// Off unless a test turns it on: one counter increment and one test per
// write. One process-wide counter (inline functions hold the only copy).

#include <signal.h>

namespace vendarim::dbf {

inline long &KillCountdown() {
  static long countdown = 0;  // 0 = off
  return countdown;
}

inline long &WritesSeen() {
  static long writes = 0;
  return writes;
}

inline void KillAtWrite(long k) { KillCountdown() = k; }

// A function a test runs before every write (nullptr = none), to look at
// the state of locks and files at that instant.
using WriteHookFn = void (*)();
inline WriteHookFn &WriteHook() {
  static WriteHookFn hook = nullptr;
  return hook;
}

inline void BeforeWrite() {
  ++WritesSeen();
  if (WriteHook() != nullptr) WriteHook()();
  long &c = KillCountdown();
  if (c > 0 && --c == 0) raise(SIGKILL);
}

}  // namespace vendarim::dbf
