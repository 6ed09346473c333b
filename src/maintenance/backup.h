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
//  3. The daily run works under the data folder's maintenance hold
//     (runtime/data_folder_hold.h): found with another station, it makes
//     no archive and says so.
//  2. Both routines draw the screen frame with their name first; a manual
//     local backup's result stays until a key or a few seconds.
// Not thread-safe; the program has one thread.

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
