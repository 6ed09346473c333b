#pragma once
// The table and record helpers every screen goes through: ABREDBF opens a
// table shared under its alias (or brings an open alias back to its first
// order), INSERE appends a record, LOCKREG locks the current record before a
// change. INSERE and LOCKREG stamp the audit fields (LAST_USER = XOPERADOR,
// MUDANCA = today, REDEUSU = the workstation's login name, empty when longer
// than 15 characters, REDECOM = its computer name) in tables that have
// LAST_USER.
//
// Calling order of every writer: INSERE or LOCKREG, assign the fields,
// unlock, commit. The record is written with its stamp while it is locked.
//
// Multi-user behaviour:
//  - AbreDbf on a table that cannot be opened (missing, held exclusively by
//    another workstation, corrupt) shows a message box naming the table and
//    the reason and returns false; the alias stays closed.
//  - Insere retries an append that another workstation's append holds up,
//    every 0.1 s, until it succeeds; the new record stays locked.
//  - LockReg retries every 0.3 s (a key ends a wait early); after five
//    failed tries it shows the "ALERTA!" in-use box, waits for a key and up
//    to 5 seconds more; Esc there gives up (false, nothing locked or
//    changed), any other key goes on trying.
//  - HoldKey takes the hold of a key on a table (docs/locking.md,
//    invariant 14) with the same wait: tries every 0.3 s, the "ALERTA!"
//    box " Outra estação está gravando estes dados agora." after five,
//    Esc there gives up (false, nothing held). The holder reads afresh,
//    writes, commits and calls ReleaseKey; it waits for nothing meanwhile
//    (a record lock it needs is taken before the hold).
//
// Other failures of the table layer are bugs: they end in the error dialog.

#include <string>

#include "base/status.h"
#include "dbf/work_area.h"
#include "expr/registry.h"

namespace vendarim::ui {

bool AbreDbf(const std::string& file, const std::string& alias,
             const std::string& index_file = "");
// AbreDbf without the message box: the table engine's failure (Busy while
// another workstation holds the table exclusively), the alias then closed.
Status OpenShared(const std::string& file, const std::string& alias,
                  const std::string& index_file = "");
void Insere();
bool LockReg();
// LOCKREG without the stamp: the lock and its in-use wait alone, for a
// writer that may still decide not to write (it stamps with StampAudit
// when it does).
bool LockCurrentRecord();
bool HoldKey(dbf::WorkArea& area, const std::string& key);
// The key whose hold covers the next code of `field` in a table numbered
// by highest code + 1: "NEXT " + field, and " " + group when codes are
// numbered within a group (group >= 0).
std::string NextCodeKey(const std::string& field, int group = -1);
void ReleaseKey(dbf::WorkArea& area, const std::string& key);

// Writes the audit stamp into the current record of the current area when
// its table has LAST_USER (the record must be locked).
void StampAudit();

void RegisterRecordHelpers(expr::Registry& registry);

}  // namespace vendarim::ui
