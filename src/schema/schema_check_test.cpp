// CRIADBF on real folders: an empty folder gets every table, memo, index
// file, tag and seed of the catalogue; later runs rebuild what is missing,
// damaged or due by the data version, and never migrate data newer than the
// program.
#include "schema/schema_check.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "base/clock.h"
#include "dbf/cdx/cdx.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "schema/catalogue.h"
#include "schema/compare.h"
#include "term/terminal.h"
#include "schema/schema_test_util.h"
#include "ui/error_dialog.h"
#include "ui/tables.h"

namespace vendarim::schema {
namespace {

using expr::Value;
using testing::RunPython;

// Fixture for the schema check's tests; its helpers put the catalogue and the index files on disk
// in the same "NAME|KEY|FOR" form, so one vector comparison checks the tags, their order and their
// conditions together.
class SchemaCheckTest : public testing::SchemaTest {
 protected:
  // Tags of an index file as "NAME|KEY|FOR" lines.
  std::vector<std::string> TagsOf(const std::string& table) {
    std::vector<std::string> out;
    // A file that cannot be opened gives an empty list, so the caller's comparison with the
    // catalogue fails instead of the test stopping here.
    auto f = dbf::CdxFile::Open(Path(table + ".CDX"), true);
    EXPECT_TRUE(f.ok()) << table << ": " << f.status().ToString();
    if (!f.ok()) return out;
    // Check() also tests the file's pages, so an index file with the right tags but damaged pages
    // still fails the test.
    EXPECT_TRUE((*f)->Check().ok()) << table;
    for (dbf::CdxTag* t : (*f)->tags())
      out.push_back(t->info().name + "|" + t->info().key_expr + "|" + t->info().for_expr);
    return out;
  }
  std::vector<std::string> CatalogueTags(const TableDef& t) {
    std::vector<std::string> out;
    for (const TagDef& g : t.tags) out.push_back(g.name + "|" + g.key + "|" + g.for_cond);
    return out;
  }
  // The report's lists come in the order of the run; a set compares only which tables are named.
  std::set<std::string> Set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }
};

// One run on an empty folder must produce every table, index file, seed and the settings record,
// leave the access tables open, and write files an outside reader accepts.
TEST_F(SchemaCheckTest, EmptyFolderGetsTheWholeCatalogue) {
  SchemaCheckReport report = CriaDbf();
  // All 26 catalogue tables are counted here, UNIDADE included, although its record is not counted
  // among the seeds below.
  EXPECT_EQ(report.created.size(), 26u);
  EXPECT_EQ(Set(report.seeded), (std::set<std::string>{"USUARIOS", "GRUPOUS"}));
  EXPECT_TRUE(report.migrated.empty());
  EXPECT_FALSE(report.data_newer);

  int index_files = 0;
  for (const TableDef& t : Catalogue()) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(Exists(t.name + ".DBF"));
    EXPECT_EQ(StructureOf(t.name), ToStructure(t));
    EXPECT_EQ(Exists(t.name + ".FPT"), t.has_memo());
    if (t.tags.empty()) {
      EXPECT_FALSE(Exists(t.name + ".CDX"));
    } else {
      ++index_files;
      EXPECT_EQ(TagsOf(t.name), CatalogueTags(t));
    }
  }
  // One catalogue table has no tags, and the loop above checks that it gets no index file.
  EXPECT_EQ(index_files, 25);
  // Nothing of the work files is left behind.
  for (const std::string& f : Files()) {
    EXPECT_TRUE(f.ends_with(".DBF") || f.ends_with(".CDX") || f.ends_with(".FPT")) << f;
    EXPECT_FALSE(f.starts_with("NEW_") || f.starts_with("IDX_") || f.starts_with("MIG_")) << f;
  }

