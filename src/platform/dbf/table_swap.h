#pragma once
// Replacing a table by a new pair of files (the migration of a structure).
//
// The new files are written beside the table as "MIG_<NAME>.DBF" (and
// ".FPT"); once they are complete the marker "MIG_<NAME>.OK" is written
// (its text "FPT" or "DBF" says whether the new table has a memo file) and
// from then on the new pair is the table. The swap then deletes the table's
// index file, renames the new memo file over the old one, then the new
// table file over the old one, removes a memo file the new table has no
// use for, and removes the marker last.
//
// A swap interrupted half-way (the old table beside the new memo file) must
// never be opened: every Table::Open that finds the marker finishes the
// swap first (FinishPendingSwap), waiting while another process holds the
// table (the swapper at work).
//
// Multi-user safety: the swap runs under an exclusive open of the table
// being replaced, and the marker is checked again once that open is held,
// so a swap that another process finished meanwhile is never done twice
// (which would delete the new table's index file).
// Failures: Busy while another open holds the table; IoError from the
// system.

#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace vendarim::dbf {

// The marker of a pending swap of the table at `table_path` (any case of
// name, with or without ".DBF").
std::string SwapMarkerPath(const std::string &table_path);

// Hooks of CompleteSwap: `rename` replaces ::rename (false = give up; the
// swap then fails with Aborted), `stage` is told "memo" and "table" after
// each rename.
struct SwapHooks {
  std::function<bool(const std::string &from, const std::string &to)> rename;
  std::function<void(std::string_view stage)> stage;
};

// The renames of a swap whose marker exists; the caller holds the table
// exclusively (or it does not exist). `renamed_any` tells whether a rename
// happened (a swap given up before any rename leaves the old table whole).
Status CompleteSwap(const std::string &table_path, const SwapHooks &hooks = {},
                    bool *renamed_any = nullptr);

// Finishes a pending swap of the table: takes it exclusively (waiting for
// the others when `wait`, else Busy while another open holds it), checks
// the marker again and completes the swap. true when this call completed
// one; false when there was none (or another process finished it while
// this one waited).
Result<bool> FinishPendingSwap(const std::string &table_path, bool wait);

// Tests: called when FinishPendingSwap found a marker, just before it takes
// the table.
void SetSwapLockHook(std::function<void()> hook);

}  // namespace vendarim::dbf
