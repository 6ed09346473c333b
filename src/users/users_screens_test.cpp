// The users and groups screens, their numbering and the pickers, and the
// permission list, driven through the headless screen on real tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/record_test_util.h"
#include "schema/catalogue.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/browser_test_util.h"
#include "ui/record_helpers.h"
#include "ui/station_test_util.h"
#include "ui/tables.h"
#include "users/groups_screen.h"
#include "users/mu_per.h"
#include "ui/rights.h"
#include "users/screens_test_util.h"
#include "users/users_screen.h"
#include "users/cipher.h"

namespace vendarim::users {
namespace {

using namespace vendarim::literals;
using expr::Value;

class ScreensTest : public ui::testing::BrowserTest {
 protected:
  void Open(const std::vector<ui::testing::User>& users,
            const std::vector<ui::testing::Group>& groups) {
    testing::OpenRightsTables(dir_, users, groups);
  }
  void Run(void (*screen)(), std::vector<int> keys) {
    backend_->FeedKeys(keys);
    screen();
    term::testing::ExpectEveryKeyRead();
  }
  // Live codes of a table in record order.
  std::vector<std::string> Codes(const char* alias, const char* field) {
    dbf::WorkArea* a = ui::TheWorkAreas().Find(alias);
    std::vector<std::string> out;
    int order = a->OrdNumber();
    EXPECT_TRUE(a->SetOrder(0).ok());
    EXPECT_TRUE(a->GoTop().ok());
    for (; !a->Eof(); (void)a->Skip(1))
      out.push_back(a->GetField(field)->text());
    EXPECT_TRUE(a->SetOrder(order).ok());
    return out;
  }
  Value Field(const char* alias, const char* key_field, const std::string& key,
              const char* field) {
    dbf::WorkArea* a = ui::TheWorkAreas().Find(alias);
    EXPECT_TRUE(a->GoTop().ok());
    for (; !a->Eof(); (void)a->Skip(1)) {
      if (a->GetField(key_field)->text() == key) return *a->GetField(field);
    }
    return Value();
  }
};

const std::vector<ui::testing::Group> kGroups = {
    {"001", true, true, true, true, true},
    {"002", true, false, false, false, true},
    {"003", true, true, true, true, true}};

TEST_F(ScreensTest, NewUserTakesTheCodeAfterTheHighestWhateverTheOrder) {
  Open({{"001", "SUPERVISOR", "001"},
        {"005", "ZECA", "002"},
        {"002", "ANA", "002"}},
       kGroups);
  Login("001");
  // Browse by login name: the last row is ZECA (005), the highest code is
  // still found.
  ASSERT_TRUE(ui::TheWorkAreas().Find("US")->SetOrder("USUARIO").ok());
  Run(Users, {term::kKeyIns, term::kKeyEsc, term::kKeyEsc});
  // The screen leaves US on the logged-in user.
  EXPECT_EQ(ui::TheWorkAreas().Find("US")->GetField("CODIGO")->text(), "001");
  EXPECT_EQ(Codes("US", "CODIGO"),
            (std::vector<std::string>{"001", "005", "002", "006"}));
}

// Another station holds the next user code while Ins is pressed: this one
// shows the in-use box; the other appends 006 and lets go (F11, at the
// box), Enter answers it, and the new user takes 007.
TEST_F(ScreensTest, NewUserWaitsForTheOtherStationsCodeAndTakesTheNext) {
  Open({{"001", "SUPERVISOR", "001"}, {"005", "ZECA", "002"}}, kGroups);
  Login("001");
  const std::string dir = dir_;
  const std::string table = std::string(schema::kUsersTable);
  ui::testing::Holder other(
      ui::testing::HoldingKey(dir, table + ".DBF", ui::NextCodeKey("CODIGO")),
      [table] {
        dbf::WorkAreas& areas = ui::TheWorkAreas();
        if (!areas.Use(table, "US").ok()) return false;
        dbf::WorkArea* us = areas.Current();
        return us->OrdListAdd(areas.ResolvePath(table + ".CDX")).ok() &&
               us->Append(true).ok() &&
               us->PutField("CODIGO", Value::Text("006")).ok() &&
               us->PutField("USUARIO", Value::Text("BIA")).ok() &&
               us->Unlock().ok() && us->Commit().ok();
      });
  term::TheKeyboard().SetKey(term::kKeyF11,
                             [&](int) { EXPECT_EQ(other.Go(), 0); });
  ui::testing::SeenAtAWait box(*backend_, ui::testing::kHoldsBox);
  backend_->FeedKeys({term::kKeyIns});
  double t = base::Clock::Seconds() + 30;
  for (int key : {term::kKeyF11, term::kKeyEnter}) backend_->FeedKeyAt(t++, key);
  t += 10;
  for (int key : {term::kKeyEsc, term::kKeyEsc}) backend_->FeedKeyAt(t++, key);
  Users();
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  term::TheKeyboard().Clear();
  EXPECT_TRUE(box.seen());
  EXPECT_EQ(Codes("US", "CODIGO"),
            (std::vector<std::string>{"001", "005", "006", "007"}));
  // The new user whole: its code and the stamp, the rest left to type.
  namespace rt = runtime::testing;
  auto stored = rt::LiveRecords(dir_, "USUARIOS");
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_TRUE(rt::RecordIs(
      stored[3],
      rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                 {{"CODIGO", "007"},
                  {"USUARIO", ""},
                  {"NOME", ""},
                  {"GRUPO", ""},
                  {"CARGO", ""},
                  {"MATRICULA", ""},
                  {"LOTACAO", ""},
                  {"SENHA", ""},
                  {"EMAIL", ""},
                  {"TELEFONE", ""},
                  {"ATIVO", false},
                  {"SIGN", 0}})));
}

// Esc at that box appends no user.
TEST_F(ScreensTest, EscAtTheNextUserCodesBoxAppendsNoUser) {
  Open({{"001", "SUPERVISOR", "001"}}, kGroups);
  Login("001");
  ui::testing::Holder other(ui::testing::HoldingKey(
      dir_, std::string(schema::kUsersTable) + ".DBF", ui::NextCodeKey("CODIGO")));
  backend_->FeedKeys({term::kKeyIns});
  double t = base::Clock::Seconds() + 30;
  for (int key : {term::kKeyEsc, term::kKeyEsc}) backend_->FeedKeyAt(t += 10, key);
  Users();
  term::TheKeyboard().Clear();
  EXPECT_EQ(Codes("US", "CODIGO"), (std::vector<std::string>{"001"}));
}

// The new user's row comes on the browse's last row under the users before
// it, and each cell shows what was typed as soon as the entry leaves it.
TEST_F(ScreensTest, NewUserRowIsTheLastRowAndShowsEachCellOnceLeft) {
  std::vector<ui::testing::User> users;
  for (int i = 1; i <= 20; ++i) {
    char code[4];
    std::snprintf(code, sizeof code, "%03d", i);
    users.push_back({code, "U" + std::string(code), i == 1 ? "001" : "002"});
  }
  Open(users, kGroups);
  Login("001");
  std::vector<std::string> shots;
  term::TheKeyboard().SetKey(term::kKeyF10,
                             [&](int) { shots.push_back(backend_->Dump()); });
  // Login name, the active flag's picker, the name; a shot in the next cell
  // (registration); the entry is left further on.
  std::vector<int> keys = {term::kKeyIns};
  auto type = [&keys](const std::string& text, std::vector<int> then) {
    keys.insert(keys.end(), text.begin(), text.end());
    keys.insert(keys.end(), then.begin(), then.end());
  };
  type("MARIA", {term::kKeyEnter, term::kKeyUp, term::kKeyEnter});
  type("SOUZA", {term::kKeyEnter, term::kKeyF10});
  type("12", {term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
              term::kKeyEsc});
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(Users, keys);
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  ASSERT_EQ(shots.size(), 1u);
  std::vector<std::string> rows;
  std::stringstream lines(shots[0]);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // Data rows 6 to 17 (the browse panned to show the registration column):
  // the users before the new one above it, the new one on the last row.
  ASSERT_GE(rows.size(), 19u);
  EXPECT_EQ(rows[6].substr(2, 4), "U010");
  EXPECT_EQ(rows[16].substr(2, 4), "U020");
  const std::string new_row = "MARIA      │ Sim   │ SOUZA "_cp;
  EXPECT_EQ(rows[17].substr(2, new_row.size()), new_row);
  const std::string below = "───────────┴"_cp;
  EXPECT_EQ(rows[18].substr(2, below.size()), below);
  EXPECT_EQ(Field("US", "CODIGO", "021", "NOME").text().substr(0, 6), "SOUZA ");
  namespace rt = runtime::testing;
  auto stored = rt::LiveRecords(dir_, "USUARIOS");
  ASSERT_EQ(stored.size(), 21u);
  EXPECT_TRUE(rt::RecordIs(
      stored[20],
      rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                 {{"CODIGO", "021"},
                  {"USUARIO", "MARIA"},
                  {"NOME", "SOUZA"},
                  {"GRUPO", ""},
                  {"CARGO", ""},
                  {"MATRICULA", "12"},
                  {"LOTACAO", ""},
                  {"SENHA", ""},
                  {"EMAIL", ""},
                  {"TELEFONE", ""},
                  {"ATIVO", true},
                  {"SIGN", 0}})));
}

