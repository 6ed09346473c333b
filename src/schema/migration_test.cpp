// ATUALIZA through the schema check on real folders: conversions, renamed
// and dropped fields, memos; a migration killed while it copies or while it
// replaces the files; a failing copy; a table held open by another process;
// the progress box of UPDATING.
#include "schema/migration.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/cdx/cdx.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "schema/catalogue.h"
#include "schema/compare.h"
#include "schema/schema_check.h"
#include "schema/schema_test_util.h"
#include "term/colour.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/error_dialog.h"
#include "ui/tables.h"

namespace vendarim::schema {
namespace {

using namespace vendarim::literals;
using base::Date;
using expr::Value;

class MigrationTest : public testing::SchemaTest {
 protected:
  // A data folder made by the schema check, then tables of old layouts.
  void SetUp() override {
    SchemaTest::SetUp();
    CriaDbf();
    (void)ui::TheWorkAreas().CloseAll();
  }
  void WriteOldGrupos(int rows) {
    std::vector<std::vector<Value>> data;
    for (int i = 1; i <= rows; ++i)
      data.push_back({Value::Text(std::to_string(i)), Value::Text("GRUPO " + std::to_string(i))});
    WriteTable("GRUPOS", {{"GRUPO", 'C', 2, 0}, {"NOME", 'C', 35, 0}}, data);
  }
  void WriteOldTermos() {
    WriteTable("TERMOS",
               {{"CTR", 'C', 5, 0}, {"TA", 'C', 3, 0}, {"DATA", 'D', 8, 0}, {"OBJETO", 'M', 10, 0}},
               {{Value::Text("00124"), Value::Text("1"), Value::FromDate(Date::FromYmd(2024, 2, 1)),
                 Value::Text("Troca do objeto: "_cp + std::string(300, 'x'))},
                {Value::Text("00224"), Value::Text("2"), Value::FromDate(Date::FromYmd(2024, 3, 1)),
                 Value::Text("")},
                {Value::Text("00324"), Value::Text("3"), Value::FromDate(Date::FromYmd(2024, 4, 1)),
                 Value::Text("Acréscimo de 10%"_cp)}});
  }
  void ExpectTermosMigrated() {
    EXPECT_EQ(StructureOf("TERMOS"), ToStructure(*FindTable("TERMOS")));
    auto rows = ReadTable("TERMOS");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Get("OBJETO").text(), "Troca do objeto: "_cp + std::string(300, 'x'));
    EXPECT_EQ(rows[1].Get("OBJETO").text(), "");
    EXPECT_EQ(rows[2].Get("OBJETO").text(), "Acréscimo de 10%"_cp);
    EXPECT_EQ(rows[2].Get("TA").text(), "3    ");
    EXPECT_EQ(rows[2].Get("DATA").date(), Date::FromYmd(2024, 4, 1));
    auto cdx = dbf::CdxFile::Open(Path("TERMOS.CDX"), true);
    ASSERT_TRUE(cdx.ok());
    EXPECT_EQ((*cdx)->tags().size(), 4u);
  }
  void ExpectNoWorkFiles() {
    for (const std::string& f : Files()) EXPECT_FALSE(f.starts_with("MIG_")) << f;
  }
  // Runs the schema check in a child process that the probe may end; returns
  // the wait status.
  int RunChild(std::function<void(std::string_view, uint32_t)> probe) {
    (void)ui::TheWorkAreas().CloseAll();
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      SetMigrationProbe(std::move(probe));
      ui::SetExitProcedure([] { _exit(3); });
      CriaDbf();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

TEST_F(MigrationTest, EveryRecordArrivesWithItsConvertedValues) {
  // GRUPOS: the group number was text, the name was NOME; one row deleted.
  WriteTable("GRUPOS", {{"GRUPO", 'C', 2, 0}, {"NOME", 'C', 35, 0}},
             {{Value::Text("01"), Value::Text("OBRAS")},
              {Value::Text("07"), Value::Text("APAGADO")},
              {Value::Text("12"), Value::Text("SERVIÇOS"_cp)}},
             {1});
  // SOCIOS: the date and the quota were text, CPF a number, OBS is gone,
  // FUNCAO and IDADE are new.
  WriteTable("SOCIOS",
             {{"CNPJ", 'C', 14, 0},
              {"NOME", 'C', 20, 0},
              {"CPF", 'N', 11, 0},
              {"DESDE", 'C', 10, 0},
              {"QUOTAS", 'C', 8, 0},
              {"OBS", 'C', 10, 0}},
             {{Value::Text("12345678000199"), Value::Text("ANA"), Value::Number(12345678901),
               Value::Text("15/03/2020"), Value::Text("12.5"), Value::Text("X")},
              {Value::Text("12345678000199"), Value::Text("JOÃO"_cp), Value::Number(1),
               Value::Text("31/12/99"), Value::Text(" -3.25"), Value::Text("Y")}});
  WriteOldTermos();
  const std::string untouched = Bytes("PROCESSO.DBF");

  // Ok at the notice of each of the three tables.
  backend_->FeedKeys({term::kKeyEnter, term::kKeyEnter, term::kKeyEnter});
  SchemaCheckReport report = CriaDbf();
  EXPECT_EQ(std::set<std::string>(report.migrated.begin(), report.migrated.end()),
            (std::set<std::string>{"SOCIOS", "GRUPOS", "TERMOS"}));
  EXPECT_EQ(Bytes("PROCESSO.DBF"), untouched);

  auto grupos = ReadTable("GRUPOS");
  EXPECT_EQ(StructureOf("GRUPOS"), ToStructure(*FindTable("GRUPOS")));
  ASSERT_EQ(grupos.size(), 2u);
  EXPECT_EQ(grupos[0].Get("GRUPO").number(), 1);
  EXPECT_EQ(grupos[0].Get("NOMEGRP").text().substr(0, 5), "OBRAS");
  EXPECT_EQ(grupos[1].Get("GRUPO").number(), 12);
  EXPECT_EQ(grupos[1].Get("NOMEGRP").text().substr(0, 8), "SERVIÇOS"_cp);
  EXPECT_FALSE(grupos[1].deleted);

  auto socios = ReadTable("SOCIOS");
  ASSERT_EQ(socios.size(), 2u);
  EXPECT_EQ(socios[0].Get("NOME").text(), "ANA" + std::string(32, ' '));
  EXPECT_EQ(socios[0].Get("DESDE").date(), Date::FromYmd(2020, 3, 15));
  EXPECT_DOUBLE_EQ(socios[0].Get("QUOTAS").number(), 12.5);
  EXPECT_EQ(socios[0].Get("CPF").text(), std::string(11, ' '));  // number to text: dropped
  EXPECT_EQ(socios[0].Get("FUNCAO").text(), std::string(20, ' '));
  EXPECT_EQ(socios[1].Get("DESDE").date(), Date::FromYmd(1999, 12, 31));
  EXPECT_DOUBLE_EQ(socios[1].Get("QUOTAS").number(), -3.25);

  ExpectTermosMigrated();
  ExpectNoWorkFiles();
  for (const char* t : {"GRUPOS", "SOCIOS"}) EXPECT_TRUE(Exists(std::string(t) + ".CDX")) << t;

  // Debian's reader sees the new tables and the memo texts.
  std::string out = testing::RunPython(
      "from dbfread import DBF\n"
      "t = DBF('" + dir_ + "/TERMOS.DBF', encoding='cp850')\n"
      "print([len(r['OBJETO'] or '') for r in t])\n"
      "g = DBF('" + dir_ + "/GRUPOS.DBF', encoding='cp850')\n"
      "print([(r['GRUPO'], r['NOMEGRP']) for r in g])\n");
  EXPECT_EQ(out, "[317, 0, 16]\n[(1, 'OBRAS'), (12, 'SERVIÇOS')]\n");
}

TEST_F(MigrationTest, KilledWhileCopyingLeavesTheOldTableAndTheNextStartMigrates) {
  WriteOldGrupos(5);
  const std::string before = Bytes("GRUPOS.DBF");
  const std::string index_before = Bytes("GRUPOS.CDX");
  int status = RunChild([](std::string_view stage, uint32_t n) {
    if (stage == "copy" && n == 3) raise(SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Bytes("GRUPOS.DBF"), before);
  EXPECT_EQ(Bytes("GRUPOS.CDX"), index_before);
  EXPECT_TRUE(Exists("MIG_GRUPOS.DBF"));  // the unfinished copy
  EXPECT_FALSE(Exists("MIG_GRUPOS.OK"));

  backend_->FeedKeys({term::kKeyEnter});  // Ok at the notice
  SchemaCheckReport report = CriaDbf();
  EXPECT_EQ(report.migrated, std::vector<std::string>{"GRUPOS"});
  auto rows = ReadTable("GRUPOS");
  ASSERT_EQ(rows.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i].Get("GRUPO").number(), i + 1);
  ExpectNoWorkFiles();
}

TEST_F(MigrationTest, KilledWhileReplacingTheFilesIsFinishedByTheNextStart) {
  struct Case {
    const char* table;
    const char* stage;
  };
  for (const Case c : {Case{"GRUPOS", "marker"}, Case{"TERMOS", "marker"},
                       Case{"TERMOS", "memo"}, Case{"TERMOS", "table"}}) {
    SCOPED_TRACE(std::string(c.table) + " " + c.stage);
    std::string table = c.table;
    if (table == "GRUPOS") {
      WriteOldGrupos(4);
    } else {
      WriteOldTermos();
    }
    int status = RunChild([&](std::string_view stage, uint32_t) {
      if (stage == c.stage) raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Exists("MIG_" + table + ".OK"));

    SchemaCheckReport report = CriaDbf();
    EXPECT_TRUE(report.migrated.empty());  // finished, nothing left to copy
    if (table == "GRUPOS") {
      EXPECT_EQ(StructureOf("GRUPOS"), ToStructure(*FindTable("GRUPOS")));
      EXPECT_EQ(ReadTable("GRUPOS").size(), 4u);
    } else {
      ExpectTermosMigrated();
    }
    EXPECT_TRUE(Exists(table + ".CDX"));
    ExpectNoWorkFiles();
    (void)ui::TheWorkAreas().CloseAll();
  }
}

TEST_F(MigrationTest, TheNewFilesKeepTheModeOfTheOldOnes) {
  WriteOldTermos();
  ASSERT_EQ(chmod(Path("TERMOS.DBF").c_str(), 0604), 0);
  ASSERT_EQ(chmod(Path("TERMOS.FPT").c_str(), 0660), 0);
  backend_->FeedKeys({term::kKeyEnter});  // Ok at the notice
  SchemaCheckReport report = CriaDbf();
  EXPECT_EQ(report.migrated, std::vector<std::string>{"TERMOS"});
  struct stat st;
  ASSERT_EQ(stat(Path("TERMOS.DBF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ASSERT_EQ(stat(Path("TERMOS.FPT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

TEST_F(MigrationTest, AFailingCopyLeavesTheOldTableAndRemovesTheCopy) {
  WriteOldTermos();
  // The second amendment's memo pointer runs past the end of the memo file.
  {
    auto t = dbf::Table::Open(Path("TERMOS.DBF"), {.exclusive = true});
    ASSERT_TRUE(t.ok());
    dbf::Record rec;
    ASSERT_TRUE((*t)->ReadRecord(2, &rec).ok());
    rec.SetMemoBlock(3, 999999);
    ASSERT_TRUE((*t)->WriteRecord(2, rec).ok());
  }
  const std::string before = Bytes("TERMOS.DBF");
  const std::string memo_before = Bytes("TERMOS.FPT");
  ASSERT_EQ(chdir(dir_.c_str()), 0);  // error.log goes to the current folder
  int status = RunChild(nullptr);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);  // the program ended
  EXPECT_EQ(Bytes("TERMOS.DBF"), before);
  EXPECT_EQ(Bytes("TERMOS.FPT"), memo_before);
  EXPECT_NE(Bytes("error.log").find("TERMOS"), std::string::npos);
  ExpectNoWorkFiles();
}

TEST_F(MigrationTest, ATableDamagedBeforeItsExclusiveOpenEndsInTheErrorDialog) {
  // The stored structure is read, then, while the backup step runs, the
  // table's header is damaged (an unknown field type); the exclusive open
  // that follows refuses it, and that ends the program through the error
  // dialog, with nothing written beside the table.
  WriteOldGrupos(3);
  std::string damaged = Bytes("GRUPOS.DBF");
  damaged[32 + 11] = 'X';  // the type of the first field
  const std::string path = Path("GRUPOS.DBF");
  ASSERT_EQ(chdir(dir_.c_str()), 0);  // error.log goes to the current folder
  (void)ui::TheWorkAreas().CloseAll();
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    ui::SetExitProcedure([] { _exit(3); });
    expr::Interpreter::Get().registry().Register(
        "ATUALIZABKP", [&](expr::Args) -> Result<Value> {
          FILE* f = std::fopen(path.c_str(), "wb");
          std::fwrite(damaged.data(), 1, damaged.size(), f);
          std::fclose(f);
          return Value();
        });
    backend_->FeedKeys({term::kKeyEnter});  // Ok at the notice
    Atualiza(ToStructure(*FindTable("GRUPOS")), "GRUPOS", "", nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);  // the program ended
  EXPECT_EQ(Bytes("GRUPOS.DBF"), damaged);
  EXPECT_NE(Bytes("error.log").find("GRUPOS.DBF: field GRUPO has the unknown type X"),
            std::string::npos);
  ExpectNoWorkFiles();
}

TEST_F(MigrationTest, GivingUpAtAFailedRenameLeavesTheOldTable) {
  // The new structure has a memo file, and the memo file's name is taken by
  // a folder, so its rename fails; Esc at the alert gives up.
  WriteTable("XTESTE", {{"A", 'C', 5, 0}}, {{Value::Text("um")}, {Value::Text("dois")}});
  ASSERT_EQ(mkdir(Path("XTESTE.FPT").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("XTESTE.FPT/x").c_str(), 0755), 0);
  const std::string before = Bytes("XTESTE.DBF");
  (void)ui::TheWorkAreas().CloseAll();
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    ui::SetExitProcedure([] { _exit(3); });
    Renames none;
    Atualiza({{"A", 'C', 5, 0}, {"OBS", 'M', 10, 0}}, "XTESTE", "", &none);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(Bytes("XTESTE.DBF"), before);
  ExpectNoWorkFiles();
}

TEST_F(MigrationTest, WaitsWhileAnotherProcessHasTheTableOpen) {
  WriteOldGrupos(3);
  base::Clock::UseSystem();  // the box's wait really passes
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  testpeers::Child child;
  pid_t pid = child.Fork();
  if (pid == 0) {
    auto t = dbf::Table::Open(Path("GRUPOS.DBF"));
    (void)!write(ready[1], t.ok() ? "y" : "n", 1);
    usleep(1500 * 1000);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  backend_->FeedKeys({term::kKeyEnter});  // Ok at the notice
  SchemaCheckReport report = CriaDbf();
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_GE(report.waits, 1);
  EXPECT_EQ(report.migrated, std::vector<std::string>{"GRUPOS"});
  EXPECT_EQ(ReadTable("GRUPOS").size(), 3u);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(MigrationTest, ProgressBox) {
  term::HeadlessBackend& b = *backend_;
  auto attr = [](const char* pair) { return *term::ParseColourPair(pair); };
  expr::Interpreter::Get().names().SetPublic("XOPERADOR", Value::Text(""));
  term::TheScreen().SetColor("W/N");
  term::TheScreen().Clear();
  term::TheScreen().SetColor("N/W");
  Updating("GRUPOS", 30, 60);
  EXPECT_EQ(b.Text(17, 9, 34), "Atualizando: GRUPOS" + std::string(15, ' '));
  EXPECT_EQ(b.AttrAt(17, 9), attr("W+/N"));  // before login
  EXPECT_NE(b.Text(18, 9, 63).find("50%"), std::string::npos);
  EXPECT_EQ(b.Char(18, 9), '\xDA');
  EXPECT_EQ(b.Char(20, 71), '\xD9');
  EXPECT_EQ(b.AttrAt(18, 9), attr("W/B"));
  EXPECT_EQ(b.Text(19, 10, 60), std::string(30, '\xDB') + std::string(30, '\xB1'));
  EXPECT_EQ(b.AttrAt(19, 10), attr("W+/BG"));
  EXPECT_EQ(b.AttrAt(19, 69), attr("W+/BG"));
  EXPECT_EQ(b.AttrAt(21, 11), attr("N+/N"));  // W/N in the shadow below
  EXPECT_EQ(term::ColourPairText(term::TheScreen().Colour()), "N/W");  // colour restored

  expr::Interpreter::Get().names().SetPublic("XOPERADOR", Value::Text("001"));
  Updating("GRUPOS", 1, 3);
  EXPECT_EQ(b.AttrAt(17, 9), attr("W+/W"));
  EXPECT_NE(b.Text(18, 9, 63).find("33%"), std::string::npos);
  EXPECT_EQ(b.Text(19, 10, 21), std::string(20, '\xDB') + "\xB1");

  Updating("GRUPOS", 3, 3);
  std::string done = "Atualização completa!"_cp;
  EXPECT_EQ(b.Text(19, 10, 19), std::string(19, '\xDB'));
  EXPECT_EQ(b.Text(19, 29, 21), done);
  EXPECT_EQ(b.AttrAt(19, 29), attr("B/W+*"));
  EXPECT_EQ(b.Text(19, 50, 20), std::string(20, '\xDB'));
  EXPECT_NE(b.Text(18, 9, 63).find("100%"), std::string::npos);
}

}  // namespace
}  // namespace vendarim::schema
