#pragma once
// DataContext: how evaluated text reaches the work areas.
//
// The table engine implements it; the evaluator knows no tables. It is the
// hot path of index maintenance (every key and FOR text is evaluated for
// every record written), so the evaluator binds names once and re-checks the
// binding cheaply:
//  - A compiled name caches (area, field index) together with the
//    generation() it saw. While generation() is unchanged, the binding holds
//    and the evaluator calls only CurrentArea() and ReadField().
//  - generation() must change whenever a binding could change: a table is
//    opened or closed in any area, an alias changes, or a structure changes.
//    Moving the record pointer, selecting another area or writing data do
//    not change it.
//
// Areas are small positive numbers chosen by the engine; 0 means "none".
// Field indexes are 0-based positions in the area's structure.
//
// Aliases and field names arrive in upper case. The aliases "M" and
// "MEMVAR" (variables) and "FIELD" (the current area) are handled by the
// evaluator and never reach FindAlias().
//
// Errors: ReadField/WriteField return a Status (an area closed under the
// evaluator, a locked record ...); the evaluator passes it on with the text
// it was evaluating.
//
// Not thread-safe; one context per program run.

#include <cstdint>
#include <string_view>

#include "base/status.h"
#include "expr/value.h"

namespace vendarim::expr {

class DataContext {
 public:
  using Area = int;
  static constexpr Area kNoArea = 0;

  virtual ~DataContext() = default;

  // The currently selected work area, kNoArea when none is open there.
  virtual Area CurrentArea() = 0;
  // The area open under `alias`, kNoArea when none.
  virtual Area FindAlias(std::string_view alias) = 0;
  // Makes `area` the current one; returns the previous current area. Used
  // around alias->(expr) and restored right after.
  virtual Area Select(Area area) = 0;

  // Changes whenever any (area, name) -> field binding could change.
  virtual uint64_t generation() = 0;
  // Position of the field `name` in `area`, -1 when the table has none.
  virtual int FindField(Area area, std::string_view name) = 0;

  // The field's value in the area's current record into *out (reusing its
  // storage): C -> text, M -> memo, N -> number with the field's width and
  // decimals, D -> date, L -> logical. At end of file: the blank value of
  // the field.
  virtual Status ReadField(Area area, int field, Value* out) = 0;
  // Assignment from text (FIELD->X := v, or a name that is a field). The
  // engine checks the type and that the record is locked.
  virtual Status WriteField(Area area, int field, const Value& value) = 0;
};

}  // namespace vendarim::expr
