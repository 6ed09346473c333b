#pragma once
// RESPONSA: the heads of the procurement sector (table RESPONSA, alias
// RSP) with their terms of office, kept by the supervisor group only.
//
// The browse has no action list: Ins, Enter and Del are the browser's
// default insert, edit and delete. A CPF cell accepts only a number whose
// check digits pass CGC (the value being typed, not the stored one).
// Writes go through the browser's editing actions (record locks, commit).
// Not thread-safe (one thread).

#include "expr/registry.h"

namespace vendarim::processes {

void Responsa();

// RESPONSA.
void RegisterResponsa(expr::Registry &registry);

}  // namespace vendarim::processes
