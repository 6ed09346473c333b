#pragma once
// Field reads of a work area's current record for screens that show or
// compare them: a missing field, a value of another type, or the phantom
// record past the end reads 0 or the empty date. They never fail and move
// nothing. Not thread-safe (the main thread alone calls it).

#include "base/date.h"
#include "dbf/work_area.h"

namespace vendarim::ui {

inline double NumberOf(dbf::WorkArea& area, const char* field) {
  auto v = area.GetField(field);
  return v.ok() && v->is_number() ? v->number() : 0;
}

inline base::Date DateOf(dbf::WorkArea& area, const char* field) {
  auto v = area.GetField(field);
  return v.ok() && v->is_date() ? v->date() : base::Date();
}

}  // namespace vendarim::ui
