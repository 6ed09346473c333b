#pragma once
// BACKUP: the archive of the data folder in the folder "BAK" of the data
// folder, once a day at start-up and on demand, locally or uploaded by FTP;
// PBAKBAR, the progress of zipping. The archive itself is backup_archive.h,
// the FTP side backup_transfer.h, the screen log backup_log.h.
//
// Invariants:
//  1. Index files are rebuilt by the daily run only while every table of
//     the data folder is held exclusively (the maintenance protocol); with
//     anybody else in, no index file is touched. The rebuild runs once
//     every table is staged for the archive, while the copies are
//     compressed on the other cores; its line and the schema check come
//     after the archive's result. A given-up staging rebuilds nothing.
//  2. Both routines draw the screen frame with their name first; a manual
//     local backup's result stays until a key or a few seconds.
//  3. The daily run works under the data folder's maintenance hold
//     (runtime/data_folder_hold.h): found with another station, or with
//     the hold's file out of this station's use, it makes no archive and
//     says so.
//  4. The daily run makes the day's archive once a day of the station's
//     clock: every archive carries the date and time it was made by that
//     clock (its note, backup_rule.h), and the run goes by the note, not
//     by the file's date, which the file server's clock sets.
//  5. Nothing is staged when the archive's file system cannot take the
//     staging (backup_archive.h, invariant 7): the run says so with the
//     bytes needed and free, and the old archive stays as it was.
//  6. The screen moves from the first second: the progress row shows each
//     table as it is staged (its bar moving as a large table's bytes are
//     copied), each index as it is rebuilt (a share of the tables' bytes,
//     moving as each tag's records are read), each entry as it is written
//     and the archive's check;
//     the start's schema check has its log line.
// Not thread-safe; the main thread alone calls it.

#include <string>

#include "expr/registry.h"
#include "maintenance/backup_archive.h"
#include "maintenance/backup_transfer.h"

namespace vendarim::maintenance {

// The zip progress line at `row`.
void PBakBar(int row, const std::string& file, int position, int count);

// The routine: manual true is the menu of the Auxiliares item, false the
// daily run.
void Backup(bool manual);

void RegisterBackupRoutines(expr::Registry& registry);

}  // namespace vendarim::maintenance
