#pragma once
// Fixture of the screen tests: the run-time names as the program's own frame
// leaves them, so a screen under test reads and assigns the same variables
// as in the running program.
//
//  - StartupNames(): the start-up's names (every public at its start value,
//    the entry procedure's privates CPROGRAMA, PATUAL and NTIME declared in a
//    private frame this object owns). As the schema check meets them.
//  - LogIn: what the rest of the start-up, the login and the main menu's
//    pass set before a screen runs: the colours and vocabulary lists,
//    PATUAL "MAIN", the user (XOPERADOR, XNUSERCODE, XNOME), the working
//    year XANO and CPROGRAMA the main menu's name.
//
// The frame must nest like any private frame: create the object in SetUp
// after any reset of the interpreter, destroy it in TearDown before the next
// (a std::optional member). Not thread-safe.

#include <string>

#include "expr/names.h"

namespace vendarim::runtime::testing {

class StartupNames {
 public:
  StartupNames();
  StartupNames(const StartupNames&) = delete;
  StartupNames& operator=(const StartupNames&) = delete;

  // `first_name` as the login keeps it: up to and including its first blank.
  void LogIn(const std::string& user, const std::string& year,
             const std::string& first_name = "");

 private:
  expr::Names::PrivateFrame frame_;
};

}  // namespace vendarim::runtime::testing
