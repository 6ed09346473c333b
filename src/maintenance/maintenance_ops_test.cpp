// Re-indexing and packing of the data folder against real tables: index
// files that missed records are rebuilt, deleted records leave, a table
// outside the catalogue keeps its own tags, and with another process in
// nothing at all changes.

#include "maintenance/maintenance_ops.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "dbf/cdx/cdx.h"
#include "dbf/cdx/write_fault.h"
#include "dbf/table.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "os/files.h"
#include "peers/child.h"
#include "runtime/data_folder_hold.h"
#include "runtime/access_tables.h"
#include "shell/menu_test_util.h"
#include "term/keys.h"

namespace vendarim::maintenance {
namespace {

using namespace vendarim::literals;
using expr::Value;

using shell::testing::OtherWorkstation;

class MaintenanceTest : public shell::testing::MenuFixture {
 protected:
  // Appends a user straight through the file layer, as a program that died
  // before updating the index would leave it.
  void AppendBehindTheIndex(const std::string& code) {
    (void)ui::TheWorkAreas().CloseAll();
    auto t = dbf::Table::Open(Path("USUARIOS.DBF"));
    ASSERT_TRUE(t.ok()) << t.status().ToString();
    dbf::Record rec(&(*t)->layout());
    rec.SetText(dbf::FindField((*t)->structure(), "CODIGO"), code);
    rec.SetText(dbf::FindField((*t)->structure(), "USUARIO"), "LOST" + code);
    ASSERT_TRUE((*t)->AppendRecord(rec, true).ok());
    ASSERT_TRUE((*t)->Commit().ok());
  }
  // Whether the users table's CODIGO order finds a code.
  bool UserIndexed(const std::string& code) {
    runtime::ReopenAccessTables();
    dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
    EXPECT_TRUE(us->Seek(Value::Text(code)).ok());
    return us->Found();
  }
  std::map<std::string, std::string> IndexFiles() {
    std::map<std::string, std::string> out;
    for (const std::string& f : Files())
      if (f.size() > 4 && f.substr(f.size() - 4) == ".CDX") out[f] = Bytes(f);
    return out;
  }
  std::vector<std::string> LeftOvers() {
    std::vector<std::string> out;
    for (const std::string& f : Files())
      if (f.rfind("IDX_", 0) == 0 || f.find("$") != std::string::npos) out.push_back(f);
    return out;
  }
};

TEST_F(MaintenanceTest, ReindexarRebuildsEveryIndexFileInPlace) {
  AppendBehindTheIndex("077");
  EXPECT_FALSE(UserIndexed("077"));
  const auto before = IndexFiles();

  Keys({term::kKeyEnter});  // the alert
  MaintenanceReport r = Reindexar();

  ASSERT_TRUE(r.done);
  EXPECT_TRUE(r.packed.empty());
  std::vector<std::string> expected;
  for (const auto& t : schema::Catalogue())
    if (!t.tags.empty()) expected.push_back(t.name + ".DBF");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> indexed = r.indexed;
  std::sort(indexed.begin(), indexed.end());
  EXPECT_EQ(indexed, expected);
  EXPECT_TRUE(UserIndexed("077"));
  EXPECT_EQ(IndexFiles().size(), before.size());
  EXPECT_TRUE(LeftOvers().empty());
  // The schema check ran and left the access tables open.
  for (const char* alias : {"UG", "GU", "AC", "US"}) {
    EXPECT_NE(ui::TheWorkAreas().Find(alias), nullptr) << alias;
  }
}

TEST_F(MaintenanceTest, CompactarRemovesDeletedRecordsAndTheIndexesFollow) {
  AddGroup("002", true, false, false, false, false);
  AddGroup("003", false, true, false, false, false);
  AddGroup("004", false, false, true, false, false);
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  ASSERT_TRUE(areas.SelectAlias("GU").ok());
  ASSERT_TRUE(areas.Current()->Seek(Value::Text("003")).ok());
  ASSERT_TRUE(ui::LockReg());
  ASSERT_TRUE(areas.Current()->Delete().ok());
  ASSERT_TRUE(areas.Current()->Unlock().ok());
  ASSERT_EQ(ReadTable("GRUPOUS").size(), 4u);

  Keys({term::kKeyEnter});
  MaintenanceReport r = Compactar();

  ASSERT_TRUE(r.done);
  auto rows = ReadTable("GRUPOUS");
  std::vector<std::string> codes;
  for (const auto& row : rows) {
    EXPECT_FALSE(row.deleted);
    codes.push_back(row.Get("CODGRUPO").text());
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"001", "002", "004"}));
  // Every table of the folder was packed; the index files point at the new
  // record numbers.
  EXPECT_EQ(r.packed.size(), schema::Catalogue().size());
  ASSERT_TRUE(ui::AbreDbf("GRUPOUS", "GU"));
  dbf::WorkArea* gu = areas.Find("GU");
  for (const char* code : {"001", "002", "004"}) {
    ASSERT_TRUE(gu->Seek(Value::Text(code)).ok());
    EXPECT_TRUE(gu->Found()) << code;
    EXPECT_EQ(gu->GetField("CODGRUPO")->text(), code);
  }
  EXPECT_EQ(*gu->OrdKeyCount(), 3u);
  EXPECT_TRUE(LeftOvers().empty());
  // Compactar ends with the settings table open, as the menu expects.
  EXPECT_NE(areas.Find("UG"), nullptr);
}

