#pragma once
// The default editing actions of the browser (ui/navegar.h), also called by
// screens' own insert routines:
//   Editar      edits one cell in place (EDITAR);
//   Inserir     fills a row column by column, appending the record first
//               when the running browser has no action list (INSERIR);
//   Apagar      deletes the current record after a question (APAGAR);
//   EditarMemo  edits a memo column in a box inside the browse window
//               (EDITARMEMO).
//
// The column's field: the column text when it is a field name or
// alias->field; for a call, the name between its last "(" and the first
// ")" after it. A name without an alias belongs to the current work area.
//
// Writes (multi-user safety): each write locks the current record of the
// field's area with LOCKREG, which re-reads it from the file; only the
// field being edited is assigned, then the record is unlocked and
// committed. Other fields changed meanwhile by another workstation are
// kept. No lock is held while the user types. When LOCKREG gives up
// (Esc at the in-use box) nothing is written. A browser whose screen
// gives its own store (ui/navegar_context.h) hands the value typed to it
// instead; a value it refuses is read again in the cell.
//
// The cell edit's value is the private variable VVALOR, which validation
// and entry-condition texts may read and change.
//
// Every action sets the caller's pending form fields aside and puts them
// back. Not thread-safe (one thread).

#include <string>
#include <vector>

#include "tui/browse.h"

namespace vendarim::ui {

// The field a column text edits ("ALIAS->FIELD" or "FIELD"), "" when the
// text names none.
std::string ColumnField(const std::string& column);

void Editar(tui::Browse& browse, const std::vector<std::string>& columns,
            int column, int key, const std::vector<std::string>& pictures,
            const std::vector<std::string>& validations,
            const std::vector<std::string>& conditions,
            const std::vector<std::string>& hints);

// A row entry that appended a record and was left with Esc before any
// cell was written deletes that blank record again.
void Inserir(tui::Browse& browse, const std::vector<std::string>& columns,
             int column, int key, const std::vector<std::string>& pictures,
             const std::vector<std::string>& validations,
             const std::vector<std::string>& titles,
             const std::vector<std::string>& conditions, bool no_append,
             const std::vector<std::string>& hints);

// The insert step of a screen's own insert routine: the record just
// appended (the work area stands on it) is drawn on the browse's last row,
// with the records before it in the order in force on the rows above.
void ShowNewRow(tui::Browse& browse);

void Apagar(tui::Browse& browse, const std::vector<std::string>& columns,
            int column, int key);

void EditarMemo(tui::Browse& browse, const std::vector<std::string>& columns,
                const std::vector<std::string>& titles, int column, int key,
                const std::vector<std::string>& pictures,
                const std::vector<std::string>& hints);

// Whether the column's value on the current record is a memo.
bool IsMemoColumn(const std::string& column);

// Number of field writes made by Editar/EditarMemo so far (the row entry
// uses it to know whether anything was written).
long CellWrites();

}  // namespace vendarim::ui
