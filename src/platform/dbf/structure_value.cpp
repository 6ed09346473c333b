/*
 * Converts a Structure to and from the run-time array of {name, type, len, dec} rows. Each row
 * becomes a four-element array with the type as one-letter text. Reading goes back the other way
 * and checks only the form of each row.
 */
#include "dbf/structure_value.h"

#include "base/cp850.h"

namespace vendarim::dbf {

expr::Value StructureToValue(const Structure& fields) {
  std::vector<expr::Value> rows;
  rows.reserve(fields.size());
  for (const FieldDef& f : fields) {
    rows.push_back(expr::Value::ArrayOf({
        expr::Value::Text(f.name),
        expr::Value::Text(std::string(1, f.type)),
        expr::Value::Number(f.len, 3, 0),
        expr::Value::Number(f.dec, 3, 0),
    }));
  }
  return expr::Value::ArrayOf(std::move(rows));
}

Result<Structure> StructureFromValue(const expr::Value& value) {
  if (!value.is_array()) return InvalidArgument("a structure must be an array");
  Structure out;
  int n = 0;
  for (const expr::Value& row : value.array()) {
    ++n;
    auto bad = [&]() {
      return InvalidArgument("bad structure row " + std::to_string(n));
    };
    // A row needs at least a name and a type; anything shorter or not an array fails, naming the
    // row counted from 1.
    if (!row.is_array() || row.array().size() < 2) return bad();
    const expr::Array& r = row.array();
    if (!r[0].is_text() || !r[1].is_text() || r[1].text().empty()) return bad();
    FieldDef f;
    f.name = base::Upper(r[0].text());
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    // Only the first character of the type text counts, so "char" gives 'C'.
    f.type = base::ToUpper(r[1].text()[0]);
    if (r.size() > 2) {
      if (!r[2].is_number()) return bad();
      // The cast drops any fraction of the width.
      f.len = static_cast<int>(r[2].number());
    }
    if (r.size() > 3) {
      if (!r[3].is_number()) return bad();
      f.dec = static_cast<int>(r[3].number());
    }
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace vendarim::dbf