TEST_F(MaintenanceTest, CompactarWithoutAnyIndexFileBuildsThemAll) {
  const auto before = IndexFiles();
  ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
  for (const auto& [name, bytes] : before) ASSERT_EQ(unlink(Path(name).c_str()), 0);
  Keys({term::kKeyEnter});
  ASSERT_TRUE(Compactar().done);
  std::vector<std::string> names, expected;
  for (const auto& [name, bytes] : IndexFiles()) names.push_back(name);
  for (const auto& [name, bytes] : before) expected.push_back(name);
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(UserIndexed("001"));
}

TEST_F(MaintenanceTest, ATableOutsideTheCatalogueKeepsItsOwnTags) {
  WriteTable("EXTRA", {{"NOME", 'C', 10, 0}, {"VALOR", 'N', 5, 0}},
             {{Value::Text("CARLOS"), Value::Number(3)},
              {Value::Text("ANA"), Value::Number(1)},
              {Value::Text("BEATRIZ"), Value::Number(2)}},
             {1});
  {
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    ASSERT_TRUE(areas.Use("EXTRA", "EX", {.exclusive = true}).ok());
    dbf::OrderSpec spec;
    spec.tag = "NOME";
    spec.key = "NOME";
    spec.descending = true;
    ASSERT_TRUE(areas.Current()->OrdCreate(spec).ok());
    ASSERT_TRUE(areas.Close("EX").ok());
  }
  MaintenanceReport r = RebuildDataFolder(true);
  ASSERT_TRUE(r.done);
  auto rows = ReadTable("EXTRA");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Get("NOME").text(), "BEATRIZ   ");

  auto cdx = dbf::CdxFile::Open(Path("EXTRA.CDX"), true);
  ASSERT_TRUE(cdx.ok()) << cdx.status().ToString();
  ASSERT_EQ((*cdx)->tags().size(), 1u);
  EXPECT_EQ((*cdx)->tags()[0]->info().name, "NOME");
  EXPECT_TRUE((*cdx)->tags()[0]->info().descending);
  cdx->reset();

  dbf::WorkAreas& areas = ui::TheWorkAreas();
  ASSERT_TRUE(areas.Use("EXTRA", "EX").ok());
  ASSERT_TRUE(areas.Current()->OrdListAdd(Path("EXTRA.CDX")).ok());
  ASSERT_TRUE(areas.Current()->GoTop().ok());
  EXPECT_EQ(areas.Current()->GetField("NOME")->text(), "CARLOS    ");
  EXPECT_EQ(*areas.Current()->OrdKeyCount(), 2u);
}

// Another workstation in (a table open), or another station at the
// folder's maintenance (its day's archive and rebuild): nothing changes,
// and the box says which.
TEST_F(MaintenanceTest, WithAnotherWorkstationInNothingChanges) {
  AddGroup("002", true, false, false, false, false);
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  ASSERT_TRUE(areas.SelectAlias("GU").ok());
  ASSERT_TRUE(areas.Current()->Seek(Value::Text("002")).ok());
  ASSERT_TRUE(ui::LockReg());
  ASSERT_TRUE(areas.Current()->Delete().ok());
  ASSERT_TRUE(areas.Current()->Unlock().ok());
  AppendBehindTheIndex("077");
  // The child must not inherit this process's open tables (their locks
  // would go with it).
  ASSERT_TRUE(areas.CloseAll().ok());
  const auto indexes = IndexFiles();
  const std::string groups = Bytes("GRUPOUS.DBF");
  const std::string users = Bytes("USUARIOS.DBF");

  struct Case {
    const char* what;
    bool maintaining;
    bool unusable;  // this station cannot open the hold's file
    std::string busy;
    std::vector<std::string> said;
  } cases[] = {
      {"a table open", false, false, "USUARIOS.DBF",
       {"Outra estação está usando o arquivo USUARIOS.DBF."_cp,
        "Todos devem sair do sistema. Nada foi alterado."_cp}},
      {"the folder's maintenance", true, false, runtime::kMaintenanceLockFile,
       {"Outra estação está fazendo a manutenção da pasta de dados."_cp,
        "Tente de novo quando ela terminar. Nada foi alterado."_cp}},
      // Its name taken by a folder (the tests run as root, whom no mode
      // keeps out of a file), while another station holds the file.
      {"the hold's file out of this station's use", true, true,
       runtime::kMaintenanceLockFile,
       {"Não foi possível usar o arquivo VENDARIM.LCK da pasta de"_cp,
        "dados: o nome é de uma pasta, não de um arquivo."_cp, "Nada foi alterado."_cp}},
  };
  const std::string lock_file = Path(runtime::kMaintenanceLockFile);
  for (const Case& c : cases) {
    std::unique_ptr<OtherWorkstation> other;
    std::unique_ptr<shell::testing::OtherStationMaintaining> maintaining;
    if (c.maintaining) {
      maintaining = std::make_unique<shell::testing::OtherStationMaintaining>(dir_);
    } else {
      other = std::make_unique<OtherWorkstation>(Path("USUARIOS.DBF"));
    }
    if (c.unusable) {
      ASSERT_EQ(::unlink(lock_file.c_str()), 0);
      ASSERT_EQ(::mkdir(lock_file.c_str(), 0700), 0);
    }
    for (bool pack : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pack ? ", Compactar" : ", Reindexar"));
      snapshots_.clear();
      Keys({term::kKeyEnter, term::kKeyF12});  // the alert, then a look at the box
      MaintenanceReport r = pack ? Compactar() : Reindexar();
      EXPECT_FALSE(r.done);
      EXPECT_EQ(r.busy, c.busy);
      EXPECT_TRUE(r.indexed.empty());
      EXPECT_TRUE(r.packed.empty());
      ASSERT_EQ(snapshots_.size(), 1u);
      for (const std::string& line : c.said) EXPECT_TRUE(snapshots_[0].Shows(line)) << line;
      EXPECT_TRUE(IndexFiles() == indexes);
      EXPECT_EQ(Bytes("GRUPOUS.DBF"), groups);
      EXPECT_EQ(Bytes("USUARIOS.DBF"), users);
      EXPECT_TRUE(LeftOvers().empty());
      // The menu's tables are open again.
      EXPECT_NE(areas.Find("US"), nullptr);
      ASSERT_TRUE(areas.CloseAll().ok());
    }
    if (c.unusable) ASSERT_EQ(::rmdir(lock_file.c_str()), 0);
  }
}

