#pragma once
// The position counter of a scroll bar: where the current record stands
// among `count` keys, kept within 1..count whatever the estimate it starts
// from. Pure arithmetic; the work areas (dbf/work_area.h) and the browsers
// that keep a counter (ui/navegar, ui/dbchoice) share it.
//
// PinnedPosition(estimate, count, first, last):
//   count 0            -> 0
//   first              -> 1          (the first record of the order)
//   last               -> count      (the last record; first wins on a
//                                     single record)
//   otherwise          -> estimate kept within 2..count-1, so a record in
//                         between never shows as an end; with fewer than
//                         three keys (a count that fell behind the table)
//                         within 1..count.

namespace vendarim::dbf {

inline long PinnedPosition(long estimate, long count, bool first, bool last) {
  if (count <= 0) return 0;
  if (first) return 1;
  if (last) return count;
  const long low = count >= 3 ? 2 : 1;
  const long high = count >= 3 ? count - 1 : count;
  return estimate < low ? low : estimate > high ? high : estimate;
}

}  // namespace vendarim::dbf