  // Seeds and the settings record.
  auto users = ReadTable("USUARIOS");
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].Get("USUARIO").text(), "SUPERVISOR");
  EXPECT_EQ(users[0].Get("CODIGO").text(), "001");
  EXPECT_EQ(users[0].Get("GRUPO").text(), "001");
  EXPECT_TRUE(users[0].Get("ATIVO").logical());
  // The seed's empty password and LAST_USER are stored blank-padded to their field widths of 10
  // and 3.
  EXPECT_EQ(users[0].Get("SENHA").text(), std::string(10, ' '));
  EXPECT_EQ(users[0].Get("LAST_USER").text(), "   ");
  auto groups = ReadTable("GRUPOUS");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].Get("CODGRUPO").text(), "001");
  EXPECT_EQ(groups[0].Get("NOME").text().substr(0, 10), "SUPERVISOR");
  for (const char* right : {"CONSULTAR", "INSERIR", "ALTERAR", "EXCLUIR", "IMPRIMIR"})
    EXPECT_TRUE(groups[0].Get(right).logical()) << right;
  auto settings = ReadTable("UNIDADE");
  ASSERT_EQ(settings.size(), 1u);
  // Equals CVERSAO, which SetUp sets to "1.59".
  EXPECT_DOUBLE_EQ(settings[0].Get("VERSAODBF").number(), 1.59);
  // SetUp left XOPERADOR empty, so the check must have set it.
  EXPECT_EQ(expr::Interpreter::Get().names().Text("XOPERADOR"), "001");

  // The access tables are open, the user related to the group.
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  for (const char* alias : {"UG", "GU", "AC", "US"}) EXPECT_NE(areas.Find(alias), nullptr);
  // US is left on its first order, CODIGO.
  EXPECT_EQ(areas.Find("US")->OrdName(1), "CODIGO");
  // US stands on the seed user, so through the relation GU must stand on that user's group 001.
  auto group = areas.Find("GU")->GetField("CODGRUPO");
  ASSERT_TRUE(group.ok());
  EXPECT_EQ(group->text(), "001");
  // An alias outside the four access tables must be closed at the end.
  EXPECT_EQ(areas.Find("TA"), nullptr);

  // Debian's reader reads every table with its memo file.
  std::ostringstream py;
  // The script prints one line per table: its name, its record count and its fields as "NAME TYPE
  // LEN DEC", joined by commas and decoded as cp850.
  py << "import glob, os\nfrom dbfread import DBF\n"
     << "for p in sorted(glob.glob('" << dir_ << "/*.DBF')):\n"
     << "  t = DBF(p, encoding='cp850', load=True)\n"
     << "  print(os.path.basename(p)[:-4], len(t.records), ','.join('%s %s %d %d' % (f.name, "
        "f.type, f.length, f.decimal_count) for f in t.fields))\n";
  std::string out = RunPython(py.str());
  // rfind at position 0 only tests whether the output begins with ERROR.
  ASSERT_EQ(out.rfind("ERROR", 0), std::string::npos) << out;
  std::istringstream lines(out);
  std::string name;
  int read = 0;
  // Each line is read as a name, a count, and the rest of the line as the field list.
  while (lines >> name) {
    std::string count, fields;
    lines >> count >> std::ws;
    std::getline(lines, fields);
    const TableDef* t = FindTable(name);
    ASSERT_NE(t, nullptr) << name;
    std::string expected;
    for (const FieldDef& f : t->fields) {
      if (!expected.empty()) expected += ",";
      expected += f.name + " " + f.type + " " + std::to_string(f.len) + " " + std::to_string(f.dec);
    }
    EXPECT_EQ(fields, expected) << name;
    // UNIDADE also holds one record, its settings record, though it is not in the report's seeds.
    bool seeded = name == "USUARIOS" || name == "GRUPOUS" || name == "UNIDADE";
    EXPECT_EQ(count, seeded ? "1" : "0") << name;
    ++read;
  }
  // The reader must have read every one of the 26 tables.
  EXPECT_EQ(read, 26);
}

// The cases run one after another on the same folder. With VERSAODBF at 0 only GESTAO is rebuilt;
// at 1.46 GESTAO, TERMOS and USUARIOS are; at 1.47 and at 1.59 none is. So the conditions of
// TERMOS and USUARIOS hold at 1.46 but not at 0.
TEST_F(SchemaCheckTest, RebuildsByDataVersion) {
  CriaDbf();
  struct Case {
    double version;
    std::set<std::string> rebuilt;
  };
  const Case cases[] = {
      {0, {"GESTAO"}},
      {1.46, {"GESTAO", "TERMOS", "USUARIOS"}},
      {1.47, {}},
      {1.59, {}},
  };
  for (const Case& c : cases) {
    // SetDataVersion first closes every area, since the previous run left UNIDADE open as UG.
    SetDataVersion(c.version);
    SchemaCheckReport report = CriaDbf();
    EXPECT_EQ(Set(report.indexed), c.rebuilt) << c.version;
    // A rebuild by version alone never creates or seeds a table, and with no other process nothing
    // is waited for.
    EXPECT_TRUE(report.created.empty());
    EXPECT_TRUE(report.seeded.empty());
    EXPECT_EQ(report.waits, 0);
  }
  // TERMOS keeps its four tags through the rebuilds.
  EXPECT_EQ(TagsOf("TERMOS").size(), 4u);
}

