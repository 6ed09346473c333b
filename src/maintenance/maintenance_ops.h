#pragma once
// "Reindexar" and "Compactar" of the Auxiliares menu: every index file of
// the data folder built again, and for "Compactar" every table first
// stripped of its records marked as deleted; then the schema check.
//
// Protocol (the tables are never without a usable index for longer than
// their own rebuild, and nothing is touched while anybody else is in):
//  1. The data folder's maintenance hold is taken (refused while another
//     station has it: its day's archive and rebuild, its own maintenance),
//     every table of this program is closed, and every ".DBF" of the data
//     folder is opened exclusively, all of them at once, before anything
//     changes (runtime/data_folder_hold.h). The table engine's exclusive open fails at once while any
//     other workstation has the table open, so the first table found in
//     use stops the operation: every exclusive open is released and no
//     file has been deleted, packed or rebuilt. The user is told which
//     table is in use.
//  2. Holding all of them, table by table:
//     - Reindexar: the tags are built into a new index file beside the old
//       one and renamed over it (schema::BuildIndexBeside); the old index
//       stays in place, whole, until the rename replaces it, and a build
//       killed half-way leaves only a temporary that the next start (or
//       exclusive open) removes.
//     - Compactar: the table's index file is deleted, the table packed (the
//       engine writes the packed table beside it and renames it over), and
//       its tags built beside and renamed into place. The index goes first
//       so that an interruption never leaves an index that points at the
//       record numbers of the unpacked table: a missing index is rebuilt by
//       the schema check at the next start, a stale one would not be.
//     The tags of a catalogue table are the catalogue's; a table outside
//     the catalogue keeps the tags its own index file holds (a table
//     without an index file gets none).
//  3. The exclusive opens are released and the schema check CRIADBF runs
//     (it creates what is missing and re-opens the access tables), still
//     under the maintenance hold, which goes last.
//
// A file that is not a readable table is left alone (listed as skipped);
// any other failure of the table engine is a bug and ends in the error
// dialog. Not thread-safe; the main thread alone calls it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "dbf/work_area.h"
#include "runtime/data_folder_hold.h"

namespace vendarim::maintenance {

struct MaintenanceReport {
  bool done = false;                 // false: refused, nothing changed
  std::string busy;                  // file name of the table in use
  std::string fault;                 // why the maintenance hold's file cannot be used
  std::vector<std::string> packed;   // tables packed (file names)
  std::vector<std::string> indexed;  // tables whose index file was rebuilt
  std::vector<std::string> skipped;  // files that are not readable tables
};

// The stages of the work on one table, for the messages on row 24.
enum class MaintenanceStage { kDeleteIndex, kPack, kBuildIndex };
using MaintenanceProgress = std::function<void(MaintenanceStage, const std::string& table)>;

// The tags a table's index file must hold: the catalogue's, or for a table
// outside it those its index file `index` holds now (none without one).
std::vector<dbf::OrderSpec> TagsOf(const std::string& stem, const std::string& index);

// Builds `specs` for the table open in `area` into the new index file
// `work` and flushes it, for the caller to rename into place; the area is
// left without orders. On failure `work` is removed. `tag_built`, when
// given, is called after each tag is built (a progress display).
Status BuildIndexFile(dbf::WorkArea& area, std::vector<dbf::OrderSpec> specs,
                      const std::string& work,
                      const std::function<void()>& tag_built = nullptr);

// The progress of the index files' rebuild: before each table's, within
// each of its tags (every ProgressGrain::records records) and after each
// tag, the table's file name, the bytes of the tables done (a table's share
// grows with its tags built and the records read) and of all whose index is
// rebuilt.
using RebuildProgress =
    std::function<void(const std::string& table, std::uint64_t done, std::uint64_t total)>;

// How often a long step of the maintenance tells its progress: every
// `records` records of a tag's build, every `bytes` of a table's staging
// copy (a few times a second on a loaded station).
struct ProgressGrain {
  std::uint32_t records = 32768;
  std::uint64_t bytes = std::uint64_t{16} << 20;
};
const ProgressGrain& TheProgressGrain();
// Tests only: a finer grain, for small tables to show it.
void SetProgressGrainForTests(const ProgressGrain& grain);

// Steps 1 and 2 of the protocol, without messages or the schema check.
// Leaves every work area closed.
MaintenanceReport RebuildDataFolder(bool pack, const MaintenanceProgress& progress = {},
                                    const RebuildProgress& rebuilt = {});

// The menu items: the "PARA PROSSEGUIR, TODOS DEVEM SAIR DO SISTEMA!"
// alert, the "AGUARDE..." lines on row 24, the work, the schema check, and
// the screen as it was. When another workstation is in, a message box says
// so and nothing is changed.
MaintenanceReport Reindexar();
MaintenanceReport Compactar();

}  // namespace vendarim::maintenance
