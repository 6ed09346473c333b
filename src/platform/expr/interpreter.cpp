/*
 * Creates the single interpreter on first use with the built-ins registered, and Reset rebuilds
 * that fresh state.
 */
#include "expr/interpreter.h"

namespace vendarim::expr {

Interpreter& Interpreter::Get() {
  static Interpreter* interpreter = new Interpreter();
  return *interpreter;
}

Interpreter::Interpreter() { RegisterBuiltins(registry_); }

void Interpreter::Reset() {
  names_.Reset();
  registry_.Clear();
  RegisterBuiltins(registry_);
  data_ = nullptr;
}

}  // namespace vendarim::expr
