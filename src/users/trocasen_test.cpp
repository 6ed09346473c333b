#include "users/trocasen.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/cp850.h"
#include "base/text.h"
#include "expr/interpreter.h"
#include "runtime/password_key_check.h"
#include "schema/schema_check.h"
#include "schema/schema_test_util.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "ui/tables.h"
#include "users/cipher.h"

namespace vendarim::users {
namespace {

using namespace vendarim::literals;
using expr::Value;

constexpr char kKey[] = "ZXCVBNMA";
constexpr int kEnter = term::kKeyEnter;
constexpr int kEsc = term::kKeyEsc;
constexpr int kShot = term::kKeyF10;

std::string Cipher(std::string password) {
  password.resize(10, ' ');
  return *Encipher(password, kKey);
}

std::vector<int> Line(const std::string& text) {
  std::vector<int> keys(text.begin(), text.end());
  keys.push_back(kEnter);
  return keys;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TrocaSenTest : public schema::testing::SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    term::SetSoundForTests(true);
    auto& names = expr::Interpreter::Get().names();
    names.SetPublic("XSENHA", Value::Text(kKey));
    names.SetPublic("LSOMBRA", Value::Logical(true));
    schema::CriaDbf();
    startup_names_->LogIn("001", "2026");
    us_ = ui::TheWorkAreas().Find("US");
    ASSERT_NE(us_, nullptr);
    ASSERT_TRUE(us_->GoTop().ok());  // the seed user SUPERVISOR, no password
    term::TheKeyboard().SetKey(kShot, [this](int) { shots_.push_back(backend_->Dump()); });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(kShot, nullptr);
    SchemaTest::TearDown();
  }

  void Store(const std::string& password) {
    ASSERT_TRUE(us_->Lock().ok());
    ASSERT_TRUE(us_->PutField("SENHA", Value::Text(Cipher(password))).ok());
    ASSERT_TRUE(us_->Unlock().ok());
  }
  std::string Stored() { return us_->GetField("SENHA")->text(); }
  void Feed(const std::vector<std::vector<int>>& parts) {
    for (const auto& p : parts) backend_->FeedKeys(p);
  }
  bool Shown(const std::string& text) const {
    for (const auto& s : shots_) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }

