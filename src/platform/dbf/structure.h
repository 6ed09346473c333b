#pragma once
// Table structure: the ordered list of fields of a table, in the same form
// the system's structure lists have ({name, type, len, dec}).
//
// Field types and their stored widths:
//   C  text, 1..255 bytes, blank-padded, code page 850
//   N  number, 1..20 bytes of right-aligned ASCII digits; dec < len - 1
//      when dec > 0 (the width includes the point and the decimals)
//   D  date, 8 bytes "YYYYMMDD" (8 blanks when empty)
//   L  logical, 1 byte 'T'/'F' (blank or '?' when never set: reads false)
//   M  memo, 10 bytes: right-aligned block number in the .FPT file (blank: no
//      memo)
// Names are 1..10 characters of letters, digits and '_', starting with a
// letter, stored upper case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::dbf {

struct FieldDef {
  std::string name;  // upper case
  char type = 'C';   // C N D L M
  int len = 0;
  int dec = 0;

  friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

using Structure = std::vector<FieldDef>;

// Normalises a structure given by the caller for table creation: names are
// upper-cased, D/L/M widths forced to 8/1/10, dec of non-numeric fields set
// to 0. Fails (InvalidArgument) on an empty list, a bad name, a duplicate
// name, an unknown type, a bad width or decimals, or a record longer than
// 65535 bytes.
Result<Structure> NormaliseStructure(const Structure& fields);

// A structure with the byte offset of each field inside the record (offset 0
// is the deletion flag) and the record length.
struct Layout {
  Structure fields;
  std::vector<int> offsets;
  int record_len = 1;
  bool has_memo = false;

  explicit Layout(Structure f = {});
  int size() const { return static_cast<int>(fields.size()); }
};

// Index of the field named `name` (any case), or -1.
int FindField(const Structure& fields, std::string_view name);

}  // namespace vendarim::dbf
