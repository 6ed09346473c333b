// The users screen as the clerk sees it: every column of the browse with
// its picture and hint, and the warnings of a deletion.

#include <gtest/gtest.h>

#include <cstring>

#include "base/cp850.h"
#include "runtime/record_test_util.h"
#include "users/cipher.h"
#include "users/screens_test_util.h"

namespace vendarim::users {
namespace {

using namespace vendarim::literals;
using expr::Value;

// Adds to the shared users-screen fixture a filled table that the column and deletion tests start
// from.
class UsersScreenTest : public testing::UsersScreenTest {
 protected:
  // User 001 with every field filled, user 002 inactive with nothing else;
  // group 002 named in lower case.
  void OpenFilled() {
    // Two users given as code, login and group, and two groups, each given as a code with five
    // flags.
    Open({{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"}},
         {{"001", true, true, true, true, true},
          {"002", true, false, false, false, true}});
    // The key the fixture sets must match the one used in Encipher below, or the stored cipher
    // would not be the one the screen reads.
    expr::Interpreter::Get().names().SetPublic("XSENHA",
                                               Value::Text("ZXCVBNMA"));
    // The password is the cipher of "abc" padded to ten, so MASCSENHA shows ten stars for this
    // user.
    Put("US", 1,
        {{"NOME", Value::Text("ADMINISTRADOR GERAL")},
         {"MATRICULA", Value::Text("123456789")},
         {"CARGO", Value::Text("CHEFE")},
         {"LOTACAO", Value::Text("COMPRAS")},
         {"SENHA", Value::Text(*Encipher("abc       ", "ZXCVBNMA"))},
         {"EMAIL", Value::Text("adm@pref.gov.br")},
         {"TELEFONE", Value::Text("6132224455")}});
    // Only ATIVO is set on user 2, so its other cells show blanks or the bare literal characters
    // of their pictures.
    Put("US", 2, {{"ATIVO", Value::Logical(false)}});
    // Lower case, so the "@!" picture of the group-name column has something to raise to upper
    // case.
    Put("GU", 2, {{"NOME", Value::Text("licitação"_cp)}});
  }
};

// Moving right through the twelve columns: the headings, both users' cells
// as their pictures show them (the password only as ten stars, the group's
// name in upper case) and each column's hint on the message bar; the group
// name column has no hint of its own and leaves the one before it.
TEST_F(UsersScreenTest, EveryColumnShowsItsFieldAsPicturedAndItsHint) {
  OpenFilled();
  Login("001");
  std::vector<int> keys;
  // Eleven Right moves, each followed by a shot, take eleven screenshots, one per column from the
  // second to the twelfth; Esc then leaves the browse.
  for (int i = 0; i < 11; ++i) keys.insert(keys.end(), {term::kKeyRight, kShot});
  keys.push_back(term::kKeyEsc);
  Run(Users, keys);
  // The rows checked in each shot: the heading on row 4, user 1 on row 6, user 2 on row 7, and the
  // hint on row 24.
  struct Shown {
    const char* heading;
    const char* first;
    const char* second;
    const char* hint;
  } expected[] = {
      {"││CÓD   USUÁRIO      ATIVO   NOME DO USUÁRIO                                  │┤",
       "││001 │ SUPERVISOR │ Sim   │ ADMINISTRADOR GERAL                              ││",
       "││002 │ ANA        │ Não   │                                                  ││",
       "Digite um nome de login (apelido) para o usuário"},
      {"││CÓD   USUÁRIO      ATIVO   NOME DO USUÁRIO                                  │┤",
       "││001 │ SUPERVISOR │ Sim   │ ADMINISTRADOR GERAL                              ││",
       "││002 │ ANA        │ Não   │                                                  ││",
       "Escolha 'Sim' para ativar acesso do usuário ao sistema e 'Não' para "
       "desativá-lo"},
      {"││CÓD   USUÁRIO      ATIVO   NOME DO USUÁRIO                                  │┤",
       "││001 │ SUPERVISOR │ Sim   │ ADMINISTRADOR GERAL                              ││",
       "││002 │ ANA        │ Não   │                                                  ││",
       "Digite o nome completo do usuário"},
      {"││USUÁRIO      ATIVO   NOME DO USUÁRIO                       MATRICULA        │┤",
       "││SUPERVISOR │ Sim   │ ADMINISTRADOR GERAL                 │ 12.345.678-9     ││",
       "││ANA        │ Não   │                                     │   .   .   -      ││",
       "Digite a matrícula do usuário"},
      {"││ATIVO   NOME DO USUÁRIO                       MATRICULA      CARGO          │┤",
       "││Sim   │ ADMINISTRADOR GERAL                 │ 12.345.678-9 │ CHEFE          ││",
       "││Não   │                                     │   .   .   -  │                ││",
       "Digite o nome do cargo do usuário"},
      {"││MATRICULA      CARGO             LOTAÇÃO           SENHA        CÓD         │┤",
       "││12.345.678-9 │ CHEFE           │ COMPRAS         │ ********** │ 001         ││",
       "││  .   .   -  │                 │                 │            │ 002         ││",
       "Digite o setor onde o usuário está lotado"},
      {"││MATRICULA      CARGO             LOTAÇÃO           SENHA        CÓD         │┤",
       "││12.345.678-9 │ CHEFE           │ COMPRAS         │ ********** │ 001         ││",
       "││  .   .   -  │                 │                 │            │ 002         ││",
       "A senha deve ficar em branco para usuário cadastrar no primeiro acesso"},
      {"││MATRICULA      CARGO             LOTAÇÃO           SENHA        CÓD         │┤",
       "││12.345.678-9 │ CHEFE           │ COMPRAS         │ ********** │ 001         ││",
       "││  .   .   -  │                 │                 │            │ 002         ││",
       "Digite o código do grupo de usuários ao qual ele pertencerá"},
      {"││CARGO             LOTAÇÃO           SENHA        CÓD   GRUPO                │┤",
       "││CHEFE           │ COMPRAS         │ ********** │ 001 │ GRUPO 001            ││",
       "││                │                 │            │ 002 │ LICITAÇÃO            ││",
       "Digite o código do grupo de usuários ao qual ele pertencerá"},
      {"││SENHA        CÓD   GRUPO                  EMAIL                             │┤",
       "││********** │ 001 │ GRUPO 001            │ adm@pref.gov.br                   ││",
       "││           │ 002 │ LICITAÇÃO            │                                   ││",
       "Digite o email funcional do usuário"},
      {"││CÓD   GRUPO                  EMAIL                            TELEFONE      │┤",
       "││001 │ GRUPO 001            │ adm@pref.gov.br                │ (61) 3222-4455││",
       "││002 │ LICITAÇÃO            │                                │ (  )     -    ││",
       "Digite o telefone do setor onde o usuário trabalha e atende"},
  };
  ASSERT_EQ(shots_.size(), 11u);
  // Shot i is taken on column i + 2 counted from 1, which is what the failure messages print.
  for (size_t i = 0; i < 11; ++i) {
    const Shown& e = expected[i];
    EXPECT_EQ(base::Cp850ToUtf8(ShotText(i, 4, 0, 80)), e.heading) << i + 2;
    EXPECT_EQ(base::Cp850ToUtf8(ShotText(i, 6, 0, 80)), e.first) << i + 2;
    EXPECT_EQ(base::Cp850ToUtf8(ShotText(i, 7, 0, 80)), e.second) << i + 2;
    std::string hint = base::Utf8ToCp850(e.hint);
    // The hint is centred with the smaller half of the spare space on the left; a 60-character
    // hint gets 10 blanks before it and 10 after.
    std::string bar((80 - hint.size()) / 2, ' ');
    bar += hint;
    bar.resize(80, ' ');
    EXPECT_EQ(ShotText(i, 24, 0, 80), bar) << i + 2;
  }
}

// Del: two warnings, each closed by a key; for user 001 on its own row a
// third message says why nothing is deleted.
TEST_F(UsersScreenTest, DeletingOnesOwnUserIsRefusedAfterTheWarnings) {
  OpenFilled();
  Login("001");
  // The shot key, read by each message box, also closes it.
  Run(Users, {term::kKeyDel, kShot, kShot, kShot, kShot, term::kKeyEsc});
  const char* boxes[][3] = {
      {"││    │        ┌                     ATENÇÃO                      ┐           ││",
       "││    │        │Não apague usuários que já alimentaram o sistema! │           ││",
       "││    │        └──────────────────────────────────────────────────┘           ││"},
      {"││    │            │    ┌          RECOMENDAÇÃO           ┐                   ││",
       "││    │            │    │Torne-o INATIVO ao invés apagar! │                   ││",
       "││    │            │    └─────────────────────────────────┘                   ││"},
      {"││    │    ┌                          ATENÇÃO                          ┐      ││",
       "││    │    │Não é possível apagar o usuário que está usando o sistema! │      ││",
       "││    │    └───────────────────────────────────────────────────────────┘      ││"},
      {"││    │            │       │                                                  ││",
       "││    │            │       │                                                  ││",
       "││    │            │       │                                                  ││"},
  };
  // The colour expected at row 12, column 40 of each box, which is the colour passed to its
  // MsgBox.
  const char* colours[] = {"GR+/R", "W+/G", "GR+/R"};
  ASSERT_EQ(shots_.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(base::Cp850ToUtf8(ShotText(i, 11 + r, 0, 80)), boxes[i][r])
          << i << " " << r;
    }
    // Only the first three shots show a box, so the fourth has no colour to check.
    if (i < 3) EXPECT_EQ(shot_colours_[i][12][40], colours[i]) << i;
  }
  // Record 1 belongs to the logged-in supervisor and must not carry the deleted mark.
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  ASSERT_TRUE(us->GoTo(1).ok());
  EXPECT_FALSE(us->Deleted());
}

// Who may open the screen: the supervisor group browses the users, user
// 001 or not; anybody else is told the area is closed (the box goes with a
// key) and asked whether to change the own password, which "Sim" changes
// on the own record even when the users table stood on another user.
TEST_F(UsersScreenTest, OnlyTheSupervisorGroupBrowsesTheOthersMayChangeTheirPassword) {
  namespace rt = runtime::testing;
  const std::string kKey = "ZXCVBNMA";
  auto typed = [](const char* text) {
    std::vector<int> keys(text, text + std::strlen(text));
    keys.push_back(term::kKeyEnter);
    return keys;
  };
  // The first shot closes the refusal box and the second is taken at the question. "S" starts the
  // dialog and the password is typed twice. The last shot catches the confirmation, which Enter
  // closes.
  std::vector<int> changed = {kShot, kShot, 'S'};
  for (int k : typed("nova")) changed.push_back(k);
  for (int k : typed("nova")) changed.push_back(k);
  changed.insert(changed.end(), {kShot, term::kKeyEnter});
  // Whether a user browses depends on the group only: users 001 and 003 are in group 001, and 002
  // is not.
  struct Case {
    const char* name;
    const char* user;
    std::vector<int> keys;
    bool browses;
    bool password_changed;
  } cases[] = {
      {"the supervisor", "001", {kShot, term::kKeyEsc}, true, false},
      {"another of the supervisor group", "003", {kShot, term::kKeyEsc}, true,
       false},
      {"another group, Sim", "002", changed, false, true},
      {"another group, Nao", "002", {kShot, kShot, 'N'}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reopened for each case, so the password stored by one case cannot reach the next.
    Open({{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"},
          {"003", "BIA", "001"}},
         {{"001", true, true, true, true, true},
          {"002", true, true, true, true, true}});
    expr::Interpreter::Get().names().SetPublic("XSENHA", Value::Text(kKey));
    Login(c.user);
    // The users table on user 001, not on the one who came in.
    ASSERT_TRUE(ui::TheWorkAreas().Find("US")->GoTo(1).ok());
    Run(Users, c.keys);
    // The first shot shows either the browse title or the refusal box.
    ASSERT_GE(shots_.size(), 1u);
    const std::string& first = shots_[0];
    EXPECT_EQ(first.find("USUÁRIOS DO SISTEMA"_cp) != std::string::npos,
              c.browses);
    if (!c.browses) {
      const char* box[] = {
          "                  ┌                  ALERTA!                   ┐                ",
          "                  │VOCÊ NÃO TEM ACESSO A ESTA ÁREA DO SISTEMA! │                ",
          "                  └────────────────────────────────────────────┘                "};
      for (int r = 0; r < 3; ++r)
        EXPECT_EQ(base::Cp850ToUtf8(ShotText(0, 11 + r, 0, 80)), box[r]) << r;
      EXPECT_EQ(shot_colours_[0][11][37], "R+/GR*");  // "R/GR+*"
      EXPECT_EQ(shot_colours_[0][12][19], "GR+/R");
      // A refused user has at least a second shot, taken at the question.
      ASSERT_GE(shots_.size(), 2u);
      EXPECT_NE(shots_[1].find("Deseja trocar sua senha agora?"),
                std::string::npos);
    }
    if (c.password_changed) {
      // Three shots when the password changes: the refusal, the question and the confirmation.
      ASSERT_EQ(shots_.size(), 3u);
      EXPECT_NE(shots_[2].find("SENHA ATUALIZADA"), std::string::npos);
    }
    // The others' records as they were; the own one with the new password.
    auto stored = rt::LiveRecords(dir_, "USUARIOS");
    ASSERT_EQ(stored.size(), 3u);
    const std::string codes[] = {"001", "002", "003"};
    const std::string logins[] = {"SUPERVISOR", "ANA", "BIA"};
    const std::string groups[] = {"001", "002", "001"};
    for (int i = 0; i < 3; ++i) {
      bool own = c.password_changed && codes[i] == c.user;
      // Only the record whose password changed carries the logged-in user's audit stamp; the other
      // records keep empty audit fields and an empty date.
      rt::ExpectedRecord audit =
          own ? rt::AuditStamp(c.user, base::Date::FromYmd(2026, 5, 4))
              : rt::ExpectedRecord{{"LAST_USER", ""},
                                   {"REDEUSU", ""},
                                   {"REDECOM", ""},
                                   {"MUDANCA", base::Date()}};
      EXPECT_TRUE(rt::RecordIs(
          stored[i],
          rt::Joined(audit,
                     {{"CODIGO", codes[i]},
                      {"USUARIO", logins[i]},
                      {"NOME", ""},
                      {"GRUPO", groups[i]},
                      {"CARGO", ""},
                      {"MATRICULA", ""},
                      {"LOTACAO", ""},
                      {"SENHA", own ? Value::Text(*Encipher("nova      ", kKey))
                                    : Value::Text("")},
                      {"EMAIL", ""},
                      {"TELEFONE", ""},
                      {"ATIVO", true},
                      {"SIGN", 0}})))
          << codes[i];
    }
    // The screen leaves the users table on the one who came in.
    EXPECT_EQ(ui::TheWorkAreas().Find("US")->GetField("CODIGO")->text(),
              c.user);
    // Closed so that the next case's Open starts with no work areas open.
    ASSERT_TRUE(ui::TheWorkAreas().CloseAll().ok());
  }
}

// Run-time text (action lists, entry conditions, key bindings) reaches the
// module's routines by these names.
TEST_F(UsersScreenTest, RoutinesAreRegisteredByTheirNames) {
  OpenFilled();
  const auto& registry = expr::Interpreter::Get().registry();
  // The list reaches past RegisterUsersScreen's own names to those of the groups screen, MU_PER
  // and TROCASEN.
  for (const char* name :
       {"USERS", "NEWUSER", "DELUSER", "USERGET", "SIMOUNAO", "ACESSOUS",
        "NEWGU", "GETSN", "GETSN2", "GETSN3", "GETSN4", "GETSN5", "MU_PER",
        "TROCASEN"}) {
    EXPECT_TRUE(registry.Contains(name)) << name;
  }
}

}  // namespace
}  // namespace vendarim::users
