#include "expr/interpreter.h"

namespace vendarim::expr {

void RegisterBuiltins(Registry&) {}

}  // namespace vendarim::expr
