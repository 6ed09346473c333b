#pragma once
// ATUALIZA and UPDATING: migration of a table whose stored structure differs
// from its definition, by copying its records into a new file made from the
// definition, with the progress box of the copy.
//
// Protocol (the old table is never at risk):
//  1. An interrupted migration is finished first (see below).
//  2. The stored structure is read through a shared open and compared with
//     the definition (CMPSTRU: by name with a rename list, even an empty
//     one; by position without). Equal: nothing else happens.
//  3. The table is opened exclusively. While another workstation has it
//     open, the box "SISTEMA PRECISA ATUALIZAR, SAIAM DO SISTEMA AGORA "
//     with a two-character counter (" 0", " 1" ...) is shown for a few
//     seconds (a key shortens it) and the open is tried again, without
//     limit: the exclusive open fails for as long as anybody holds the
//     table's shared lock, so this really waits for the others to leave.
//  4. The records that are not deleted are copied in physical order into
//     "MIG_<table>.DBF" (and ".FPT" for memos) beside the table; each field
//     goes to the definition's field of the same name, or to the new name
//     of the rename list; equal types copy, text to number stores VAL(),
//     text to date CTOD() in the current date format, any other change of
//     type leaves the field empty; fields the definition adds stay empty.
//  5. The copy is flushed and its record count compared with the number of
//     records of the old table that are not deleted. On a mismatch or any
//     error before this point the copy is removed, the old table is left
//     exactly as it was (it is not packed), and the program ends with the
//     abort text.
//  6. The commit: the marker "MIG_<table>.OK" is written, the table's index
//     file deleted, the new memo file renamed over the old one and then the
//     new table file over the old one (rename, atomic), then the marker
//     removed. The old table stays open exclusively until then, so nobody
//     opens a half-replaced pair. After a failed rename the user may retry
//     or abort; aborting before anything was renamed restores the state of
//     step 5, aborting later leaves the marker for the next start.
//  A start that finds the marker (a migration that ended after step 6
//  began) finishes the renames under the exclusive open and deletes the
//  index file; a leftover "MIG_" copy without the marker is an unfinished
//  copy and is deleted by the next migration of that table.
//  The schema check builds the index file again right after.
//
// Messages: the alert "SERÁ NECESSÁRIO ATUALIZAR <table>", then
// "Atualizando <table>, aguarde..." (a console line before login, the
// message bar after), the progress box of UPDATING for every record.
// Colours follow XOPERADOR: "W/N" while it is empty (start-up log), else
// "W+/W".
//
// Ending the program: the abort text is written on the cleared screen and
// to error.log, a key is awaited and ui::EndProgram() runs (it never
// returns).
//
// Not thread-safe; the main thread alone calls it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"
#include "dbf/structure.h"
#include "dbf/table.h"

namespace vendarim::schema {

using Renames = std::vector<std::pair<std::string, std::string>>;

struct MigrationResult {
  bool migrated = false;   // the table was copied into the new structure
  bool recovered = false;  // an interrupted migration was finished
  int waits = 0;           // boxes shown while others held the table
  uint32_t copied = 0;     // records copied
};

// ATUALIZA(structure, table, alias[, renames]). `table` is the file name
// without extension in the data folder (the work areas' default folder);
// an open area under `alias` is closed first. `renames` null compares by
// position; given (even empty), by name.
MigrationResult Atualiza(const dbf::Structure& definition, const std::string& table,
                         const std::string& alias, const Renames* renames);

// Finishes a migration of `table` that ended during its commit (step 6);
// false when there was none. Waits for exclusive use like the migration.
bool RecoverInterruptedMigration(const std::string& table, int* waits = nullptr);

// UPDATING(table, done, total): the progress box, rows 17 to 20.
void Updating(const std::string& table, double done, double total);

// Runs `try_open` until it succeeds or fails with something other than a
// table held by others (Busy, Locked); between tries shows the "SAIAM DO
// SISTEMA" box with the counter. Adds the boxes shown to *waits.
Status WaitForExclusive(const std::function<Status()>& try_open, int* waits = nullptr);

// The maker's support address written in the abort text.
void SetSupportAddress(std::string address);

// True while a migration copies or replaces a table (a backup taken then
// must not run the schema check again).
bool MigrationRunning();

// The path of a file of the data folder.
std::string DataPath(const std::string& file_name);

// Tests: called at the stages of a migration ("copy" after each record with
// the count so far, "marker", "memo", "table" during the commit), so a test
// can end the process at that point.
using MigrationProbe = std::function<void(std::string_view stage, uint32_t n)>;
void SetMigrationProbe(MigrationProbe probe);
// Tests: the seconds the "SAIAM DO SISTEMA" box stays before a new try.
void SetWaitSeconds(double seconds);

}  // namespace vendarim::schema
