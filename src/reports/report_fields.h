#pragma once
// Reading fields of open work areas for printed lines. A missing area or
// field reads as empty (blank text, 0, empty date): a report prints what is
// there and never stops on a field.

#include <string>
#include <string_view>

#include "base/text.h"
#include "base/date.h"
#include "dbf/work_area.h"

namespace vendarim::reports {

// Field text at its full width (blank when missing).
std::string FieldText(dbf::WorkArea* area, std::string_view field);
double FieldNumber(dbf::WorkArea* area, std::string_view field);
base::Date FieldDate(dbf::WorkArea* area, std::string_view field);
// The work area open under `alias`, or nullptr.
dbf::WorkArea* Area(std::string_view alias);

// "dd/mm/yy"; 8 blanks for an empty date.
std::string Day(base::Date d);
// A whole number as `width` digits with leading zeros (STRZERO).
std::string Zeros(double n, int width);
// A whole number without blanks.
std::string Whole(double n);
// TRANSFORM of a text or a number with a picture.
std::string PictureText(std::string_view text, std::string_view picture);
std::string PictureNumber(double n, std::string_view picture);
// A money total with its picture ("@E 9,999,999.99" and the like). A total
// the picture cannot hold is shown in full, never as asterisks: the
// template grows by digits (and thousands separators) at its left until the
// total fits; a total that fits comes out exactly as PictureNumber gives it.
std::string MoneyInFull(double n, std::string_view picture);
// Days from `from` to `to` as 3 digits; blanks when either date is empty.
std::string DaysBetween(base::Date from, base::Date to);

}  // namespace vendarim::reports