TEST_F(SchemaCheckTest, MissingDamagedAndForeignIndexFilesAreRebuilt) {
  CriaDbf();
  (void)ui::TheWorkAreas().CloseAll();
  // Records, so that a rebuilt tag has entries to hold.
  const TableDef& pro = *FindTable("PROCESSO");
  std::vector<std::vector<Value>> rows;
  // The numbers run 3, 2, 1 in record order, so an index on the number must put record 3 first.
  for (int i = 3; i >= 1; --i) {
    std::vector<Value> row(pro.fields.size());
    row[0] = Value::Text("PREGÃO");
    row[2] = Value::Number(i);
    row[4] = Value::Text("2026");
    rows.push_back(row);
  }
  WriteTable("PROCESSO", ToStructure(pro), rows);
  WriteTable("LOTES", ToStructure(*FindTable("LOTES")), {});
  ASSERT_EQ(unlink(Path("PROCESSO.CDX").c_str()), 0);
  // LOTES: garbage over the tag directory.
  int fd = open(Path("LOTES.CDX").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // 1024 junk bytes from offset 0, written over the tag directory.
  std::string junk(1024, '\x5A');
  ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), 0), 1024);
  close(fd);
  // CADLIC: an index file that holds other tags than the catalogue's.
  {
    // CADLIC gets an index file holding only a CNPJ tag, so the file is whole but its tags differ
    // from the catalogue's.
    ASSERT_TRUE(ui::TheWorkAreas().Use(Path("CADLIC.DBF"), "X", {.exclusive = true}).ok());
    ASSERT_EQ(unlink(Path("CADLIC.CDX").c_str()), 0);
    dbf::OrderSpec spec;
    spec.tag = "CNPJ";
    spec.key = "CNPJ";
    ASSERT_TRUE(ui::TheWorkAreas().Find("X")->OrdCreate(spec).ok());
    ASSERT_TRUE(ui::TheWorkAreas().Close("X").ok());
  }

  // TERMOS: a writer died half-way through a change of its index file.
  testpeers::Child child;
  pid_t pid = child.Fork();
  // The child opens TERMOS.CDX for writing, starts a change and kills itself, leaving the change
  // marked as begun; if the open or the start fails it exits normally, which the WIFSIGNALED check
  // below catches.
  if (pid == 0) {
    auto f = dbf::CdxFile::Open(Path("TERMOS.CDX"), false);
    if (f.ok() && (*f)->BeginUpdate().ok()) raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));

  // A missing, an unreadable, a foreign and a half-changed index file must each be rebuilt.
  SchemaCheckReport report = CriaDbf();
  EXPECT_EQ(Set(report.indexed),
            (std::set<std::string>{"PROCESSO", "LOTES", "CADLIC", "TERMOS"}));
  for (const char* t : {"PROCESSO", "LOTES", "CADLIC", "TERMOS"})
    EXPECT_EQ(TagsOf(t), CatalogueTags(*FindTable(t))) << t;
  {
    auto f = dbf::CdxFile::Open(Path("TERMOS.CDX"), true);
    ASSERT_TRUE(f.ok()) << f.status().ToString();
    // The rebuilt file no longer carries the mark of the killed writer.
    EXPECT_FALSE((*f)->HalfChanged());
  }
  // The rebuilt first tag orders the processes by number.
  ASSERT_TRUE(ui::TheWorkAreas().Use("PROCESSO", "PRO").ok());
  dbf::WorkArea* area = ui::TheWorkAreas().Find("PRO");
  ASSERT_TRUE(area->OrdListAdd(Path("PROCESSO.CDX")).ok());
  ASSERT_TRUE(area->SetOrder(1).ok());
  ASSERT_TRUE(area->GoTop().ok());
  // Record 3 holds number 1, so it comes first in the rebuilt order.
  EXPECT_EQ(area->RecNo(), 3u);
  auto n = area->OrdKeyCount();
  ASSERT_TRUE(n.ok());
  // All three records are in the tag.
  EXPECT_EQ(*n, 3u);
}

// VERSAODBF 9.99 is above CVERSAO 1.59. GRUPOS gets an extra third field, and PLANO and its index
// file are removed.
TEST_F(SchemaCheckTest, DataNewerThanTheProgramIsNeverMigrated) {
  CriaDbf();
  SetDataVersion(9.99);
  // A newer program's GRUPOS, with a field this one does not know.
  dbf::Structure newer = ToStructure(*FindTable("GRUPOS"));
  newer.insert(newer.begin() + 2, {"CORES", 'C', 10, 0});
  WriteTable("GRUPOS", newer, {{Value::Number(1), Value::Text("OBRAS"), Value::Text("AZUL")}});
  ASSERT_EQ(unlink(Path("PLANO.DBF").c_str()), 0);
  ASSERT_EQ(unlink(Path("PLANO.CDX").c_str()), 0);

  SchemaCheckReport report = CriaDbf();
  EXPECT_TRUE(report.data_newer);
  EXPECT_TRUE(report.migrated.empty());
  // A missing table is still created, here as the only one, and it gets its index file.
  EXPECT_EQ(report.created, std::vector<std::string>{"PLANO"});
  EXPECT_EQ(StructureOf("GRUPOS"), newer);
  // The field unknown to this program keeps its value, blank-padded to its width of 10.
  EXPECT_EQ(ReadTable("GRUPOS")[0].Get("CORES").text(), "AZUL      ");
  EXPECT_TRUE(Exists("PLANO.CDX"));
}

