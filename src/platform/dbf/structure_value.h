#pragma once
// Structures as run-time values: the array of {name, type, len, dec} rows
// that DBSTRUCT() returns and that table definitions are written in.
//
// StructureFromValue accepts rows of 4 values (name text, type text of at
// least one letter, width and decimals as numbers; missing trailing numbers
// are 0) and fails with InvalidArgument naming the bad row; it does not
// validate widths (Table::Create does).

#include "base/status.h"
#include "dbf/structure.h"
#include "expr/value.h"

namespace vendarim::dbf {

expr::Value StructureToValue(const Structure& fields);
Result<Structure> StructureFromValue(const expr::Value& value);

}  // namespace vendarim::dbf
