/*
 * Implements the structure comparison. Structures are turned into arrays of {name, type, width,
 * decimals} rows, and CmpStru walks those rows in one of three ways: flat, by name or by position.
 * SameValue compares single values and SameRow compares whole rows. SameStructure is the typed
 * entry point and always uses the structure mode.
 */
#include "schema/compare.h"

#include <optional>
#include <string>

namespace vendarim::schema {
namespace {

using expr::Value;

// The system's comparison of two values of a structure row: different kinds
// never match, texts match when the first begins with the second.
bool SameValue(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  // Prefix match against the first value: "ABC" against "AB" matches, but "AB" against "ABC" does
  // not, because the first text is too short to hold the second.
  if (a.is_text()) return a.text().compare(0, b.text().size(), b.text()) == 0;
  if (a.is_number()) return a.number() == b.number();
  return a == b;
}

bool SameRow(const Value& a, const Value& b) {
  if (!a.is_array() || !b.is_array()) return SameValue(a, b);
  const expr::Array& x = a.array();
  const expr::Array& y = b.array();
  // Each element of the first row must match the element at the same index of the second row; a
  // second row shorter than the first fails.
  for (size_t i = 0; i < x.size(); ++i) {
    if (i >= y.size() || !SameValue(x[i], y[i])) return false;
  }
  return true;
}

const Value* RowName(const Value& row) {
  if (!row.is_array() || row.array().empty()) return nullptr;
  return &row.array()[0];
}

}  // namespace

dbf::Structure ToStructure(const TableDef& table) {
  dbf::Structure out;
  out.reserve(table.fields.size());
  for (const FieldDef& f : table.fields) out.push_back({f.name, f.type, f.len, f.dec});
  return out;
}

Value StructureToValue(const dbf::Structure& fields) {
  std::vector<Value> rows;
  rows.reserve(fields.size());
  for (const dbf::FieldDef& f : fields) {
    rows.push_back(Value::ArrayOf({Value::Text(f.name), Value::Text(std::string(1, f.type)),
                                   Value::Number(f.len), Value::Number(f.dec)}));
  }
  return Value::ArrayOf(std::move(rows));
}

dbf::Structure ValueToStructure(const Value& list) {
  dbf::Structure out;
  if (!list.is_array()) return out;
  for (const Value& row : list.array()) {
    if (!row.is_array() || row.array().size() < 4) continue;
    const expr::Array& r = row.array();
    if (!r[0].is_text() || !r[1].is_text() || r[1].text().empty() || !r[2].is_number() ||
        !r[3].is_number()) {
      continue;
    }
    out.push_back({r[0].text(), r[1].text()[0], static_cast<int>(r[2].number()),
                   static_cast<int>(r[3].number())});
  }
  return out;
}

bool CmpStru(const Value& new_list, const Value& old_list, int mode, bool by_name,
             const std::function<void()>& tick) {
  if (!new_list.is_array() || !old_list.is_array()) return false;
  const expr::Array& nl = new_list.array();
  const expr::Array& ol = old_list.array();
  // The result starts from the length check, so lists of different lengths end unequal whatever
  // their rows hold.
  bool equal = nl.size() == ol.size();
  if (mode <= 1) {
    // Flat lists: element by element, stopping at the first difference.
    for (size_t i = 0; i < nl.size() && equal; ++i) {
      equal = i < ol.size() && SameValue(nl[i], ol[i]);
      if (equal && tick) tick();
    }
    return equal;
  }
  for (size_t i = 0; i < nl.size(); ++i) {
    // By position the first difference ends the loop. By name the loop goes on, so each remaining
    // row still advances the spinner.
    if (!by_name && !equal) break;
    const Value* name = RowName(nl[i]);
    std::optional<size_t> found;
    // The name lookup uses exact text equality, not the prefix rule, so a stored NOME never stands
    // for a defined NOMEGRP.
    for (size_t j = 0; name != nullptr && name->is_text() && j < ol.size(); ++j) {
      const Value* other = RowName(ol[j]);
      if (other != nullptr && other->is_text() && other->text() == name->text()) {
        found = j;
        break;
      }
    }
    if (!found) {
      equal = false;
    } else if (by_name) {
      const expr::Array& a = nl[i].array();
      const expr::Array& b = ol[*found].array();
      bool type_differs = a.size() > 1 && b.size() > 1 && !(a[1] == b[1]);
      // A difference in the type letter ends the comparison at once, even by name, before any
      // later row is looked at.
      if (type_differs) return false;
      if (!SameRow(nl[i], ol[*found])) equal = false;
    } else {
      // By position the row must still be found under its name somewhere, and it must also match
      // the stored row at the same index.
      if (i >= ol.size() || !SameRow(nl[i], ol[i])) equal = false;
    }
    if ((by_name || equal) && tick) tick();
  }
  return equal;
}

bool SameStructure(const dbf::Structure& definition, const dbf::Structure& stored,
                   bool by_name, const std::function<void()>& tick) {
  // Mode 4 selects the structure comparison; any mode above 1 gives the same result.
  return CmpStru(StructureToValue(definition), StructureToValue(stored), 4, by_name, tick);
}

}  // namespace vendarim::schema
