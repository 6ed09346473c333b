/*
 * Keeps the single installed terminal in one process-wide holder, through which installing,
 * uninstalling and lookups all go; TheTerminal installs a headless terminal on first use when none
 * exists.
 */
#include "term/terminal.h"

#include "term/signals.h"

namespace vendarim::term {
namespace {

std::unique_ptr<Terminal>& Current() {
  // The holder is allocated once and never freed, so it is never destroyed at exit; only reset
  // destroys the terminal.
  static auto* current = new std::unique_ptr<Terminal>();
  return *current;
}

}  // namespace

Terminal::Terminal(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), screen_(*backend_), keyboard_(*backend_) {}

Terminal::~Terminal() = default;

HeadlessBackend& InstallHeadless() {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend& ref = *backend;
  Current().reset();
  Current() = std::make_unique<Terminal>(std::move(backend));
  return ref;
}

Status InstallCurses() {
  Current().reset();
  InstallSignalHandlers();
  VND_ASSIGN_OR_RETURN(std::unique_ptr<CursesBackend> backend,
                       CursesBackend::Create());
  Current() = std::make_unique<Terminal>(std::move(backend));
  return Status::Ok();
}

void UninstallTerminal() { Current().reset(); }

Terminal* InstalledTerminal() { return Current().get(); }

Terminal& TheTerminal() {
  if (!Current()) InstallHeadless();
  return *Current();
}

Screen& TheScreen() { return TheTerminal().screen(); }
Keyboard& TheKeyboard() { return TheTerminal().keyboard(); }

}  // namespace vendarim::term
