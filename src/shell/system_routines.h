// Every routine the system calls by name, in one place: the program
// registers them at start, and the tests check that every menu item finds
// its routine among them.

#pragma once

#include "expr/registry.h"

namespace vendarim::shell {

// Registers the routines of every module of the system. Call once, before
// anything is evaluated; a second call replaces the same names.
void RegisterSystemRoutines(expr::Registry &registry);

} // namespace vendarim::shell
