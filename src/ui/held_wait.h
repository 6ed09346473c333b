#pragma once
// Waiting for what another station holds: a table it opened exclusively
// (its index rebuild, its maintenance), the data folder's maintenance hold
// (runtime/data_folder_hold.h). Nothing here waits in the kernel: the
// caller's try is repeated.
//
// Contract:
//  1. WaitWhileHeld calls `try_once` at once; Ok returns at once and shows
//     nothing. Busy or Locked means "still held": the try is repeated in
//     rounds of kHeldRoundSeconds for at most HeldWaitSeconds() in all (120
//     s, docs/locking.md invariant 15). Any other failure is returned as it
//     is. The result is Ok once the holder let go.
//  2. While it waits the clerk reads the caller's lines `what` (each in
//     rows of the screen's width) and "Aguardando há N s (até 120 s).
//     <Esc> sai do sistema." (or the caller's words for Esc, WaitShown), N
//     the whole seconds waited. On the start-up
//     log (a screen of 43 rows) they are log lines at the cursor that stay
//     when the wait is over, the count then reading "Liberado após N s.";
//     on any other screen they are in a box that goes when the wait is
//     over, the screen under it as it was.
//  3. Esc ends the wait (Cancelled), and so does the bound (Timeout). Every
//     other key stays in the type-ahead buffer, in order, for the screen
//     that follows; keys bound to a routine fire.
//  4. EndAfterWait says why the station stops (Esc or the bound) and that
//     the program ends, in the same place, holds it until a key or 5 s, and
//     ends the program through the exit procedure.
//  5. On the tests' fixed clock a round moves the clock by 0.1 s and lasts
//     5 ms.
// Not thread-safe; the main thread alone calls it.

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"

namespace vendarim::ui {

inline constexpr double kHeldRoundSeconds = 0.1;
inline constexpr double kHeldWaitSeconds = 120;

// The bound in force (kHeldWaitSeconds; tests may set another).
double HeldWaitSeconds();
void SetHeldWaitSeconds(double seconds);

// How a wait shows itself. `in_box`: in a box whatever the screen's size
// (a screen's form of 43 rows is no start-up log); `esc`: what the count
// line says Esc does (a screen that gives the write up and goes on says so).
struct WaitShown {
  bool in_box = false;
  std::string esc = "<Esc> sai do sistema.";
};

Status WaitWhileHeld(const std::vector<std::string>& what,
                     const std::function<Status()>& try_once,
                     const WaitShown& shown = {});

[[noreturn]] void EndAfterWait(const Status& why);

// Looks through the keys typed so far without waiting: keys bound to a
// routine fire, an Esc is taken (true), every other key stays in the
// type-ahead buffer, in order.
bool EscTyped();

}  // namespace vendarim::ui