TEST_F(ScreensTest, OnlyUserOneInsertsAndNobodyDeletesTheirOwnRecord) {
  Open({{"001", "SUPERVISOR", "001"},
        {"002", "ANA", "002"},
        {"003", "BIA", "001"}},
       kGroups);
  Login("003");  // supervisor group, not the supervisor user
  Run(Users, {term::kKeyIns, term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(Codes("US", "CODIGO").size(), 3u);
  // DELUSER: two warnings; user 003 deletes nothing.
  Run(Users, {term::kKeyDel, term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
              term::kKeyEsc});
  EXPECT_EQ(Codes("US", "CODIGO").size(), 3u);
  // User 001 on its own row (the browse starts on the logged-in user).
  Login("001");
  ASSERT_TRUE(ui::TheWorkAreas().Find("US")->Seek(Value::Text("001")).ok());
  Run(Users, {term::kKeyDel, term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
              term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(Codes("US", "CODIGO").size(), 3u);
  // ... and on another row: the confirmation deletes it.
  ASSERT_TRUE(ui::TheWorkAreas().Find("US")->Seek(Value::Text("001")).ok());
  Run(Users, {term::kKeyDown, term::kKeyDel, term::kKeyEnter, term::kKeyEnter,
              term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(Codes("US", "CODIGO"), (std::vector<std::string>{"001", "003"}));
}

// A user of the supervisor group who is not user "001", on another user's
// row: Del gives the two warnings, and the Enter that would confirm the
// removal deletes nothing.
TEST_F(ScreensTest, SupervisorGroupUserDeletesNoOtherUser) {
  Open({{"001", "SUPERVISOR", "001"},
        {"002", "ANA", "002"},
        {"003", "BIA", "001"}},
       kGroups);
  Login("003");
  Run(Users, {term::kKeyUp, term::kKeyDel, term::kKeyEnter, term::kKeyEnter,
              term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(Codes("US", "CODIGO"),
            (std::vector<std::string>{"001", "002", "003"}));
}

TEST_F(ScreensTest, GroupCodeTypedAsSevenIsStoredWithThreeDigits) {
  Open({{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"}}, kGroups);
  Login("001");
  ASSERT_TRUE(ui::TheWorkAreas().Find("US")->Seek(Value::Text("002")).ok());
  std::vector<int> keys(8, term::kKeyRight);  // column 9, CÓD of the group
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyCtrlY, '7',
                           term::kKeyEnter, term::kKeyEsc});
  Run(Users, keys);
  EXPECT_EQ(Field("US", "CODIGO", "002", "GRUPO").text(), "007");
}

// Enter on the password column opens the password dialog for the user
// under the cursor, not for the one logged in; the cell shows only stars.
TEST_F(ScreensTest, PasswordColumnSetsTheHighlightedUsersPassword) {
  Open({{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"}}, kGroups);
  expr::Interpreter::Get().names().SetPublic("XSENHA", Value::Text("ZXCVBNMA"));
  Login("001");
  ASSERT_TRUE(ui::TheWorkAreas().Find("US")->Seek(Value::Text("002")).ok());
  std::vector<std::string> shots;
  term::TheKeyboard().SetKey(term::kKeyF10,
                             [&](int) { shots.push_back(backend_->Dump()); });
  std::vector<int> keys(7, term::kKeyRight);  // column 8, SENHA
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyF10});
  for (int i = 0; i < 2; ++i)
    keys.insert(keys.end(), {'n', 'o', 'v', 'a', term::kKeyEnter});
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyF10, term::kKeyEsc});
  Run(Users, keys);
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NE(shots[0].find("CADASTRE SUA SENHA"), std::string::npos)
      << shots[0];
  EXPECT_NE(shots[1].find("**********"), std::string::npos) << shots[1];
  EXPECT_EQ(shots[1].find("nova"), std::string::npos);
  EXPECT_EQ(Field("US", "CODIGO", "002", "SENHA").text(),
            *Encipher("nova      ", "ZXCVBNMA"));
  EXPECT_EQ(Field("US", "CODIGO", "001", "SENHA").text(), std::string(10, ' '));
}

TEST_F(ScreensTest, NewGroupNeedsTheUsersOwnGroupRightsNotTheHighlightedOnes) {
  // User 002 is in group 002 without the insert right; the cursor stands on
  // group 001, whose rights are all on.
  Open({{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"}}, kGroups);
  Login("002");
  // Outside the supervisor group the screen only says so: the key typed
  // (Ins) ends its message.
  Run(Acessous, {term::kKeyIns});
  EXPECT_EQ(Codes("GU", "CODGRUPO").size(), 3u);
  // A supervisor-group user with the right gets the next code.
  Login("001");
  Run(Acessous, {term::kKeyIns, term::kKeyEsc, term::kKeyEsc});
  EXPECT_EQ(Codes("GU", "CODGRUPO"),
            (std::vector<std::string>{"001", "002", "003", "004"}));
}

// The supervisor group without the insert right (its own row under the
// cursor too): Ins answers "Negado", and trying again adds nothing.
TEST_F(ScreensTest, NewGroupRefusedWithoutTheInsertRight) {
  Open({{"001", "SUPERVISOR", "001"}},
       {{"001", true, false, true, true, true},
        {"002", true, true, true, true, true}});
  Login("001");
  ASSERT_TRUE(ui::TheWorkAreas().Find("GU")->Seek(Value::Text("001")).ok());
  std::vector<std::string> shots;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
    shots.push_back(base::Cp850ToUtf8(backend_->Dump()));
  });
  // Esc leaves the browse (a wrongly allowed insert would start a row entry
  // that reads it, and the script would run out).
  std::vector<int> keys = {term::kKeyIns, term::kKeyF10, term::kKeyEnter,
                           term::kKeyIns, term::kKeyEnter, term::kKeyEsc};
  Run(Acessous, keys);
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_NE(shots[0].find("Negado"), std::string::npos) << shots[0];
  EXPECT_EQ(Codes("GU", "CODGRUPO"), (std::vector<std::string>{"001", "002"}));
}

// The new group's row comes below the groups before it, the cursor on its
// name, even when the browse stood on the first group.
TEST_F(ScreensTest, NewGroupRowComesBelowTheGroupsBeforeIt) {
  Open({{"001", "SUPERVISOR", "001"}}, kGroups);
  Login("001");
  ASSERT_TRUE(ui::TheWorkAreas().Find("GU")->Seek(Value::Text("001")).ok());
  std::vector<std::string> shots;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
    for (int r = 6; r <= 9; ++r) shots.push_back(backend_->Text(r, 2, 3));
    shots.push_back(std::to_string(backend_->cursor_row()));
  });
  Run(Acessous, {term::kKeyIns, term::kKeyF10, term::kKeyEsc, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  EXPECT_EQ(shots,
            (std::vector<std::string>{"001", "002", "003", "004", "9"}));
}

TEST_F(ScreensTest, PickerWritesTheChoiceAndEscKeepsTheField) {
  Open({{"001", "SUPERVISOR", "001"}}, kGroups);
  Login("001");
  ASSERT_TRUE(ui::TheWorkAreas().Find("GU")->Seek(Value::Text("002")).ok());
  // INSERIR of group 002 is off: Up picks "Sim".
  Run(Acessous,
      {term::kKeyRight, term::kKeyRight, term::kKeyRight, term::kKeyEnter,
       term::kKeyUp, term::kKeyEnter, term::kKeyEsc});
  EXPECT_TRUE(Field("GU", "CODGRUPO", "002", "INSERIR").logical());
  ASSERT_TRUE(ui::TheWorkAreas().Find("GU")->Seek(Value::Text("002")).ok());
  Run(Acessous,
      {term::kKeyRight, term::kKeyRight, term::kKeyRight, term::kKeyEnter,
       term::kKeyDown, term::kKeyEsc, term::kKeyEsc});
  EXPECT_TRUE(Field("GU", "CODGRUPO", "002", "INSERIR").logical());
}

TEST_F(ScreensTest, PermissionListBySection) {
  Open({{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"}}, kGroups);
  expr::Names::PrivateFrame frame(expr::Interpreter::Get().names());
  frame.Declare("PATUAL", Value::Text("MAIN"));
  Login("002");
  Run(MuPer, {});
  EXPECT_TRUE(Codes("AC", "CODIGO").empty());
  frame.Declare("PATUAL", Value::Text("CADASTRO"));
  Run(MuPer, {term::kKeyEnter});  // the refusal waits for a key
  EXPECT_TRUE(Codes("AC", "CODIGO").empty());
  Login("001");
  // One row per group; Enter on the second row's "Acessar" flips it, on the
  // supervisor's row it is refused.
  Run(MuPer, {term::kKeyRight, term::kKeyEnter, term::kKeyEnter, term::kKeyDown,
              term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(Codes("AC", "CODIGO"),
            (std::vector<std::string>{"001", "002", "003"}));
  ASSERT_TRUE(ui::TheWorkAreas().Find("AC")->SetOrder(0).ok());
  EXPECT_TRUE(Field("AC", "CODIGO", "001", "ACESSO").logical());
  EXPECT_FALSE(Field("AC", "CODIGO", "002", "ACESSO").logical());
  EXPECT_TRUE(Field("AC", "CODIGO", "003", "ACESSO").logical());
}

}  // namespace
}  // namespace vendarim::users
