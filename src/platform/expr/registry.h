#pragma once
// Registry: the routines that evaluated text may call by name.
//
// C++ routines are registered under the upper-case names the system uses
// (STRZERO, ABREDBF, LIC, USER ...). Text calls them with positional
// arguments; omitted arguments (f(a,,b)) and missing trailing ones are nil,
// so a routine reads its arguments with Arg(args, i). A later registration
// of a name replaces the earlier one (the application may override a
// built-in).
//
// Calling a name nobody registered is a RuntimeError naming it; the
// evaluator reports it when the call is evaluated, not when the text is
// compiled (a text may be compiled before its routines are registered).
//
// Lookups are by upper-cased name; Find() gives a pointer that stays valid
// until the name is registered again or Reset() runs (the evaluator caches
// it against generation()).
//
// Not thread-safe; the main thread alone calls it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/status.h"
#include "expr/value.h"

namespace vendarim::expr {

using Routine = std::function<Result<Value>(Args args)>;

// The i-th argument, or nil when it was omitted or not given.
const Value& Arg(Args args, size_t i);

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  void Register(std::string_view name, Routine routine);
  // nullptr when no routine has that name.
  const Routine* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // RuntimeError "undefined function NAME" when missing.
  Result<Value> Call(std::string_view name, Args args) const;

  uint64_t generation() const { return generation_; }
  // Forgets every routine (tests; the interpreter re-registers built-ins).
  void Clear();

 private:
  std::unordered_map<std::string, std::unique_ptr<Routine>> routines_;
  uint64_t generation_ = 1;
};

}  // namespace vendarim::expr
