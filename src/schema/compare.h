#pragma once
// CMPSTRU: whether a table's stored structure still matches its definition.
//
// Structures are lists of field rows {name, type letter, width, decimals}.
// Compared by name, two structures are equal when they have the same number
// of fields and every field of the definition exists in the stored
// structure under the same name with the same type, width and decimals, in
// any order. Compared by position, the same fields must also stand at the
// same positions. Within a row, texts match when the definition's text
// begins with the stored one and numbers when they are equal.
//
// The comparison of the system's structure lists (arrays of arrays, as
// evaluated text passes them) follows the same rules; its flat mode
// compares two plain lists element by element.
//
// Every row that does not end the comparison advances the busy spinner
// (`tick`, which may be empty). Pure otherwise: nothing here touches a file.

#include <functional>

#include "dbf/structure.h"
#include "expr/value.h"
#include "schema/catalogue.h"

namespace vendarim::schema {

// The definition's fields in the form the table engine reports them.
dbf::Structure ToStructure(const TableDef& table);

bool SameStructure(const dbf::Structure& definition, const dbf::Structure& stored,
                   bool by_name, const std::function<void()>& tick = {});

// CMPSTRU(new, old, mode, names): mode 1 (or not a number) compares flat
// lists; above 1 structures, by name when `by_name` (the fourth argument
// was given), else by position. Lists that are not arrays are unequal.
bool CmpStru(const expr::Value& new_list, const expr::Value& old_list, int mode,
             bool by_name, const std::function<void()>& tick = {});

// A structure as the system's list of rows, and back (rows that are not
// {text, text, number, number} are skipped).
expr::Value StructureToValue(const dbf::Structure& fields);
dbf::Structure ValueToStructure(const expr::Value& list);

}  // namespace vendarim::schema
