/*
 * Fixture for the login tests, built on the schema fixture. SetUp seeds the public names the login
 * reads, creates the tables, checks that US is open and binds F10 to copy the backend's screen
 * into shots_. TearDown undoes that binding and the confirm setting before the base teardown.
 * AddUser and AddGroup append records through the UI insert path and then re-select the caller's
 * work area. SetSettings and SettingsField write and read UG's first record, and UserField scans
 * US. Line and Feed turn typed text into key codes for the backend.
 */
#include "shell/login_test_util.h"

#include "expr/interpreter.h"
#include "schema/schema_check.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "users/cipher.h"

namespace vendarim::shell::testing {

using expr::Value;

// The base SetUp runs first so that the schema test's folder and state exist before the names and
// tables here are set up.
void LoginTest::SetUp() {
  SchemaTest::SetUp();
  term::SetSoundForTests(true);
  tui::TheSettings().confirm = true;
  auto& names = expr::Interpreter::Get().names();
  // XSENHA carries kKey, the same key AddUser enciphers passwords with.
  names.SetPublic("XSENHA", Value::Text(kKey));
  names.SetPublic("LSOMBRA", Value::Logical(true));
  names.SetPublic("XANO", Value::Text("2026"));
  names.SetPublic("XNOME", Value::Text(""));
  names.SetPublic("XNUSERCODE", Value());
  names.SetPublic("CWAVERRO", Value::Text(dir_ + "/missing.wav"));
  schema::CriaDbf();
  // An ASSERT here returns from SetUp, so a missing US work area stops the test before any login
  // runs.
  ASSERT_NE(ui::TheWorkAreas().Find("US"), nullptr);
  // The handler captures `this`, which is why TearDown clears the binding before the fixture goes
  // away.
  term::TheKeyboard().SetKey(term::kKeyF10, [this](int) { shots_.push_back(backend_->Dump()); });
}

void LoginTest::TearDown() {
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  tui::TheSettings().confirm = false;
  SchemaTest::TearDown();
}

void LoginTest::AddUser(const std::string& code, const std::string& login, const std::string& name,
                        const std::string& group, bool active, const std::string& password) {
  auto& areas = ui::TheWorkAreas();
  // The caller's selection is kept and restored at the end; a failed ASSERT returns early and
  // skips that restoration.
  int previous = areas.selected();
  ASSERT_TRUE(areas.SelectAlias("US").ok());
  dbf::WorkArea& us = *areas.Current();
  // Insere takes no area argument, so US is selected just before it.
  ui::Insere();
  ASSERT_TRUE(us.PutField("CODIGO", Value::Text(code)).ok());
  ASSERT_TRUE(us.PutField("USUARIO", Value::Text(login)).ok());
  ASSERT_TRUE(us.PutField("NOME", Value::Text(name)).ok());
  ASSERT_TRUE(us.PutField("GRUPO", Value::Text(group)).ok());
  ASSERT_TRUE(us.PutField("ATIVO", Value::Logical(active)).ok());
  // An empty password writes nothing to SENHA.
  if (!password.empty()) {
    std::string padded = password;
    // Resize pads or truncates to exactly 10 characters: "abc" becomes "abc" followed by seven
    // blanks before it is enciphered.
    padded.resize(10, ' ');
    ASSERT_TRUE(us.PutField("SENHA", Value::Text(*users::Encipher(padded, kKey))).ok());
  }
  ASSERT_TRUE(us.Unlock().ok());
  ASSERT_TRUE(us.Commit().ok());
  areas.SelectNumber(previous);
}

void LoginTest::AddGroup(const std::string& code, bool consult, bool change, bool insert) {
  auto& areas = ui::TheWorkAreas();
  int previous = areas.selected();
  ASSERT_TRUE(areas.SelectAlias("GU").ok());
  dbf::WorkArea& gu = *areas.Current();
  ui::Insere();
  ASSERT_TRUE(gu.PutField("CODGRUPO", Value::Text(code)).ok());
  ASSERT_TRUE(gu.PutField("CONSULTAR", Value::Logical(consult)).ok());
  ASSERT_TRUE(gu.PutField("ALTERAR", Value::Logical(change)).ok());
  ASSERT_TRUE(gu.PutField("INSERIR", Value::Logical(insert)).ok());
  ASSERT_TRUE(gu.Unlock().ok());
  ASSERT_TRUE(gu.Commit().ok());
  areas.SelectNumber(previous);
}

void LoginTest::SetSettings(const std::string& field, const Value& value) {
  dbf::WorkArea& ug = *ui::TheWorkAreas().Find("UG");
  ASSERT_TRUE(ug.GoTop().ok());
  ASSERT_TRUE(ug.Lock().ok());
  ASSERT_TRUE(ug.PutField(field, value).ok());
  ASSERT_TRUE(ug.Unlock().ok());
  ASSERT_TRUE(ug.Commit().ok());
}

Value LoginTest::UserField(const std::string& login, const std::string& field) {
  dbf::WorkArea& us = *ui::TheWorkAreas().Find("US");
  // The scan stops at the first failed move or at Eof. A login matches any USUARIO that starts
  // with it, so "ana" matches "ana       " and also "anabela", and the first such record wins.
  // With no match the result is an empty Value.
  for (Status st = us.GoTop(); st.ok() && !us.Eof(); st = us.Skip(1)) {
    auto name = us.GetField("USUARIO");
    if (name.ok() && name->text().rfind(login, 0) == 0) return *us.GetField(field);
  }
  return Value();
}

Value LoginTest::SettingsField(const std::string& field) {
  dbf::WorkArea& ug = *ui::TheWorkAreas().Find("UG");
  (void)ug.GoTop();
  return *ug.GetField(field);
}

// Each byte is widened through unsigned char, so code page 850 bytes above 127 become 128–255
// rather than negatives. For example, "ok" gives {111, 107, kKeyEnter}.
std::vector<int> LoginTest::Line(const std::string& cp850) {
  std::vector<int> keys;
  for (unsigned char c : cp850) keys.push_back(c);
  keys.push_back(term::kKeyEnter);
  return keys;
}

// Each part goes to the backend as its own call, in order.
void LoginTest::Feed(const std::vector<std::vector<int>>& parts) {
  for (const auto& p : parts) backend_->FeedKeys(p);
}

}  // namespace vendarim::shell::testing
