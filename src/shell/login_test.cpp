#include "shell/login.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/text.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/password_key_check.h"
#include "shell/login_test_util.h"
#include "term/keys.h"
#include "ui/tables.h"
#include "users/cipher.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testing::kKey;

constexpr int kEnter = term::kKeyEnter;
constexpr int kEsc = term::kKeyEsc;
constexpr int kShot = term::kKeyF10;

std::string Cipher(std::string password) {
  password.resize(10, ' ');
  return *users::Encipher(password, kKey);
}

std::string Public(const char* name) { return expr::Interpreter::Get().names().Text(name); }

class LoginPassageTest : public testing::LoginTest {
 protected:
  bool Shown(const std::string& text) const {
    for (const auto& s : shots_) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(LoginPassageTest, FirstLoginStoresThePasswordAndGreets) {
  Feed({Line("SUPERVISOR"), Line("segredo"), Line("segredo"), {kEnter}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_EQ(UserField("SUPERVISOR", "SENHA").text(), Cipher("segredo"));
  EXPECT_EQ(Public("XOPERADOR"), "001");
  EXPECT_EQ(Public("XNUSERCODE"), "001");
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_TRUE(Shown("ACESSO PERMITIDO")) << shots_[0];
  EXPECT_TRUE(Shown("Tenha um Bom Dia.")) << shots_[0];  // 10:00 on the test clock
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

class KeyCheckTest : public LoginPassageTest {
 protected:
  std::string HeldCheck() {
    Value v = SettingsField(runtime::kKeyCheckField);
    return v.is_text() ? base::AllTrim(v.text()) : "no field";
  }
};

// A folder whose settings record holds no check value of the key yet (an
// earlier version's) gets it at the first login whose stored password
// matches what was typed, the proof that the key is the folder's; wrong
// passwords, and a first password set at the login, record nothing.
TEST_F(KeyCheckTest, AMatchingPasswordRecordsTheCheckValueOfTheKey) {
  AddUser("003", "ANA", "ANA MARIA", "001", true, "senha\xF5" "1");
  ASSERT_EQ(HeldCheck(), "");
  Feed({Line("ANA"), Line("senha1"), {kShot}, Line("ANA"), Line("senha"), {kShot},
        Line("ANA"), Line("senha\xF5"), {kShot}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kDenied);
  EXPECT_EQ(HeldCheck(), "");
  Feed({Line("SUPERVISOR"), Line("segredo"), Line("segredo"), {kEnter}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_EQ(HeldCheck(), "");
  Feed({Line("ANA"), Line("senha\xF5" "1"), {kEnter}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_EQ(HeldCheck(), runtime::PasswordKeyCheck(kKey));
}

TEST_F(LoginPassageTest, StoredPasswordLogsInWithThePrefixOfALoginName) {
  AddUser("002", "ANTONIO", "ANTONIO SILVA", "001", true, "zzz");
  AddUser("003", "ANA", "ANA MARIA", "001", true, "abc");
  // "AN" takes the first login name in order: ANA, whose password is asked.
  Feed({Line("AN"), Line("abc"), {kEnter}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_EQ(Public("XOPERADOR"), "003");
  EXPECT_EQ(Public("XNOME"), "ANA ");
  EXPECT_TRUE(Shown("Seja bem-vindo Sr(a). ANA"));
}

// The user-name field forces capitals: a name typed in lower case finds the
// login name as the users table stores it.
TEST_F(LoginPassageTest, UserNameTypedInLowerCaseFindsTheStoredName) {
  AddUser("002", "JOAO", "JOAO DA SILVA", "001", true, "abc");
  Feed({Line("joao"), Line("abc"), {kEnter}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_EQ(Public("XOPERADOR"), "002");
  EXPECT_TRUE(Shown("Seja bem-vindo Sr(a). JOAO"));
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

TEST_F(LoginPassageTest, DifferingRepetitionUsesATry) {
  Feed({Line("SUPERVISOR"),
        Line("abc"),
        Line("abd"),
        {kShot, kEnter},
        Line("SUPERVISOR"),
        Line("abc"),
        Line("abc"),
        {kEnter},
        {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_TRUE(Shown("Senhas digitadas não batem! Faça de novo!"_cp));
  EXPECT_EQ(UserField("SUPERVISOR", "SENHA").text(), Cipher("abc"));
}

TEST_F(LoginPassageTest, EmptyPasswordWithEscAtTheRepetitionIsStoredAndDenied) {
  Feed({Line("SUPERVISOR"), Line(""), {kEsc}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kDenied);
  EXPECT_TRUE(Shown("ACESSO NEGADO"));
  EXPECT_EQ(UserField("SUPERVISOR", "SENHA").text(), Cipher(""));
}

TEST_F(LoginPassageTest, EscAtTheRepetitionOfATypedPasswordStoresNothing) {
  Feed({Line("SUPERVISOR"), Line("abc"), {kEsc}, {kShot, kEnter}, {kEsc}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kEscape);
  EXPECT_TRUE(Shown("Senhas digitadas não batem!"_cp));
  EXPECT_EQ(UserField("SUPERVISOR", "SENHA").text(), std::string(10, ' '));
}

TEST_F(LoginPassageTest, ThreeWrongPasswordsAreDenied) {
  AddUser("002", "MARIA", "MARIA JOSE", "001", true, "certa");
  Feed({Line("MARIA"),
        Line("errada1"),
        {kShot},
        Line("MARIA"),
        Line("errada2"),
        {kShot},
        Line("MARIA"),
        Line("errada3"),
        {kShot},
        {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kDenied);
  ASSERT_EQ(shots_.size(), 4u);
  EXPECT_NE(shots_[0].find("1ª tentativa de 3..."_cp), std::string::npos) << shots_[0];
  EXPECT_NE(shots_[2].find("3ª tentativa de 3..."_cp), std::string::npos) << shots_[2];
  EXPECT_NE(shots_[2].find("SENHA INCORRETA"), std::string::npos);
  EXPECT_NE(shots_[3].find("ACESSO NEGADO"), std::string::npos);
}

TEST_F(LoginPassageTest, InactiveUserIsDeniedAtTheFirstTry) {
  AddUser("002", "PEDRO", "PEDRO", "001", false, "abc");
  Feed({Line("PEDRO"), Line("abc"), {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kDenied);
  EXPECT_TRUE(Shown("O Sr(a). não está autorizado a usar o sistema."_cp));
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

TEST_F(LoginPassageTest, EscInTheUserNameEndsAtOnce) {
  Feed({{kEsc}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kEscape);
}

TEST_F(LoginPassageTest, UnknownNameNotLookedUpIsRefusedInTheField) {
  // "Não" at "Deseja Pesquisar?" keeps the field in edit; Esc then leaves.
  Feed({Line("NINGUEM"), {'N'}, {kEsc}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kEscape);
}

TEST_F(LoginPassageTest, GreetingFollowsTheHour) {
  struct Case {
    double seconds;
    const char* line;
  } cases[] = {
      {5 * 3600 + 59 * 60, "Tenha uma Boa Noite."},
      {6 * 3600, "Tenha um Bom Dia."},
      {12 * 3600, "Tenha uma Boa Tarde."},
  };
  AddUser("002", "JOAO", "JOAO", "001", true, "abc");
  for (const Case& c : cases) {
    shots_.clear();
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), c.seconds);
    Feed({Line("JOAO"), Line("abc"), {kEnter}, {kShot}});
    EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
    EXPECT_TRUE(Shown(c.line)) << c.line;
  }
  EXPECT_EQ(Greeting(17), "a Boa Tarde.");
  EXPECT_EQ(Greeting(18), "a Boa Noite.");
  EXPECT_EQ(Greeting(0), "a Boa Noite.");
  EXPECT_EQ(Greeting(11), " Bom Dia.");
}

TEST_F(LoginPassageTest, WorkingYearIsStoredOnlyWithTheRights) {
  AddGroup("002", false, false);
  AddGroup("003", false, true);
  AddUser("002", "SEMDIREITO", "SEM DIREITO", "002", true, "abc");
  AddUser("003", "COMDIREITO", "COM DIREITO", "003", true, "abc");
  SetSettings("ANO", Value::Text("2024"));

  Feed({Line("SEMDIREITO"), Line("abc"), Line("2025"), {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_EQ(Public("XANO"), "2025");
  EXPECT_EQ(SettingsField("ANO").text(), "2024");

  Feed({Line("COMDIREITO"), Line("abc"), Line("2023"), {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_EQ(Public("XANO"), "2023");
  EXPECT_EQ(SettingsField("ANO").text(), "2023");

  // The stored year is offered; Esc keeps it and nothing is written.
  Feed({Line("COMDIREITO"), Line("abc"), {kEsc}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
  EXPECT_EQ(Public("XANO"), "2023");
}

// Each of the four combinations of the consult and change rights: a changed
// year is stored when the group has either of them.
TEST_F(LoginPassageTest, WorkingYearIsStoredWithTheConsultOrTheChangeRight) {
  struct Case {
    bool consult, change;
    bool stored;
  };
  const Case cases[] = {{false, false, false},
                        {true, false, true},
                        {false, true, true},
                        {true, true, true}};
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    SCOPED_TRACE(n);
    std::string code = "01" + std::to_string(n);
    std::string login = "USUARIO" + std::to_string(n);
    AddGroup(code, c.consult, c.change);
    AddUser(code, login, "USUARIO", code, true, "abc");
    SetSettings("ANO", Value::Text("2024"));
    std::string year = std::to_string(2030 + n);
    Feed({Line(login), Line("abc"), Line(year), {kShot}});
    EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
    EXPECT_EQ(Public("XANO"), year);
    EXPECT_EQ(SettingsField("ANO").text(), c.stored ? year : "2024");
  }
}

// The offered year confirmed with Enter: a settings record without a year
// (a new installation) gets it when the group may store it; a stored year
// stays as it is.
TEST_F(LoginPassageTest, ConfirmedYearFillsAnEmptyStoredYear) {
  struct Case {
    std::string before;
    bool consult, change;
    std::string after;  // "" : the year offered
  };
  const Case cases[] = {{"    ", true, false, ""},
                        {"    ", false, true, ""},
                        {"    ", false, false, "    "},
                        {"2024", true, true, "2024"}};
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    SCOPED_TRACE(n);
    std::string code = "02" + std::to_string(n);
    std::string login = "CONFIRMA" + std::to_string(n);
    AddGroup(code, c.consult, c.change);
    AddUser(code, login, "USUARIO", code, true, "abc");
    SetSettings("ANO", Value::Text(c.before));
    Feed({Line(login), Line("abc"), {kEnter}, {kShot}});
    EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
    const std::string offered = Public("XANO");
    EXPECT_EQ(offered, c.before == "    " ? "2026" : c.before);
    EXPECT_EQ(SettingsField("ANO").text(), c.after.empty() ? offered : c.after);
  }
}

// A settings table whose one record is deleted: the login goes on for every
// group; a group with the insert right gets a record first, and the year
// is stored in it by a group that may store it. The rule is the main
// menu's "Exercício" (runtime::StoreWorkingYear).
TEST_F(LoginPassageTest, YearOverASettingsTableWithoutALiveRecord) {
  struct Case {
    bool consult, change, insert;
    std::vector<std::string> live_years;  // ANO of the live records after
  };
  const Case cases[] = {{true, false, false, {}},
                        {false, true, false, {}},
                        {false, false, false, {}},
                        {true, false, true, {"2031"}},
                        {false, true, true, {"2031"}},
                        {false, false, true, {"    "}}};
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    SCOPED_TRACE(n);
    dbf::WorkArea& ug = *ui::TheWorkAreas().Find("UG");
    for (Status st = ug.GoTop(); st.ok() && !ug.Eof(); st = ug.Skip(1)) {
      ASSERT_TRUE(ug.Lock().ok());
      ASSERT_TRUE(ug.Delete().ok());
      ASSERT_TRUE(ug.Unlock().ok());
    }
    ASSERT_TRUE(ug.Commit().ok());
    std::string code = "03" + std::to_string(n);
    std::string login = "SEMUG" + std::to_string(n);
    AddGroup(code, c.consult, c.change, c.insert);
    AddUser(code, login, "USUARIO", code, true, "abc");
    Feed({Line(login), Line("abc"), Line("2031"), {kShot}});
    EXPECT_EQ(RunLogin(), LoginOutcome::kLoggedIn);
    EXPECT_EQ(Public("XANO"), "2031");
    std::vector<std::string> live;
    for (const auto& r : ReadTable("UNIDADE")) {
      if (!r.deleted) live.push_back(r.Get("ANO").text());
    }
    EXPECT_EQ(live, c.live_years);
  }
}

TEST_F(LoginPassageTest, VersionGateRefusesAnOlderProgram) {
  EXPECT_FALSE(VersionRefused("1.59", 0));
  EXPECT_FALSE(VersionRefused("1.59", 1.59));
  EXPECT_TRUE(VersionRefused("1.59", 1.60));
  EXPECT_FALSE(VersionRefused("1.60", 1.60));

  AddUser("002", "JOAO", "JOAO DA SILVA", "001", true, "abc");
  SetSettings("VERSAODBF", Value::Number(1.60, 4, 2));
  Feed({Line("JOAO"), Line("abc"), {kEnter}, {kShot}});
  EXPECT_EQ(RunLogin(), LoginOutcome::kVersionRefused);
  EXPECT_TRUE(Shown("Prezado Sr(a). JOAO"));
  EXPECT_TRUE(Shown("Você está usando uma versão desatualizada: 1.59"_cp));
  EXPECT_FALSE(Shown("ACESSO PERMITIDO"));
}

}  // namespace
}  // namespace vendarim::shell