  dbf::WorkArea* us_ = nullptr;
  std::vector<std::string> shots_;
};

TEST_F(TrocaSenTest, FirstPasswordAsksNoCurrentOne) {
  std::string before = backend_->Dump();
  Feed({{kShot}, Line("nova"), Line("nova"), {kShot, kEnter}});
  EXPECT_FALSE(TrocaSen());
  EXPECT_TRUE(Shown("CADASTRE SUA SENHA"));
  EXPECT_FALSE(Shown("Senha.....:"));
  EXPECT_TRUE(Shown("SENHA ATUALIZADA"));
  EXPECT_EQ(Stored(), Cipher("nova"));
  EXPECT_EQ(backend_->Dump(), before);  // the screen comes back
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

// A change confirmed by the current password proves the key: a folder
// whose settings record has no check value of it yet gets it. A first
// password, which nothing confirms, records nothing.
TEST_F(TrocaSenTest, AConfirmedChangeRecordsTheCheckValueOfTheKey) {
  auto held = [] {
    auto v = ui::TheWorkAreas().Find("UG")->GetField(runtime::kKeyCheckField);
    return v.ok() && v->is_text() ? base::AllTrim(v->text()) : std::string("no field");
  };
  ASSERT_EQ(held(), "");
  Feed({Line("nova"), Line("nova"), {kEnter}});
  EXPECT_FALSE(TrocaSen());
  EXPECT_EQ(Stored(), Cipher("nova"));
  EXPECT_EQ(held(), "");
  Feed({Line("nova"), Line("outra"), Line("outra"), {kEnter}});
  EXPECT_FALSE(TrocaSen());
  EXPECT_EQ(Stored(), Cipher("outra"));
  EXPECT_EQ(held(), runtime::PasswordKeyCheck(kKey));
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

TEST_F(TrocaSenTest, ChangeNeedsTheCurrentPassword) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> keys;
    const char* message;  // "" for none
    std::string stored;   // the password stored afterwards
    // What the clerk types next, after the dialog has ended: the dialog
    // must leave it unread.
    std::vector<int> next = {};
  } cases[] = {
      {"right",
       {Line("velha"), Line("nova"), Line("nova"), {kShot, kEnter}},
       "SENHA ATUALIZADA",
       "nova"},
      // A wrong current password ends the dialog: the new password and its
      // repetition typed next are never asked for, nothing is stored.
      {"wrong current",
       {Line("outra"), {kShot, kEnter}},
       "SENHA NÃO CONFERE",
       "velha",
       Concat(Line("nova"), Line("nova"))},
      {"differing repetition",
       {Line("velha"), Line("nova"), Line("nove"), {kShot, kEnter}},
       "SENHA NÃO CONFERE",
       "velha"},
      {"Esc at the current one", {{kEsc}}, "", "velha"},
      {"Esc at the new one", {Line("velha"), {kEsc}}, "", "velha"},
      {"Esc at the repetition of a blank", {Line("velha"), Line(""), {kEsc}}, "", "velha"},
      // Only the first 10 characters count.
      {"long",
       {Line("velha"), Line("abcdefghijkl"), Line("abcdefghijXY"), {kShot, kEnter}},
       "SENHA ATUALIZADA",
       "abcdefghij"},
      // Either side of the cut: the tenth character still counts, the
      // eleventh no longer does.
      {"ten, the tenth differing",
       {Line("velha"), Line("abcdefghij"), Line("abcdefghiX"), {kShot, kEnter}},
       "SENHA NÃO CONFERE",
       "velha"},
      {"eleven, the eleventh differing",
       {Line("velha"), Line("abcdefghijK"), Line("abcdefghijL"), {kShot, kEnter}},
       "SENHA ATUALIZADA",
       "abcdefghij"},
      // A blank password is the cipher of 10 blanks, not an empty value.
      {"blank", {Line("velha"), Line(""), Line(""), {kShot, kEnter}}, "SENHA ATUALIZADA", ""},
  };
  for (const Case& c : cases) {
    Store("velha");
    shots_.clear();
    Feed({{kShot}});
    Feed(c.keys);
    Feed({c.next});
    EXPECT_FALSE(TrocaSen()) << c.name;
    EXPECT_TRUE(Shown("TROCA DE SENHA")) << c.name;
    if (*c.message) {
      EXPECT_TRUE(Shown(base::Utf8ToCp850(c.message))) << c.name;
    } else {
      EXPECT_EQ(shots_.size(), 1u) << c.name;
    }
    EXPECT_EQ(Stored(), Cipher(c.stored)) << c.name;
    EXPECT_NE(Stored(), std::string(10, ' ')) << c.name;
    EXPECT_EQ(backend_->PendingKeys(), static_cast<int>(c.next.size())) << c.name;
    while (backend_->PendingKeys() > 0) term::TheKeyboard().Inkey();
  }
}

// The current password is compared on its first 10 characters: one more
// typed is cut away, one fewer is another password.
TEST_F(TrocaSenTest, CurrentPasswordCountsItsFirstTenCharacters) {
  struct Case {
    const char* typed;
    bool accepted;
  } cases[] = {
      {"abcdefghij", true},
      {"abcdefghijK", true},
      {"abcdefghi", false},
      {"abcdefghiX", false},
  };
  for (const Case& c : cases) {
    Store("abcdefghij");
    shots_.clear();
    // A shot at whatever follows the current password, then Esc.
    Feed({Line(c.typed), {kShot, kEsc}});
    EXPECT_FALSE(TrocaSen()) << c.typed;
    EXPECT_EQ(Shown("Nova senha:"), c.accepted) << c.typed;
    EXPECT_EQ(Shown(base::Utf8ToCp850("SENHA NÃO CONFERE")), !c.accepted)
        << c.typed;
    EXPECT_EQ(Stored(), Cipher("abcdefghij")) << c.typed;
    EXPECT_EQ(backend_->PendingKeys(), 0) << c.typed;
  }
}

TEST_F(TrocaSenTest, AskFirstWhenTold) {
  Feed({{'N'}});
  EXPECT_FALSE(TrocaSen(true));
  EXPECT_EQ(Stored(), std::string(10, ' '));
  Feed({{'S'}, Line("nova"), Line("nova"), {kEnter}});
  EXPECT_FALSE(TrocaSen(true));
  EXPECT_EQ(Stored(), Cipher("nova"));
}

TEST_F(TrocaSenTest, RegisteredForText) {
  RegisterTrocaSen(expr::Interpreter::Get().registry());
  Feed({{'N'}});
  std::vector<Value> args = {Value::Logical(true)};
  auto r = expr::Interpreter::Get().registry().Call("TROCASEN", args);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->logical());
}

// The dialog as drawn: the framed window from row 10, column 20 to row 15,
// column 60, each prompt on its row from column 22 with its field one
// column after it, one star per typed character.
TEST_F(TrocaSenTest, DialogDrawsEachPromptInItsPlace) {
  Store("velha");
  Feed({{'v', 'e', kShot}, Line("lha"), {'n', kShot}, Line("ova"),
        {'n', 'o', 'v', 'a', kShot, kEnter}, {kEnter}});
  EXPECT_FALSE(TrocaSen());
  EXPECT_EQ(Stored(), Cipher("nova"));
  const char* frame[] = {
      "┌──────────┤ TROCA DE SENHA ├───────────┐",
      "│ Senha.....: **                        │",
      "│                                       │",
      "│                                       │",
      "│                                       │",
      "└───────────────────────────────────────┘",
      "┌──────────┤ TROCA DE SENHA ├───────────┐",
      "│ Senha.....: *****                     │",
      "│ Nova senha: *                         │",
      "│                                       │",
      "│                                       │",
      "└───────────────────────────────────────┘",
      "┌──────────┤ TROCA DE SENHA ├───────────┐",
      "│ Senha.....: *****                     │",
      "│ Nova senha: ****                      │",
      "│ Redigite..: ****                      │",
      "│                                       │",
      "└───────────────────────────────────────┘",
  };
  ASSERT_EQ(shots_.size(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    std::stringstream lines(shots_[n]);
    std::string line;
    for (int r = 0; r < 10; ++r) std::getline(lines, line);
    for (int r = 0; r < 6; ++r) {
      std::getline(lines, line);
      line.resize(80, ' ');
      EXPECT_EQ(base::Cp850ToUtf8(line.substr(20, 41)), frame[n * 6 + r])
          << n << " " << r + 10;
    }
  }
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

}  // namespace
}  // namespace vendarim::users
