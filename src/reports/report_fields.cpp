#include "reports/report_fields.h"

#include <cmath>
#include <cstdio>

#include "base/text.h"
#include "base/picture.h"
#include "dbf/work_areas.h"
#include "ui/tables.h"

namespace vendarim::reports {

dbf::WorkArea* Area(std::string_view alias) {
  return ui::TheWorkAreas().Find(std::string(alias));
}

std::string FieldText(dbf::WorkArea* area, std::string_view field) {
  if (area == nullptr || area->FieldPos(field) < 0) return "";
  auto v = area->GetField(field);
  if (!v.ok()) return "";
  return v->is_text() ? v->text() : "";
}

double FieldNumber(dbf::WorkArea* area, std::string_view field) {
  if (area == nullptr || area->FieldPos(field) < 0) return 0;
  auto v = area->GetField(field);
  return v.ok() && v->is_number() ? v->number() : 0;
}

base::Date FieldDate(dbf::WorkArea* area, std::string_view field) {
  if (area == nullptr || area->FieldPos(field) < 0) return base::Date();
  auto v = area->GetField(field);
  return v.ok() && v->is_date() ? v->date() : base::Date();
}

std::string Day(base::Date d) { return base::Dtoc(d); }

std::string Zeros(double n, int width) {
  char buf[32];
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

std::string DaysBetween(base::Date from, base::Date to) {
  if (from.empty() || to.empty()) return "   ";
  return Zeros(static_cast<double>(to.julian() - from.julian()), 3);
}

}  // namespace vendarim::reports
