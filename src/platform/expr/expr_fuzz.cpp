// libFuzzer target: any text must compile to a tree or to a syntax error,
// and any tree must evaluate to a value or to a run-time error, never crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expr/compiler.h"
#include "expr/interpreter.h"

using vendarim::expr::Expression;
using vendarim::expr::Interpreter;
using vendarim::expr::Value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    Interpreter::Get().names().SetPublic("X", Value::Number(1));
    Interpreter::Get().names().SetPublic(
        "A", Value::ArrayOf({Value::Number(1), Value::Text("a")}));
    return true;
  }();
  (void)ready;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto compiled = Expression::Compile(text);
  if (compiled.ok()) (void)compiled->Evaluate();
  return 0;
}
