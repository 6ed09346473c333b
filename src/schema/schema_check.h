#pragma once
// CRIADBF: brings the data folder into line with the table catalogue.
//
// For each table, in the catalogue's order: a missing table file is
// created (and the users and groups tables get their seed record); an
// existing one of a migrating table is migrated when its structure differs
// (migration.h); its index file is built, with every tag of the catalogue in
// order, when it is missing, damaged (unreadable, failing the check of its
// pages, or holding other tags, keys or conditions than the catalogue), or
// when the table's rebuild condition on the data version VERSAODBF holds.
// The settings table UNIDADE comes first: on a folder without it, it is
// created with its one record and VERSAODBF set to the program version
// CVERSAO. At the end the settings, groups, access and users tables are
// open under UG, GU, AC and US, with the relation from each user to the
// user's group, and US on its first record; no other area of its own is
// left open.
//
// Data newer than the program (VERSAODBF above CVERSAO): missing tables,
// index files and seeds are still created, but no table is migrated, since
// that would turn a newer structure into an older one and drop its fields;
// the version gate at login then stops the program.
//
// Safety with several workstations:
//  - A table is created beside its name and linked into place, so two
//    workstations starting on an empty folder never truncate each other's
//    table; only the one that created it writes its seed.
//  - An index file is built beside its name under exclusive use of the
//    table and renamed into place (BuildIndexBeside); whether it is needed
//    is decided again once the exclusive open succeeded. The temporary of a
//    build that was killed is removed at the next run (and by any exclusive
//    open of a table of the folder), never taken for an index file. While others have the table open
//    the "SAIAM DO SISTEMA" box repeats (migration.h). At start-up the check
//    runs under the data folder's maintenance hold (docs/locking.md,
//    invariant 15), so no other station's check or rebuild holds a table
//    exclusively meanwhile.
//  - The access tables at the end are waited for while another station
//    holds one exclusively (OpenAccessTables).
//  - Failures of the table engine are bugs of the installation (permissions,
//    full disk): they end in the error dialog.
//
// XOPERADOR: set to "001" when it is empty. The colour is "W/N" before
// login and "W+/W" after.

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "dbf/work_area.h"

namespace vendarim::schema {

// What one run did (tests and the start-up log).
struct SchemaCheckReport {
  std::vector<std::string> created;   // table files created
  std::vector<std::string> seeded;    // tables given their seed record
  std::vector<std::string> migrated;  // tables copied into a new structure
  std::vector<std::string> indexed;   // index files built
  bool data_newer = false;            // VERSAODBF above the program version
  int waits = 0;                      // "SAIAM DO SISTEMA" boxes shown
};

SchemaCheckReport CriaDbf();

// The end of every run: the settings, groups, access and users tables
// opened shared under UG, GU, AC and US (ABREDBF: an open alias only gets
// its first order back), the relation from each user to the user's group,
// US on its first record. A table another workstation holds exclusively
// (its index rebuild, its maintenance) is waited for, bounded, with a line
// that names it and counts the seconds (ui/held_wait.h); Esc or the bound
// end the program through the exit procedure with a message. It never
// returns with one of them closed.
void OpenAccessTables();

// The one way an index file is rebuilt while its table is in use
// exclusively in `area` (the schema check, "Reindexar", "Compactar"): the
// tags `specs` are built into a new index file beside `target`
// (dbf::CdxPendingFile, locked by this process until it has its name),
// flushed and renamed over `target`, or to it when there is none. The old
// index file stays whole until the rename replaces it. The area is left
// without orders. A failure removes the new file and leaves `target` as it
// was. `tag_built`, when given, is called after each tag is built, and
// `records_read` within each tag's build every `records_per_report` records
// with the records read and the table's count (a progress display).
Status BuildIndexBeside(dbf::WorkArea& area, std::vector<dbf::OrderSpec> specs,
                        const std::string& target,
                        const std::function<void()>& tag_built = nullptr,
                        const std::function<void(uint32_t, uint32_t)>& records_read = nullptr,
                        uint32_t records_per_report = dbf::OrderSpec{}.records_per_report);

}  // namespace vendarim::schema
