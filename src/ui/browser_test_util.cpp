/*
 * Supports the browser tests. SetUpProgram puts the process into a headless program state on a
 * data folder, and WriteTable and WriteRights build tables and their tags there through the
 * program's own work areas. BrowserTest wraps these into per-test set-up and tear-down. Browse
 * feeds a key script to Navegar and then requires every key to have been read.
 */
#include "ui/browser_test_util.h"

#include <cstdlib>

#include "base/clock.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "schema/catalogue.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::ui::testing {

using expr::Value;

namespace {

// Copies a table's catalogue fields into a DBF structure. The table must be in the catalogue,
// since the FindTable result is dereferenced directly.
dbf::Structure StructureOf(const std::string& table) {
  dbf::Structure s;
  for (const auto& f : schema::FindTable(table)->fields) {
    s.push_back({f.name, f.type, f.len, f.dec});
  }
  return s;
}

}  // namespace

void WriteTable(const std::string& dir, const std::string& name,
                const dbf::Structure& fields,
                const std::vector<std::vector<Value>>& rows,
                const std::vector<std::pair<std::string, std::string>>& tags) {
  ASSERT_TRUE(dbf::Table::Create(dir + "/" + name + ".DBF", fields).ok());
  // Keys are evaluated against the program's work areas (the evaluator's
  // data context), so the table is built in one of them.
  dbf::WorkAreas& areas = TheWorkAreas();
  // The caller's selected area is saved and restored at the end. The new table opens exclusively
  // as WRITER__ in a free area.
  int selected = areas.selected();
  areas.SelectNumber(areas.FreeArea());
  ASSERT_TRUE(areas
                  .Use(dir + "/" + name, "WRITER__",
                       {.exclusive = true, .new_area = false})
                  .ok());
  dbf::WorkArea* a = areas.Current();
  for (const auto& row : rows) {
    ASSERT_TRUE(a->Append(true).ok());
    for (size_t i = 0; i < row.size(); ++i) {
      // A nil value leaves the field as Append made it, so rows need set only the fields a test
      // cares about.
      if (row[i].is_nil()) continue;
      ASSERT_TRUE(a->PutField(static_cast<int>(i), row[i]).ok());
    }
  }
  // Tags are created once every row has been appended, so each index covers all the rows written.
  for (const auto& [tag, key] : tags) {
    dbf::OrderSpec spec;
    spec.tag = tag;
    spec.key = key;
    Status st = a->OrdCreate(spec);
    ASSERT_TRUE(st.ok()) << st.ToString();
  }
  ASSERT_TRUE(areas.Close("WRITER__").ok());
  areas.SelectNumber(selected);
}

void WriteRights(const std::string& dir, const std::vector<User>& users,
                 const std::vector<Group>& groups) {
  std::vector<std::vector<Value>> rows;
  // Every user is written as active. Fields not named here stay as Append left them.
  dbf::Structure us = StructureOf(std::string(schema::kUsersTable));
  for (const auto& u : users) {
    std::vector<Value> row(us.size());
    for (size_t i = 0; i < us.size(); ++i) {
      if (us[i].name == "CODIGO") row[i] = Value::Text(u.code);
      if (us[i].name == "USUARIO") row[i] = Value::Text(u.login);
      if (us[i].name == "GRUPO") row[i] = Value::Text(u.group);
      if (us[i].name == "ATIVO") row[i] = Value::Logical(true);
    }
    rows.push_back(row);
  }
  WriteTable(dir, std::string(schema::kUsersTable), us, rows,
             {{"CODIGO", "CODIGO"}, {"USUARIO", "USUARIO"}, {"NOME", "NOME"}});
  rows.clear();
  dbf::Structure gu = StructureOf("GRUPOUS");
  for (const auto& g : groups) {
    std::vector<Value> row(gu.size());
    for (size_t i = 0; i < gu.size(); ++i) {
      const std::string& n = gu[i].name;
      if (n == "CODGRUPO") row[i] = Value::Text(g.code);
      // The group name comes from its code: code "01" gives "GRUPO 01".
      if (n == "NOME") row[i] = Value::Text("GRUPO " + g.code);
      if (n == "CONSULTAR") row[i] = Value::Logical(g.consultar);
      if (n == "INSERIR") row[i] = Value::Logical(g.inserir);
      if (n == "ALTERAR") row[i] = Value::Logical(g.alterar);
      if (n == "EXCLUIR") row[i] = Value::Logical(g.excluir);
      if (n == "IMPRIMIR") row[i] = Value::Logical(g.imprimir);
    }
    rows.push_back(row);
  }
  WriteTable(dir, "GRUPOUS", gu, rows, {{"CODIGO", "CODGRUPO"}});
}

term::HeadlessBackend& SetUpProgram(const std::string& dir,
                                    const std::string& user) {
  term::HeadlessBackend& backend = term::InstallHeadless();
  term::SetSoundForTests(true);
  // The clock is fixed, so every run sees the same date and time.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 36000);
  auto& interp = expr::Interpreter::Get();
  interp.names().SetPublic("XOPERADOR", Value::Text(user));
  dbf::WorkAreas& areas = TheWorkAreas();
  (void)areas.CloseAll();
  areas.set_default_dir(dir);
  areas.set_temp_dir(dir);
  RegisterWindowKit(interp.registry());
  RegisterRecordHelpers(interp.registry());
  RegisterBrowser(interp.registry());
  areas.RegisterFunctions(interp.registry());
  tui::RegisterReadRoutines(interp.registry());
  // Any error reported through the text UI's handler fails the running test.
  tui::SetErrorHandler([](const Status& s) { ADD_FAILURE() << s.ToString(); });
  return backend;
}

void BrowserTest::SetUp() {
  char tmpl[] = "/tmp/vnd-browse-XXXXXX";
  dir_ = mkdtemp(tmpl);
  backend_ = &SetUpProgram(dir_, "002");
  // The start-up names are built after SetUpProgram and logged in as user 002. TearDown resets
  // them.
  startup_names_.emplace();
  startup_names_->LogIn("002", "2026");
}

void BrowserTest::TearDown() {
  (void)TheWorkAreas().CloseAll();
  base::Clock::UseSystem();
  startup_names_.reset();
  std::system(("rm -rf '" + dir_ + "'").c_str());
}

void BrowserTest::Login(const std::string& user) {
  expr::Interpreter::Get().names().SetPublic("XOPERADOR", Value::Text(user));
}

void BrowserTest::Browse(const NavegarArgs& args, std::vector<int> keys) {
  // Clearing the keyboard drops keys that an earlier browse left unread, so only this script
  // drives Navegar.
  term::TheKeyboard().Clear();
  backend_->FeedKeys(keys);
  Navegar(args);
  term::testing::ExpectEveryKeyRead();
}

// Counts by walking from GoTop to Eof, then returns to the starting record, so calling it leaves
// the caller's position unchanged.
int BrowserTest::LiveCount() {
  dbf::WorkArea* a = TheWorkAreas().Current();
  uint32_t recno = a->RecNo();
  int n = 0;
  EXPECT_TRUE(a->GoTop().ok());
  while (!a->Eof()) {
    ++n;
    EXPECT_TRUE(a->Skip(1).ok());
  }
  EXPECT_TRUE(a->GoTo(recno).ok());
  return n;
}

std::string BrowserTest::Text(const char* field) {
  auto v = TheWorkAreas().Current()->GetField(field);
  // Returns an empty string when the read fails or the value is not text.
  return v.ok() && v->is_text() ? v->text() : "";
}

}  // namespace vendarim::ui::testing
