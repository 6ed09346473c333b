#pragma once
// The program's one terminal: a backend with the Screen and Keyboard that
// stand on it, reachable from anywhere through TheScreen()/TheKeyboard().
//
// The application installs the curses backend at start (InstallCurses);
// tests install a headless one (InstallHeadless), which also happens on the
// first use of TheScreen()/TheKeyboard() when nothing was installed.
// Installing again replaces the previous terminal (and destroys it: its
// Screen and Keyboard references become invalid).
//
// Not thread-safe: the main thread alone calls it.

#include <memory>

#include "base/status.h"
#include "term/backend.h"
#include "term/keyboard.h"
#include "term/screen.h"

namespace vendarim::term {

class Terminal {
 public:
  explicit Terminal(std::unique_ptr<Backend> backend);
  ~Terminal();

  Backend& backend() { return *backend_; }
  Screen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }

 private:
  std::unique_ptr<Backend> backend_;
  Screen screen_;
  Keyboard keyboard_;
};

// Replaces the current terminal with a new headless one and returns its
// backend (owned by the terminal).
HeadlessBackend& InstallHeadless();
// Replaces the current terminal with the terminal the program runs in, and
// installs the signal handlers (signals.h).
Status InstallCurses();
// Destroys the current terminal (restoring a real terminal).
void UninstallTerminal();

// The terminal installed now, or null (unlike TheTerminal, installs none).
Terminal* InstalledTerminal();

Terminal& TheTerminal();
Screen& TheScreen();
Keyboard& TheKeyboard();

}  // namespace vendarim::term
