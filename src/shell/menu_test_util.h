#pragma once
// Test fixture of the main menu and its maintenance items: a data folder
// made by the schema check, the public state of a logged-in supervisor, the
// display settings of the entry procedure, and F12 bound to a snapshot of
// the screen (bound keys fire wherever the program waits for a key, so a
// test sees the screen at the moment its F12 is read).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "runtime/data_folder_hold.h"
#include "runtime/public_state.h"
#include "schema/catalogue.h"
#include "schema/schema_check.h"
#include "schema/schema_test_util.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::shell::testing {

struct Snapshot {
  std::vector<std::string> rows;     // code page 850
  std::vector<std::string> colours;  // colour of each cell, row by row
  int screen_rows = 0, screen_cols = 0;
  std::string Text(int row, int col, int len) const {
    if (row >= static_cast<int>(rows.size())) return {};
    return rows[row].substr(col, len);
  }
  bool Shows(std::string_view text) const {
    for (const auto& r : rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Colour(int row, int col) const { return colours[row * screen_cols + col]; }
};

// Another station: a child process that takes what `take` takes (a null
// result: it could not) and keeps it until it reads a byte on `let_go`
// (when one is given) or until it is killed, which the destructor does on
// every way out of a test.
class OtherStation {
 public:
  using Take = std::function<std::shared_ptr<void>()>;
  explicit OtherStation(const Take& take, int let_go = -1) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    if (child_.Fork() == 0) {
      close(fds[0]);
      std::shared_ptr<void> held = take();
      char ok = held != nullptr ? 'y' : 'n';
      (void)!write(fds[1], &ok, 1);
      char c;
      if (let_go >= 0 && read(let_go, &c, 1) == 1) held.reset();
      pause();
      _exit(0);
    }
    close(fds[1]);
    char ok = 0;
    EXPECT_EQ(read(fds[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    close(fds[0]);
  }
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

 private:
  testpeers::Child child_;
};

// Another workstation: a process that holds one table open.
class OtherWorkstation : public OtherStation {
 public:
  explicit OtherWorkstation(const std::string& table)
      : OtherStation([table]() -> std::shared_ptr<void> {
          auto t = dbf::Table::Open(table);
          return t.ok() ? std::shared_ptr<dbf::Table>(std::move(*t)) : nullptr;
        }) {}
};

// Another station at the data folder's maintenance (its day's archive and
// rebuild): a process that holds the maintenance hold of `data_dir`.
class OtherStationMaintaining : public OtherStation {
 public:
  explicit OtherStationMaintaining(const std::string& data_dir)
      : OtherStation([data_dir]() -> std::shared_ptr<void> {
          ui::TheWorkAreas().set_default_dir(data_dir);
          auto hold = std::make_shared<runtime::MaintenanceHold>(runtime::MaintenanceHold::Try());
          return hold->held() ? hold : nullptr;
        }) {}
};

class MenuFixture : public schema::testing::SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    auto& names = expr::Interpreter::Get().names();
    runtime::CreatePublicState(names, runtime::CurrentSettings());
    runtime::SetStandardColours(names);
    names.SetPublic("XOPERADOR", expr::Value::Text(""));
    (void)schema::CriaDbf();
    names.SetPublic("XOPERADOR", expr::Value::Text("001"));
    startup_names_->LogIn("001", "2026");
    term::TheScreen().SetMessageRow(24, false);
    tui::TheSettings().wrap = true;
    tui::TheSettings().confirm = true;
    term::TheKeyboard().SetKey(term::kKeyF12, [this](int) { TakeSnapshot(); });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF12, nullptr);
    SchemaTest::TearDown();
  }

  void TakeSnapshot() {
    Snapshot s;
    s.screen_rows = backend_->rows();
    s.screen_cols = backend_->cols();
    for (int r = 0; r < s.screen_rows; ++r) {
      s.rows.push_back(backend_->Text(r));
      for (int c = 0; c < s.screen_cols; ++c) s.colours.push_back(backend_->ColourAt(r, c));
    }
    snapshots_.push_back(std::move(s));
    if (on_snapshot_) on_snapshot_();
  }

  void Keys(std::string_view cp850) { backend_->FeedText(cp850); }
  void Keys(std::vector<int> keys) { backend_->FeedKeys(keys); }

  // Writes a record of GRUPOUS or the users table through the program's
  // helpers, so the index files follow.
  void AddRecord(const std::string& file, const std::string& alias,
                 const std::vector<std::pair<std::string, expr::Value>>& fields) {
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    ASSERT_TRUE(ui::AbreDbf(file, alias));
    ASSERT_TRUE(areas.SelectAlias(alias).ok());
    ui::Insere();
    for (const auto& [name, value] : fields) {
      ASSERT_TRUE(areas.Current()->PutField(name, value).ok()) << name;
    }
    ASSERT_TRUE(areas.Current()->Unlock().ok());
    if (commit_each_record_) ASSERT_TRUE(areas.Current()->Commit().ok());
  }
  // Off: AddRecord leaves the sync to the caller, who seeds many records
  // and commits each table once (the benchmarks' seeding).
  bool commit_each_record_ = true;
  void AddGroup(const std::string& code, bool consultar, bool inserir, bool alterar, bool excluir,
                bool imprimir) {
    using expr::Value;
    AddRecord("GRUPOUS", "GU",
              {{"CODGRUPO", Value::Text(code)},
               {"NOME", Value::Text("GRUPO " + code)},
               {"CONSULTAR", Value::Logical(consultar)},
               {"INSERIR", Value::Logical(inserir)},
               {"ALTERAR", Value::Logical(alterar)},
               {"EXCLUIR", Value::Logical(excluir)},
               {"IMPRIMIR", Value::Logical(imprimir)}});
  }
  void AddUser(const std::string& code, const std::string& login, const std::string& group) {
    using expr::Value;
    AddRecord(std::string(schema::kUsersTable), "US",
              {{"CODIGO", Value::Text(code)},
               {"USUARIO", Value::Text(login)},
               {"NOME", Value::Text(login + " DA SILVA")},
               {"GRUPO", Value::Text(group)},
               {"ATIVO", Value::Logical(true)}});
  }
  // ANO of the settings record ("<none>" without a record in use).
  std::string StoredYear() {
    for (const auto& r : ReadTable("UNIDADE"))
      if (!r.deleted) return r.Get("ANO").text();
    return "<none>";
  }
  void LogInAs(const std::string& code) {
    expr::Interpreter::Get().names().SetPublic("XOPERADOR", expr::Value::Text(code));
  }

  std::vector<Snapshot> snapshots_;
  std::function<void()> on_snapshot_;
};

}  // namespace vendarim::shell::testing
