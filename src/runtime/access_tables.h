#pragma once
// The four access tables every screen's rights and the shared state read.
// Not thread-safe; the main thread alone calls it.

namespace vendarim::runtime {

// Opens the settings, groups, access and users tables (ABREDBF: UG, GU,
// AC, US; an open one only gets its first order back), relates each user to
// the group again and puts US on the logged-in user (tag CODIGO, seek of
// XOPERADOR). Undoes whatever a screen did to these work areas. A table
// another station holds exclusively is waited for, bounded, and the program
// ends cleanly when the wait runs out or Esc ends it
// (schema::OpenAccessTables); it never goes on with one of them closed.
void ReopenAccessTables();

}  // namespace vendarim::runtime
