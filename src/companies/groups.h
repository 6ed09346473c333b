#pragma once
// Activity groups (GRUPOS, alias GRP) and their subgroups (SUBGRUPO, alias
// SGR): the maintenance screen CADFOR, its insert routines NEWGRP and
// NEWSGRP, the code checks VALGRP and VALSUB2 that forms use as field
// validations, the subgroup list's scroll bar ABARRA and SHOWGRP.
//
// Numbering: a new group's code is the highest live group code + 1, a new
// subgroup's the highest live subgroup code of its group + 1. The highest
// code is read and the new row written under the hold of the next code
// (ui::NextCodeKey; docs/locking.md invariant 14), so two workstations
// inserting at once never take the same code; a station waiting for it
// shows the in-use box, and Esc there inserts nothing. Rows are
// written as every writer does: lock (INSERE/LOCKREG), assign, unlock,
// commit.
//
// Rights: NEWGRP and NEWSGRP insert only for a user of the supervisor
// group whose group has the insert right; edit and delete are the
// browser's defaults with their rights tests.
//
// The checks guide, they do not enforce: a code that is not found is
// accepted when the user declines the search.
//
// Pick-list context: while VALSUB2's list runs it declares the private
// NROW, NCOL (first list row and column), NLENCH (visible rows),
// NLENFIELD (width) and AGRUPOS (items); ABARRA reads them.
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"
#include "expr/value.h"
#include "tui/browse.h"

namespace vendarim::companies {

// mode 1: groups, 2: subgroups.
void Cadfor(int mode);
void NewGrp(tui::Browse &browse);
void NewSgrp(tui::Browse &browse);

// value: a number, a text or a GETACTIVE() field object.
bool ValGrp(const expr::Value &value, bool show_name);
bool ValSub2(const expr::Value &value, bool show_name, int group);

// NOMEGRP of the group, or "NÃO CADASTRADO" padded to 35 characters.
std::string ShowGrp(int group);

// The list picker's user function: mode and current item (1-based) in,
// action code out (0 abort, 1 select, 2 continue, 3 go to the item that
// begins with the last key).
int Abarra(int mode, int item);

// CADFOR, NEWGRP, NEWSGRP, VALGRP, VALSUB2, SHOWGRP, ABARRA.
void RegisterGroups(expr::Registry &registry);

} // namespace vendarim::companies
