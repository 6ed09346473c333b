// Re-indexing and packing of the data folder against real tables: index
// files that missed records are rebuilt, deleted records leave, a table
// outside the catalogue keeps its own tags, and with another process in
// nothing at all changes.

#include "maintenance/maintenance_ops.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "dbf/cdx/cdx.h"
#include "dbf/table.h"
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

  OtherWorkstation other(Path("USUARIOS.DBF"));
  for (bool pack : {false, true}) {
    SCOPED_TRACE(pack ? "Compactar" : "Reindexar");
    snapshots_.clear();
    Keys({term::kKeyEnter, term::kKeyF12});  // the alert, then a look at the box
    MaintenanceReport r = pack ? Compactar() : Reindexar();
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.busy, "USUARIOS.DBF");
    EXPECT_TRUE(r.indexed.empty());
    EXPECT_TRUE(r.packed.empty());
    ASSERT_EQ(snapshots_.size(), 1u);
    EXPECT_TRUE(snapshots_[0].Shows("Outra estação está usando o arquivo USUARIOS.DBF."_cp));
    EXPECT_TRUE(snapshots_[0].Shows("Todos devem sair do sistema. Nada foi alterado."_cp));
    EXPECT_TRUE(IndexFiles() == indexes);
    EXPECT_EQ(Bytes("GRUPOUS.DBF"), groups);
    EXPECT_EQ(Bytes("USUARIOS.DBF"), users);
    EXPECT_TRUE(LeftOvers().empty());
    // The menu's tables are open again.
    EXPECT_NE(areas.Find("US"), nullptr);
    ASSERT_TRUE(areas.CloseAll().ok());
  }
}

}  // namespace
}  // namespace vendarim::maintenance
