/*
 * Checks and normalises the field lists callers give for new tables, finds fields by name, and
 * works out where each field sits in a record. NormaliseStructure copies each field, upper-cases
 * its name and type, then runs ValidName and FindField against the fields accepted so far, so
 * duplicates are caught after case folding. Layout places fields one after another behind the
 * one-byte deletion flag.
 */
#include "dbf/structure.h"

#include "base/cp850.h"

namespace vendarim::dbf {

namespace {

// Called on the upper-cased name, so only capital letters pass; a name must be 1 to 10 characters
// and start with a letter.
bool ValidName(std::string_view n) {
  if (n.empty() || n.size() > 10) return false;
  if (!((n[0] >= 'A' && n[0] <= 'Z'))) return false;
  for (char c : n) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return true;
}

}  // namespace

Result<Structure> NormaliseStructure(const Structure& fields) {
  if (fields.empty()) return InvalidArgument("a table needs at least one field");
  if (fields.size() > 255) return InvalidArgument("too many fields");
  Structure out;
  // Starts at 1 for the deletion flag: fields C6, N3 and N15 give a record of 25 bytes.
  long total = 1;
  for (const FieldDef& f : fields) {
    FieldDef g = f;
    g.name = base::Upper(f.name);
    g.type = base::ToUpper(f.type);
    if (!ValidName(g.name)) return InvalidArgument("bad field name: " + f.name);
    // Both names are already upper case here, so "proc" and "PROC" count as the same name.
    if (FindField(out, g.name) >= 0) {
      return InvalidArgument("duplicate field name: " + g.name);
    }
    switch (g.type) {
      case 'C':
        if (g.len < 1 || g.len > 255) {
          return InvalidArgument("bad width of text field " + g.name);
        }
        g.dec = 0;
        break;
      case 'N':
        // The width must leave room for at least one digit and the point: len 4 with dec 2 passes,
        // len 3 with dec 2 fails.
        if (g.len < 1 || g.len > 20 || g.dec < 0 ||
            (g.dec > 0 && g.dec > g.len - 2)) {
          return InvalidArgument("bad width of number field " + g.name);
        }
        break;
      case 'D': g.len = 8; g.dec = 0; break;
      case 'L': g.len = 1; g.dec = 0; break;
      case 'M': g.len = 10; g.dec = 0; break;
      default:
        return InvalidArgument("unknown field type of " + g.name);
    }
    total += g.len;
    out.push_back(g);
  }
  if (total > 65535) return InvalidArgument("record longer than 65535 bytes");
  return out;
}

int FindField(const Structure& fields, std::string_view name) {
  // Stored names are upper case and programs mostly spell them so: the
  // exact spelling is looked for before the search that ignores case.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == name) return static_cast<int>(i);
  }
  // Only names of the same length are compared, character by character after upper-casing both
  // sides.
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& n = fields[i].name;
    if (n.size() != name.size()) continue;
    bool eq = true;
    for (size_t k = 0; k < n.size() && eq; ++k) {
      eq = base::ToUpper(n[k]) == base::ToUpper(name[k]);
    }
    if (eq) return static_cast<int>(i);
  }
  return -1;
}

// The first offset is 1, past the deletion flag; has_memo is set if any field has type M.
Layout::Layout(Structure f) : fields(std::move(f)) {
  offsets.reserve(fields.size());
  record_len = 1;
  for (const FieldDef& d : fields) {
    offsets.push_back(record_len);
    record_len += d.len;
    if (d.type == 'M') has_memo = true;
  }
}

}  // namespace vendarim::dbf
