/*
 * Stores routines by upper-cased name and bumps generation on every Register and Clear, so cached
 * routine pointers know to refresh; Call reports an unregistered name in upper case.
 */
#include "expr/registry.h"

#include "base/cp850.h"

namespace vendarim::expr {

const Value& Arg(Args args, size_t i) {
  static const Value kNil;
  // A static nil lets missing arguments be returned by reference.
  return i < args.size() ? args[i] : kNil;
}

void Registry::Register(std::string_view name, Routine routine) {
  routines_[base::Upper(name)] =
      std::make_unique<Routine>(std::move(routine));
  ++generation_;
}

const Routine* Registry::Find(std::string_view name) const {
  auto it = routines_.find(base::Upper(name));
  return it == routines_.end() ? nullptr : it->second.get();
}

Result<Value> Registry::Call(std::string_view name, Args args) const {
  const Routine* r = Find(name);
  if (r == nullptr) {
    return RuntimeError("undefined function " + base::Upper(name));
  }
  return (*r)(args);
}

void Registry::Clear() {
  routines_.clear();
  ++generation_;
}

}  // namespace vendarim::expr