// Runs "Reindexar"'s work in a child process, killed (SIGKILL) before its
// k-th write to a table or index file (0: never). Gives the child's writes
// when it ran to the end, -1 when it was killed.
long RebuildKilledAt(long k) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  testpeers::Child child;
  const pid_t pid = child.Fork();
  if (pid == 0) {
    ::close(fds[0]);
    dbf::WritesSeen() = 0;
    dbf::KillAtWrite(k);
    MaintenanceReport r = RebuildDataFolder(false);
    const long writes = r.done ? dbf::WritesSeen() : -2;
    (void)!::write(fds[1], &writes, sizeof writes);
    ::_exit(0);
  }
  ::close(fds[1]);
  long writes = -1;
  if (::read(fds[0], &writes, sizeof writes) != sizeof writes) writes = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) EXPECT_EQ(WTERMSIG(status), SIGKILL);
  return writes;
}

// A rebuild killed anywhere leaves the data folder as the next start can
// use it: the start removes what the dead build left beside the index
// files, so no file but the tables, memos and index files of the catalogue
// stays (an index under a name of its own would go into every backup, and
// a restore refuses an archive with a file that is no table's), and a
// backup taken then restores.
TEST_F(MaintenanceTest, ARebuildKilledAnywhereLeavesNothingBehindAndBacksUp) {
  ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
  const long writes = RebuildKilledAt(0);
  ASSERT_GT(writes, 0);
  ASSERT_TRUE(os::MakeDirectories(Path("BAK"), 0777).ok());
  std::set<std::string> catalogue;
  for (const auto& t : schema::Catalogue()) {
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) catalogue.insert(t.name + ext);
  }
  for (const std::string& f : Files()) catalogue.insert(f);  // BAK, settings
  // About a hundred points, at gaps of 1 to 11 writes that vary from one
  // table's build to the next, and the last write.
  for (long k = 1; k <= writes; k = k < writes ? std::min(writes, k + 1 + k * 7919 % 11) : writes + 1) {
    SCOPED_TRACE("killed at write " + std::to_string(k) + " of " + std::to_string(writes));
    ASSERT_EQ(RebuildKilledAt(k), -1);
    // The next start: its schema check under the maintenance hold, which
    // the killed rebuild's file of goes with.
    {
      runtime::MaintenanceHold hold = runtime::MaintenanceHold::Try();
      ASSERT_TRUE(hold.held());
      (void)schema::CriaDbf();
    }
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
    for (const std::string& f : Files()) {
      EXPECT_TRUE(catalogue.count(f)) << f;
    }
    if (k % 5 != 1 && k != writes) continue;
    const std::string zip = Path("BAK/BACKUP01.ZIP");
    ASSERT_TRUE(WriteBackupArchive(zip, BackupFiles(dir_, ""), "").ok());
    RestoreOutcome r = RestoreArchive(zip, "", "");
    EXPECT_TRUE(r.status.ok()) << r.status.ToString() << " " << r.entry;
    ASSERT_EQ(::unlink(zip.c_str()), 0);
    (void)schema::CriaDbf();
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
  }
  EXPECT_TRUE(UserIndexed("001"));
}

}  // namespace
}  // namespace vendarim::maintenance
