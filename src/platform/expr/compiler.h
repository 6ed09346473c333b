#pragma once
// Expression: text compiled once into a tree and evaluated many times
// (index keys and FOR conditions, browse columns, validation and entry
// conditions, filters, relation keys, scope values).
//
// Grammar (case-insensitive names; text in code page 850):
//   literals     123  1.50  'text'  "text"  .T. .F. .Y. .N.  NIL
//   arrays       {a, b, ...}          blocks  {|x, y| expr, expr ...}
//   operators    lowest first:
//                :=  (right-assoc; the target is a name, alias->field,
//                     obj:prop or a[i])
//                .OR.   .AND.   .NOT. / !
//                = == != <> # < <= > >= $   (left to right)
//                + -    * / %    ** ^ (right-assoc)    unary + -
//   postfix      name(args)  (always a call; omitted args are nil)
//                obj:name(args)  obj:name  a[i]  alias->name
//                alias->(expr)
// A bare name is a field of the current work area first, then a variable;
// M->name / MEMVAR->name is a variable only, FIELD->name a field only.
// Block parameters hide both inside their block. Assigning a bare name
// writes the field when the current area has one (the table engine checks
// type and lock), else the visible variable, else it creates a private of
// the innermost frame (a public when none is open).
// Nesting deeper than 200 levels is a syntax error (each postfix operator
// of a run counts as a level); a run of binary operators of one level is
// one chain node, evaluated in a loop.
//
// Semantics of the operators (xBase):
//  - text = compares only as many characters as the right-hand text has
//    (every text equals the empty text), == is exact; < <= > >= compare
//    under the foundation's collation, the left text cut to the length of
//    the right one as = does; != <> # are the negation of =.
//  - text + text concatenates; text - text moves the trailing blanks of
//    the left text to the end of the result.
//  - $ is substring (an empty left text is never contained) and, with an
//    array on the right, membership (== on each element).
//  - date + n, n + date, date - n give a date (an error outside years 1
//    to 9999); date - date the days.
//  - Texts that + and - make are bounded (64 MB), as the built-ins' are.
//  - Division and % by zero give 0: evaluated text divides only to compute
//    shares and percentages (a contract's executed share with a zero
//    contracted value shows 0, not an error).
//  - .AND. and .OR. stop as soon as the result is known.
//  - NIL compares equal only to NIL (= == != with NIL never fail).
//  - Everything else on wrong types is a RuntimeError naming the operator
//    and the types, with the text.
//
// Errors:
//  - Compile(): InvalidArgument "syntax error in <text> at column N: ...",
//    columns counted from 1.
//  - Evaluate(): RuntimeError "<message> in <text>" for type errors,
//    unknown functions ("undefined function NAME"), unknown variables
//    ("undefined variable NAME") and errors from routines and the data
//    context (their message, then the text).
//
// An Expression is cheap to copy (the tree is shared). Evaluation caches
// name bindings inside the tree; like the rest of the interpreter it is
// single-threaded.

#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "expr/value.h"

namespace vendarim::expr {

namespace internal {
struct Node;
}  // namespace internal

class Expression {
 public:
  Expression() = default;  // empty: evaluates to nil

  static Result<Expression> Compile(std::string_view text);

  Result<Value> Evaluate() const;

  const std::string& text() const;
  bool empty() const { return root_ == nullptr; }

 private:
  std::shared_ptr<internal::Node> root_;
  std::shared_ptr<const std::string> text_;
};

// Compiles and evaluates once (the macro operator of the system).
Result<Value> Evaluate(std::string_view text);

// A block that evaluates `text` each time it is called, as "{|| text}";
// how a browse turns a column's text into its value routine.
Result<Value> CompileBlock(std::string_view text);

}  // namespace vendarim::expr
