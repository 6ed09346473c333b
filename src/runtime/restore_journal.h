#pragma once
// The journal that makes the last step of a restore (the staged files
// renamed over the live ones) all-or-nothing across a kill.
//
// Protocol (docs/backup.md has the numbered invariants):
//  1. With every table held and the archive extracted into its staging
//     folder, the journal "RESTAURA.JRN" is written beside as
//     "RESTAURA.TMP", flushed, renamed into place and the folder flushed:
//     from then on the staged files are the data folder.
//  2. The staged files are renamed over their live names in the journal's
//     order (".DBF" files last; a removal unlinks its live file, one already
//     gone counts as done), the folders are flushed, the journal is
//     deleted, then the staging folder.
//  3. A start that finds the journal finishes step 2 under the same hold of
//     every table: a staged file still present is moved, one already moved
//     (gone from the staging folder) is skipped. A journal whose staging
//     folder is gone is removed. Under that hold, staging folders left by
//     a restore killed during its extraction, and a "RESTAURA.TMP" left by
//     one killed before its journal's rename, are removed too: both are
//     written only while every table is held, so a holder of every table
//     knows their writer is gone.
// Success: Ok. Failure: IoError from the system (the journal then stays for
// the next start), InvalidArgument for a name that cannot be journalled.
// Not thread-safe; the main thread alone calls it. Multi-user safety comes
// from the hold of every table (data_folder_hold.h): while the restoring
// workstation holds a table not yet replaced, a start is Busy and leaves
// the journal to it.

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "expr/registry.h"

namespace vendarim::runtime {

// One staged file: its bare name in the staging folder and the live path
// it replaces. An empty `staged` removes the live file instead (the index
// file of a table the archive brings without one: a stale index must not
// outlive its table; the schema check builds it again).
struct RestoreMove {
  std::string staged;
  std::string target;
};

std::string RestoreJournalPath(const std::string& data_folder);

// Step 1. `staging` is the bare name of the staging folder inside
// `data_folder`.
Status WriteRestoreJournal(const std::string& data_folder,
                           const std::string& staging,
                           const std::vector<RestoreMove>& moves);

// Step 2 from the journal on disk (Ok when there is none); the caller holds
// every table.
Status CompleteRestoreJournal(const std::string& data_folder);

// Step 3: takes every table of the work areas' data folder, checks the
// journal again, completes it and releases the tables. true when a journal
// was completed or removed; Busy while another workstation holds a table.
Result<bool> FinishPendingRestore();

// The staging folders (`prefix` + a process id) in `data_folder`.
std::vector<std::string> StagingFolders(
    const std::string& data_folder, const std::string& prefix = "RESTAURA.");
// Removes them and the journal's beside file. Only while every table is
// held (no extraction can be under way) and after CompleteRestoreJournal
// succeeded: what is left then was abandoned by a restore killed before its
// journal existed.
void RemoveOrphanStaging(const std::string& data_folder);

// Removes the files of a folder and the folder itself.
void RemoveFolder(const std::string& dir);

// Flushes a folder's entries to disk.
Status SyncFolder(const std::string& dir);

// Tests: called before the journal is written (-1), between its beside
// file and its rename (-3), and before the rename of the i-th staged file
// (i).
void SetRestoreStepHook(std::function<void(int step)> hook);
void RestoreStep(int step);

// "RESTAURAPEND": the start-up's completion of an interrupted restore.
void RegisterRestoreJournalRoutines(expr::Registry& registry);

}  // namespace vendarim::runtime
