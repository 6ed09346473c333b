#pragma once
// Holding the whole data folder: every table of this program closed, then
// every ".DBF" of the data folder opened exclusively, all of them at once,
// before anything changes. The table engine's exclusive open fails at once
// while any other workstation has the table open, so the first table found
// in use releases every exclusive open taken so far. Work that replaces or
// rebuilds table files (re-indexing, packing, the restore of a backup and
// its completion at start) runs only under a hold.
//
// Not thread-safe; the program has one thread.

#include <string>
#include <vector>

namespace vendarim::runtime {

// On success the tables stay
// held (aliases "MNT1"...) until ReleaseDataFolder(); otherwise `busy` names
// the table in use and nothing is held. Files that are not readable tables
// are listed in `skipped`.
struct HeldTable {
  std::string file;
  std::string alias;
};
struct DataFolderHold {
  bool held = false;
  std::string busy;
  std::vector<HeldTable> tables;
  std::vector<std::string> skipped;
};
DataFolderHold HoldDataFolder();
// Closes every table (the held ones included), selects the first area.
void ReleaseDataFolder();

}  // namespace vendarim::runtime
