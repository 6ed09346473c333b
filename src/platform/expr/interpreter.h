#pragma once
// Interpreter: the one run-time state that evaluated text works against:
// the variables, the routine registry and the data context of the table
// engine.
//
// The program has one interpreter, used by the main thread alone and reached
// with Get(). The
// built-in functions (STRZERO, DTOS, IIF, EVAL ...) are registered when it
// is first used and again after Reset(). Other libraries register their own
// (the table engine its RECNO, EOF, DELETED ...; the application its
// routines) at start-up, and again after a Reset() in their tests.
//
// The data context is not owned; whoever sets it keeps it alive until it is
// replaced or cleared. Without one, every bare name is a variable and
// alias->field is a RuntimeError.

#include "expr/data_context.h"
#include "expr/names.h"
#include "expr/registry.h"

namespace vendarim::expr {

class Interpreter {
 public:
  static Interpreter& Get();

  Names& names() { return names_; }
  Registry& registry() { return registry_; }
  DataContext* data() const { return data_; }
  void set_data(DataContext* data) { data_ = data; }

  // Back to a fresh state: no variables, only the built-in routines, no
  // data context (tests).
  void Reset();

 private:
  Interpreter();

  Names names_;
  Registry registry_;
  DataContext* data_ = nullptr;
};

// Registers the built-in functions in `registry` (done by the interpreter).
void RegisterBuiltins(Registry& registry);

}  // namespace vendarim::expr
