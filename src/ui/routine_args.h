#pragma once
// Reading the arguments of a routine called from evaluated text: an omitted
// argument, or one of another type, gives the stated default, as the
// system's routines treat "not given".

#include <string>

#include "expr/registry.h"

namespace vendarim::ui {

inline bool Given(expr::Args args, size_t i) { return !expr::Arg(args, i).is_nil(); }

inline double ArgNumber(expr::Args args, size_t i, double fallback = 0) {
  const expr::Value& v = expr::Arg(args, i);
  return v.is_number() ? v.number() : fallback;
}

inline int ArgInt(expr::Args args, size_t i, int fallback = 0) {
  return static_cast<int>(ArgNumber(args, i, fallback));
}

inline std::string ArgText(expr::Args args, size_t i, std::string fallback = "") {
  const expr::Value& v = expr::Arg(args, i);
  return v.is_text() ? v.text() : fallback;
}

inline bool ArgLogical(expr::Args args, size_t i, bool fallback = false) {
  const expr::Value& v = expr::Arg(args, i);
  return v.is_logical() ? v.logical() : fallback;
}

// A routine that runs `fn` and returns nil: a screen or a report the system
// reaches by name, whatever the arguments.
inline expr::Routine ScreenRoutine(void (*fn)()) {
  return [fn](expr::Args) -> Result<expr::Value> {
    fn();
    return expr::Value();
  };
}

}  // namespace vendarim::ui
