/*
 * Gives every schema test its own fresh data folder under the build's test-data directory, a
 * headless terminal, a fixed clock and a reset interpreter with CVERSAO "1.59" and an empty
 * XOPERADOR. The work areas default to that folder. The helpers read and write DBF files directly
 * through dbf::Table, outside the work areas, so a test can set up or inspect a folder without the
 * code under test. TearDown closes every area before the folder is removed.
 */
#include "schema/schema_test_util.h"

#include <dirent.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/clock.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "schema/migration.h"
#include "term/terminal.h"
#include "ui/tables.h"

namespace vendarim::schema::testing {

using expr::Value;

void SchemaTest::SetUp() {
  std::string base = VENDARIM_BINARY_DIR "/test-data";
  // The call fails once the directory exists, which is harmless here.
  mkdir(base.c_str(), 0777);
  std::string tmpl = base + "/schema-XXXXXX";
  // mkdtemp replaces the XXXXXX, giving each test a folder no earlier run used.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  backend_ = &term::InstallHeadless();
  // The date and time stay fixed unless a test switches back to the system clock.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
  expr::Interpreter::Get().Reset();
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("CVERSAO", Value::Text("1.59"));
  names.SetPublic("XOPERADOR", Value::Text(""));
  names.SetPublic("NCENA", Value::Number(1));
  startup_names_.emplace();
  ui::TheWorkAreas().set_default_dir(dir_);
  ui::TheWorkAreas().set_hide_deleted(true);
  SetWaitSeconds(0.2);
  SetMigrationProbe(nullptr);
}

void SchemaTest::TearDown() {
  (void)ui::TheWorkAreas().CloseAll();
  // Kept for a post-mortem only when the test failed.
  if (!HasFailure()) {
    // The folder is kept when the test failed, and errors while removing it are ignored.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SetMigrationProbe(nullptr);
  base::Clock::UseSystem();
  startup_names_.reset();
  expr::Interpreter::Get().Reset();
}

bool SchemaTest::Exists(const std::string& name) const {
  return access(Path(name).c_str(), F_OK) == 0;
}

std::vector<std::string> SchemaTest::Files() const {
  std::vector<std::string> out;
  DIR* d = opendir(dir_.c_str());
  if (d == nullptr) return out;
  // readdir gives the names in no set order, so they are sorted before returning.
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The maintenance hold's file, under its two names: the first hold of
    // the folder makes it and nobody removes it; it holds no data.
    if (n == "VENDARIM.LCK" || n == ".VENDARIM.LCK") continue;
    if (n != "." && n != "..") out.push_back(n);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

void SchemaTest::WriteTable(const std::string& name, const dbf::Structure& fields,
                            const std::vector<std::vector<Value>>& rows,
                            const std::vector<int>& deleted) {
  ASSERT_TRUE(dbf::Table::Create(Path(name + ".DBF"), fields).ok());
  auto t = dbf::Table::Open(Path(name + ".DBF"), {.exclusive = true});
  ASSERT_TRUE(t.ok()) << t.status().ToString();
  for (size_t r = 0; r < rows.size(); ++r) {
    dbf::Record rec(&(*t)->layout());
    // Values beyond the structure's fields are dropped, and NIL values leave the field blank.
    for (size_t i = 0; i < rows[r].size() && i < fields.size(); ++i) {
      const Value& v = rows[r][i];
      int f = static_cast<int>(i);
      if (v.is_nil()) continue;
      switch ((*t)->structure()[f].type) {
        case 'C':
          rec.SetText(f, v.text());
          break;
        case 'N':
          rec.SetNumber(f, v.number());
          break;
        case 'D':
          rec.SetDate(f, v.date());
          break;
        case 'L':
          rec.SetLogical(f, v.logical());
          break;
        case 'M': {
          // The memo text is written first, and the record stores only its block number.
          auto block = (*t)->WriteMemo(v.text(), 0);
          ASSERT_TRUE(block.ok());
          rec.SetMemoBlock(f, *block);
          break;
        }
      }
    }
    // `deleted` holds zero-based row indexes.
    rec.set_deleted(std::count(deleted.begin(), deleted.end(), static_cast<int>(r)) > 0);
    ASSERT_TRUE((*t)->AppendRecord(rec, true).ok());
  }
  ASSERT_TRUE((*t)->Commit().ok());
}

Value SchemaTest::Row::Get(const std::string& field) const {
  for (const auto& [n, v] : values)
    if (n == field) return v;
  // Asking for a field that is not in the row fails the test and gives NIL.
  ADD_FAILURE() << "no field " << field;
  return Value();
}

std::vector<SchemaTest::Row> SchemaTest::ReadTable(const std::string& name) {
  std::vector<Row> out;
  auto t = dbf::Table::Open(Path(name + ".DBF"), {.read_only = true});
  EXPECT_TRUE(t.ok()) << t.status().ToString();
  if (!t.ok()) return out;
  dbf::Record rec;
  // Record numbers start at 1, and deleted records are read too, with their flag kept in the row.
  for (uint32_t r = 1; r <= (*t)->record_count(); ++r) {
    EXPECT_TRUE((*t)->ReadRecord(r, &rec).ok());
    Row row{rec.deleted(), {}};
    for (int i = 0; i < static_cast<int>(rec.fields().size()); ++i) {
      const dbf::FieldDef& f = rec.fields()[i];
      Value v;
      switch (f.type) {
        case 'C':
          v = Value::Text(rec.Text(i));
          break;
        case 'N':
          v = Value::Number(rec.Number(i));
          break;
        case 'D':
          v = Value::FromDate(rec.DateValue(i));
          break;
        case 'L':
          v = Value::Logical(rec.Logical(i));
          break;
        case 'M': {
          auto text = (*t)->ReadMemo(rec.MemoBlock(i));
          EXPECT_TRUE(text.ok());
          v = Value::Text(text.ok() ? *text : "");
          break;
        }
      }
      row.values.emplace_back(f.name, v);
    }
    out.push_back(std::move(row));
  }
  return out;
}

dbf::Structure SchemaTest::StructureOf(const std::string& name) {
  auto t = dbf::Table::Open(Path(name + ".DBF"), {.read_only = true});
  EXPECT_TRUE(t.ok()) << t.status().ToString();
  return t.ok() ? (*t)->structure() : dbf::Structure{};
}

void SchemaTest::SetDataVersion(double version) {
  (void)ui::TheWorkAreas().CloseAll();
  auto t = dbf::Table::Open(Path("UNIDADE.DBF"), {.exclusive = true});
  ASSERT_TRUE(t.ok()) << t.status().ToString();
  dbf::Record rec;
  ASSERT_TRUE((*t)->ReadRecord(1, &rec).ok());
  // Only record 1 is changed, as the settings table holds one record.
  rec.SetNumber(dbf::FindField((*t)->structure(), "VERSAODBF"), version);
  ASSERT_TRUE((*t)->WriteRecord(1, rec).ok());
}

std::string SchemaTest::Bytes(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}


}  // namespace vendarim::schema::testing
