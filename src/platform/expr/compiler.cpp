#include "expr/compiler.h"

namespace vendarim::expr {

namespace internal {
struct Node {};
}  // namespace internal

Result<Expression> Expression::Compile(std::string_view text) {
  return Internal("expression compiler not built yet: " + std::string(text));
}

Result<Value> Expression::Evaluate() const { return Value(); }

const std::string& Expression::text() const {
  static const std::string kEmpty;
  return text_ ? *text_ : kEmpty;
}

Result<Value> Evaluate(std::string_view text) {
  VND_ASSIGN_OR_RETURN(Expression e, Expression::Compile(text));
  return e.Evaluate();
}

Result<Value> CompileBlock(std::string_view text) {
  VND_ASSIGN_OR_RETURN(Expression e, Expression::Compile(text));
  return Value::FromFunction([e](Args) { return e.Evaluate(); });
}

}  // namespace vendarim::expr
