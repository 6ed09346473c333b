#pragma once
// Holding the data folder for its maintenance.
//
// The maintenance hold (docs/locking.md, invariant 15): an exclusive OFD
// lock on the file "VENDARIM.LCK" of the data folder, taken with the
// non-waiting call. One station at a time holds it, and only the holder
// does the work that decides for the whole folder or takes its tables
// exclusively: the day's archive (the "no archive dated today" decision,
// the archive, the index rebuild) and the start's schema check, "Reindexar"
// and "Compactar", a restore and the completion of one at start.
//  - The file is made when missing, with the folder's own mode (less the
//    execute bits) and group, together with a second name for it,
//    ".VENDARIM.LCK" (a hard link: one file, one lock). Nobody removes
//    either name: a release only closes the file, so it can never take
//    away the file a later holder locked.
//  - A name removed by hand is given back from the other before anything
//    is made anew, so a station that finds "VENDARIM.LCK" gone still
//    locks the file the holder holds. A lock taken on a file that has lost
//    its name (or whose name now names another file) is no hold, and the
//    try goes on with the file the name names.
//  - A station that cannot make, open or lock the file holds nothing and
//    is told why (fault(), in the clerk's words); it never goes on as if it
//    held the hold. The kernel drops the lock with its holder, killed or
//    not.
// Inside one process the hold is counted per data folder: a routine that
// needs it while its caller holds it shares it, and it goes when the last
// of them lets go; a hold of another folder is another count. A forked
// child holds none of its parent's holds.
//
// Holding the whole data folder (HoldDataFolder): the maintenance hold,
// then every table of this program closed and every ".DBF" of the data
// folder opened exclusively, all of them at once, before anything changes.
// The table engine's exclusive open fails at once while any other
// workstation has the table open, so the first table found in use releases
// every exclusive open taken so far, and the maintenance hold. Work that
// replaces or rebuilds table files (re-indexing, packing, the restore of a
// backup and its completion at start) runs only under a hold.
//
// Not thread-safe; the main thread alone calls it.

#include <string>
#include <vector>

namespace vendarim::runtime {

inline constexpr char kMaintenanceLockFile[] = "VENDARIM.LCK";
inline constexpr char kMaintenanceLockLink[] = ".VENDARIM.LCK";

class MaintenanceHold {
 public:
  // Tries the hold of the data folder the work areas use, without waiting.
  static MaintenanceHold Try();
  // Waits for it as ui::WaitWhileHeld does (a start-up log line counts the
  // seconds, Esc and the bound of 120 s end the wait, which ends the
  // program through the exit procedure), when another station has it.
  // `waited` tells whether it had to wait. Not held on return only with a
  // fault(), which no wait mends.
  static MaintenanceHold Await(bool* waited);

  MaintenanceHold() = default;
  MaintenanceHold(MaintenanceHold&& other) noexcept;
  MaintenanceHold& operator=(MaintenanceHold&& other) noexcept;
  MaintenanceHold(const MaintenanceHold&) = delete;
  MaintenanceHold& operator=(const MaintenanceHold&) = delete;
  ~MaintenanceHold() { Release(); }

  // Held by this process.
  bool held() const { return held_; }
  // Another station holds it.
  bool elsewhere() const { return elsewhere_; }
  // Why this station could not take part (the file could not be made,
  // opened or locked), in the clerk's words; "" when held or held
  // elsewhere.
  const std::string& fault() const { return fault_; }
  // Lets go (the last holder of the process in this folder drops the lock).
  void Release();

 private:
  bool held_ = false;
  bool elsewhere_ = false;
  std::string fault_;
  std::string path_;  // the lock file's path while held
};

// On success the tables stay held (aliases "MNT1"...) with the maintenance
// hold until ReleaseDataFolder(); otherwise `busy` names the table in use
// (or kMaintenanceLockFile when the maintenance hold could not be taken:
// `fault` then says why when no other station has it) and nothing is held. Files that are not readable tables are listed in
// `skipped`.
struct HeldTable {
  std::string file;
  std::string alias;
};
struct DataFolderHold {
  bool held = false;
  std::string busy;
  std::string fault;
  std::vector<HeldTable> tables;
  std::vector<std::string> skipped;
};
DataFolderHold HoldDataFolder();
// Closes every table (the held ones included), selects the first area, and
// lets go of the maintenance hold HoldDataFolder took (once).
void ReleaseDataFolder();

}  // namespace vendarim::runtime