// LOTES is given an older structure and loses its index file; USUARIOS keeps a user but not the
// supervisor; GRUPOUS is removed with its index file.
TEST_F(SchemaCheckTest, CreateModeTablesKeepTheirStructureAndSeedsComeOnlyWithNewTables) {
  CriaDbf();
  (void)ui::TheWorkAreas().CloseAll();
  dbf::Structure old_lotes = {{"MODALIDADE", 'C', 20, 0}, {"NUMERO", 'N', 3, 0},
                              {"COMPL", 'C', 1, 0},       {"ANO", 'C', 4, 0},
                              {"ITEMLOTE", 'N', 3, 0}};
  WriteTable("LOTES", old_lotes, {});
  ASSERT_EQ(unlink(Path("LOTES.CDX").c_str()), 0);
  // The supervisor user deleted; the group table lost.
  WriteTable("USUARIOS", ToStructure(*FindTable("USUARIOS")),
             {{Value::Text("002"), Value::Text("MARIA")}});
  for (const char* f : {"GRUPOUS.DBF", "GRUPOUS.CDX"}) ASSERT_EQ(unlink(Path(f).c_str()), 0);

  SchemaCheckReport report = CriaDbf();
  // LOTES is not migrated: its older structure stays as written.
  EXPECT_EQ(StructureOf("LOTES"), old_lotes);
  // Only a table that was created gets its seed, so USUARIOS, which exists, is not seeded again.
  EXPECT_EQ(report.seeded, std::vector<std::string>{"GRUPOUS"});
  auto users = ReadTable("USUARIOS");
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].Get("USUARIO").text().substr(0, 5), "MARIA");
  EXPECT_EQ(ReadTable("GRUPOUS").size(), 1u);
}

TEST_F(SchemaCheckTest, TwoWorkstationsStartingOnAnEmptyFolder) {
  // Real time, so the waits between the children's tries really elapse.
  base::Clock::UseSystem();  // the waits between tries really pass
  (void)ui::TheWorkAreas().CloseAll();
  std::vector<pid_t> pids;
  std::vector<testpeers::Child> children(2);
  for (int i = 0; i < 2; ++i) {
    pid_t pid = children[i].Fork();
    // Each child runs the check on the same empty folder. An exit through the exit procedure shows
    // as status 3, and an access table left closed as status 4.
    if (pid == 0) {
      ui::SetExitProcedure([] { _exit(3); });
      SchemaCheckReport report = CriaDbf();
      dbf::WorkAreas& areas = ui::TheWorkAreas();
      bool open = areas.Find("UG") && areas.Find("GU") && areas.Find("AC") && areas.Find("US");
      _exit(open ? 0 : 4);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // One settings record, one seed user and group, every index file whole.
  EXPECT_EQ(ReadTable("UNIDADE").size(), 1u);
  EXPECT_EQ(ReadTable("USUARIOS").size(), 1u);
  EXPECT_EQ(ReadTable("GRUPOUS").size(), 1u);
  for (const TableDef& t : Catalogue()) {
    if (!t.tags.empty()) {
      EXPECT_EQ(TagsOf(t.name), CatalogueTags(t)) << t.name;
    }
  }
  for (const std::string& f : Files()) {
    EXPECT_FALSE(f.starts_with("NEW_") || f.starts_with("IDX_")) << f;
  }
}

// The migration's messages appear in the colour of where the check runs:
// the start-up log before login, the clerk's screens after it.
TEST_F(SchemaCheckTest, ColourInForceFollowsTheLogin) {
  // Whatever colour is in force before the run, the check leaves W/N while XOPERADOR is empty and
  // W+/W once it is set.
  struct Case {
    const char* operador;
    const char* colour;
  } cases[] = {{"", "W/N"}, {"002", "W+/W"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    expr::Interpreter::Get().names().SetPublic("XOPERADOR", expr::Value::Text(c.operador));
    term::TheScreen().SetColor("GR+/B");
    (void)CriaDbf();
    EXPECT_EQ(term::ColourPairText(term::TheScreen().Colour()), c.colour);
  }
}

}  // namespace
}  // namespace vendarim::schema
