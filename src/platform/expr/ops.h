#pragma once
// The xBase operators on values, shared by the evaluator and the built-in
// functions. Internal to the expr library.
//
// Every function returns false and sets *error (a message without the text,
// which the evaluator adds) when the operand types do not fit.

#include <cstddef>
#include <string>

#include "expr/value.h"

namespace vendarim::expr::internal {

// Texts the operators and built-ins make are bounded so that a wrong width
// or a runaway concatenation is an error instead of exhausting memory.
constexpr std::size_t kMaxText = 64u * 1024 * 1024;

enum class Op {
  kAdd, kSub, kMul, kDiv, kMod, kPow,
  kEq,       // =  (text: prefix of the right-hand length)
  kExactEq,  // ==
  kNe,       // != <> #
  kLt, kLe, kGt, kGe,
  kIn,       // $
};

const char* OpName(Op op);

// a op b into *out.
bool ApplyBinary(Op op, const Value& a, const Value& b, Value* out,
                 std::string* error);

// Unary minus.
bool Negate(const Value& a, Value* out, std::string* error);

// The exact equality used by == and by $ against an array.
bool ExactEqual(const Value& a, const Value& b);

// Truth of a value used as a condition (.AND., .OR., .NOT., IIF): only a
// logical is accepted.
bool Truth(const Value& v, const char* what, bool* out, std::string* error);

// Text - text: the trailing blanks of a move to the end of the result.
std::string SubtractText(const std::string& a, const std::string& b);

}  // namespace vendarim::expr::internal
