/*
 * Reads fields of dbf work areas as typed values and formats numbers and dates for report lines.
 * Each reader falls back to an empty text, zero or an empty date when the area or field is
 * missing, the read fails or the value has another type, so report code never checks for errors.
 * The number formatters go through the picture engine in base, and MoneyInFull widens a picture
 * whose result overflows into asterisks.
 */
#include "reports/report_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/text.h"
#include "base/picture.h"
#include "dbf/work_areas.h"
#include "ui/tables.h"

namespace vendarim::reports {

dbf::WorkArea* Area(std::string_view alias) {
  return ui::TheWorkAreas().Find(std::string(alias));
}

namespace {

// The field's value, or nothing when the area or the field is missing or
// the field cannot be read.
std::optional<expr::Value> FieldValue(dbf::WorkArea* area,
                                      std::string_view field) {
  // A null area gives -1 here and takes the same path as a missing field.
  int i = area == nullptr ? -1 : area->FieldPos(field);
  if (i < 0) return std::nullopt;
  auto v = area->GetField(i);
  if (!v.ok()) return std::nullopt;
  return std::move(*v);
}

}  // namespace

std::string FieldText(dbf::WorkArea* area, std::string_view field) {
  std::optional<expr::Value> v = FieldValue(area, field);
  if (!v || !v->is_text()) return "";
  return std::move(v->mutable_text());
}

double FieldNumber(dbf::WorkArea* area, std::string_view field) {
  std::optional<expr::Value> v = FieldValue(area, field);
  return v && v->is_number() ? v->number() : 0;
}

base::Date FieldDate(dbf::WorkArea* area, std::string_view field) {
  std::optional<expr::Value> v = FieldValue(area, field);
  return v && v->is_date() ? v->date() : base::Date();
}

std::string Day(base::Date d) { return base::Dtoc(d); }

std::string Zeros(double n, int width) {
  char buf[32];
  // The value is rounded and zero-padded, so Zeros(7.6, 3) gives 008. A negative value keeps its
  // sign inside the width, and a wider number is not cut.
  std::snprintf(buf, sizeof buf, "%0*lld", width, std::llround(n));
  return buf;
}

std::string Whole(double n) { return std::to_string(std::llround(n)); }

std::string PictureText(std::string_view text, std::string_view picture) {
  return base::TransformText(text, base::ParsePicture(picture));
}

std::string PictureNumber(double n, std::string_view picture) {
  return base::TransformNumber(n, base::ParsePicture(picture));
}

namespace {

// An integer template of `digits` digit places with a thousands separator
// before every group of three ("9,999,999" for 7).
std::string IntegerTemplate(int digits) {
  std::string t;
  for (int i = 0; i < digits; ++i) {
    // A comma goes before each position where the count of remaining digits is a multiple of
    // three; for 7 digits that is before positions 1 and 4, giving 9,999,999.
    if (i > 0 && (digits - i) % 3 == 0) t += ',';
    t += '9';
  }
  return t;
}

}  // namespace

std::string MoneyInFull(double n, std::string_view picture) {
  std::string shown = PictureNumber(n, picture);
  // A result without '*' did not overflow and is returned as it is.
  if (shown.find('*') == std::string::npos) return shown;
  base::Picture pic = base::ParsePicture(picture);
  const std::string& mask = pic.mask;
  size_t point = mask.find('.');
  std::string decimals = point == std::string::npos ? "" : mask.substr(point);
  std::string integer = mask.substr(0, point);
  int digits = static_cast<int>(std::count(integer.begin(), integer.end(), '9'));
  std::string functions = pic.functions.empty() ? "" : "@" + pic.functions + " ";
  // A double holds no more than 17 significant digits.
  for (int d = digits + 1; d <= 18; ++d) {
    shown = PictureNumber(n, functions + IntegerTemplate(d) + decimals);
    if (shown.find('*') == std::string::npos) return shown;
  }
  return shown;
}

std::string DaysBetween(base::Date from, base::Date to) {
  if (from.empty() || to.empty()) return "   ";
  // The result is `to` minus `from` in days, padded to three digits, so 2 January to 1 February
  // gives 030.
  return Zeros(static_cast<double>(to.julian() - from.julian()), 3);
}

}  // namespace vendarim::reports
