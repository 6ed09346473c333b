/*
 * Runs the interactive login: it draws the window under the settings record's lines, then reads a
 * user name and a masked password for up to three tries. Each password is checked against the
 * stored one, deciphered with the XSENHA key. A blank stored password is replaced by one typed
 * twice, enciphered and written through StoreField. After a match it sets the operator publics,
 * asks for the working year, applies the version gate and greets the user. RunLogin only reports
 * an outcome; the registered LOGIN routine decides whether to end the program and then runs
 * CHECKVER. Work areas UG and US, the interpreter's public names and the terminal are shared
 * throughout.
 */
#include "shell/login.h"

#include "runtime/public_state.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/number.h"
#include "base/picture.h"
#include "expr/interpreter.h"
#include "runtime/public_state.h"
#include "runtime/password_key_check.h"
#include "runtime/working_year.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/read.h"
#include "tui/secret.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/rights.h"
#include "ui/tables.h"
#include "ui/validar.h"
#include "ui/window_kit.h"
#include "users/cipher.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
using expr::Value;


constexpr int kPasswordLength = 10;

std::string RTrim(std::string s) {
  // find_last_not_of gives npos on an empty or all-blank string, and npos + 1 wraps to 0, so
  // everything is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
// An empty string counts as blank too.
bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// A missing alias and a failed field read both give an empty Value, so FieldText yields "" and
// FieldLogical yields false.
Value Field(std::string_view alias, std::string_view name) {
  dbf::WorkArea* area = ui::TheWorkAreas().Find(alias);
  if (area == nullptr) return Value();
  auto v = area->GetField(name);
  return v.ok() ? *v : Value();
}
std::string FieldText(std::string_view alias, std::string_view name) {
  Value v = Field(alias, name);
  return v.is_text() ? v.text() : "";
}
bool FieldLogical(std::string_view alias, std::string_view name) {
  Value v = Field(alias, name);
  return v.is_logical() && v.logical();
}

// Selects `alias` and locks its current record through LOCKREG, writes one
// field, unlocks and commits. False when the user gave the lock up.
bool StoreField(std::string_view alias, std::string_view name, const Value& value) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  int previous = areas.selected();
  if (!areas.SelectAlias(alias).ok()) return false;
  dbf::WorkArea& area = *areas.Current();
  // LockReg acts on the current area, which is why the alias is selected first.
  bool locked = ui::LockReg();
  if (locked) {
    Status st = area.PutField(name, value);
    // Each step runs only if the one before succeeded, and the first failure is shown; the return
    // value reports only whether the lock was taken.
    if (st.ok()) st = area.Unlock();
    if (st.ok()) st = area.Commit();
    if (!st.ok()) ui::RuntimeErrorDialog(st.ToString());
  }
  areas.SelectNumber(previous);
  return locked;
}

std::string Cipher(const std::string& text, const std::string& key, bool encipher) {
  auto r = encipher ? users::Encipher(text, key) : users::Decipher(text, key);
  // The key was checked before the login; an error here is a bug.
  if (!r.ok()) ui::RuntimeErrorDialog(r.status().ToString());
  return *r;
}

void SayCentred(int row, const std::string& text, std::string_view colour) {
  term::Screen& s = term::TheScreen();
  // With 80 columns and a 39-character text, the column is (80-39)/2 = 20; text wider than the
  // screen is clamped to column 0.
  int col = (s.Cols() - static_cast<int>(text.size())) / 2;
  s.SayColour(row, std::max(col, 0), text, colour);
}

void Denied() {
  ui::MsgBox("O Sr(a). não está autorizado a usar o sistema."_cp, "ACESSO NEGADO", "GR+/R",
             "R/GR+*", 5);
}

// The user name, read with VALIDAR over US's login-name order. Returns the
// name (trimmed by the validation) and whether Esc ended the read.
std::string ReadUserName(bool* escaped) {
  term::Screen& s = term::TheScreen();
  tui::SavedGets saved;
  // Ten blanks set the width of the name field.
  Value user = Value::Text(std::string(10, ' '));
  s.Say(17, 12, "Usuário:"_cp);
  tui::Get get(17, 21, tui::BindValue(&user), "CUSER");
  // "@!" forces capitals, so "joao" is sought as "JOAO".
  get.SetPicture("@!");
  get.SetValid([](tui::Get& g) {
    ui::ValidarOptions options;
    options.allow_empty = false;
    options.alias = "US";
    options.order = 2;
    options.fields = {"USUARIO", "NOME"};
    options.titles = {"Usuário"_cp, "Nome"};
    return ui::Validar(g, options);
  });
  tui::AddGet(std::move(get));
  // The password prompt is drawn before the read so it shows during name entry; ReadSecret reads
  // the password later.
  s.Say(18, 12, "Senha..:");
  tui::Read();
  *escaped = term::TheKeyboard().LastKey() == term::kKeyEsc;
  return user.is_text() ? user.text() : "";
}

}  // namespace

std::string Greeting(int hour) {
  // Hours 18 to 23 and 0 to 5 fall through to the night greeting.
  if (hour >= 6 && hour <= 11) return " Bom Dia.";
  if (hour >= 12 && hour <= 17) return "a Boa Tarde.";
  return "a Boa Noite.";
}

std::string FirstName(std::string_view name) {
  size_t blank = name.find(' ');
  // The trailing blank is kept: "ANA MARIA" gives "ANA ", and a one-word name gives "".
  return blank == std::string_view::npos ? "" : std::string(name.substr(0, blank + 1));
}

bool VersionRefused(std::string_view cversao, double versaodbf) {
  // Compared in hundredths: versions have two decimals.
  return std::llround(base::Val(cversao) * 100) < std::llround(versaodbf * 100);
}

LoginOutcome RunLogin() {
  auto& names = expr::Interpreter::Get().names();
  term::Screen& s = term::TheScreen();
  term::Keyboard& kb = term::TheKeyboard();
  const std::string key = names.Text("XSENHA");

  // The screen is restored only on the successful return below.
  const std::string screen = s.SaveScreen();
  const std::string colour = s.GetColor();
  ui::TrJanela(14, 10, 20, 70, "W+/B", "ACESSO AO SISTEMA Vendarim", names.Logical("LSOMBRA"), "",
               true);
  s.SetColor("W+/W, W/N, W/N");
  SayCentred(
      8,
      base::TransformText(FieldText("UG", "CNPJ"), base::ParsePicture("@R 99.999.999/9999-99")) +
          " " + RTrim(FieldText("UG", "NOME")),
      "N/W");
  SayCentred(9, RTrim(FieldText("UG", "FILIAL")), "N/W");

  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  if (us == nullptr) {  // no users table: nobody can be let in
    Denied();
    return LoginOutcome::kDenied;
  }
  bool logged_in = false;
  bool last_entry_escaped = false;
  // A blank name, a differing repetition and a wrong password each use up one of the three tries.
  for (int attempt = 1; attempt <= 3 && !logged_in; ++attempt) {
    ui::MsgRoda("Digite seu nome de usuário e senha para acessar o sistema"_cp, "W+/BG");
    s.SetColor("W+/B, W/N, W/N");
    bool escaped = false;
    std::string user = ReadUserName(&escaped);
    // Esc in the name field leaves at once, without the denial box.
    if (escaped) return LoginOutcome::kEscape;
    s.Say(17, 32, FieldText("US", "NOME"));
    std::string typed = tui::ReadSecret(18, 12, "Senha..:", kPasswordLength);
    // The Esc is remembered, and after the loop it denies access even when the password matched.
    last_entry_escaped = kb.LastKey() == term::kKeyEsc;
    if (Blank(user)) continue;

    // The validation left the name trimmed: the first login name that
    // begins with it.
    (void)us->SetOrder("USUARIO");
    (void)us->Seek(Value::Text(RTrim(user)));
    // This is set from wherever the seek left the record, before the found and active checks.
    names.SetPublic("XOPERADOR", Value::Text(FieldText("US", "CODIGO")));
    // An unknown or inactive user ends the whole passage, not just this try.
    if (!us->Found() || !FieldLogical("US", "ATIVO")) {
      Denied();
      return LoginOutcome::kDenied;
    }
    const std::string stored = FieldText("US", "SENHA");
    std::string expected = Cipher(stored, key, false);
    if (Blank(stored)) {
      std::string again = tui::ReadSecret(19, 12, " Repita:", kPasswordLength);
      last_entry_escaped = kb.LastKey() == term::kKeyEsc;
      // A mismatch uses up the try and stores nothing.
      if (again != typed) {
        tui::Alert("Senhas digitadas não batem! Faça de novo!"_cp);
        continue;
      }
      expected = typed;
      // The write's result is ignored, so the login goes on with the typed password even when the
      // lock was given up.
      StoreField("US", "SENHA", Value::Text(Cipher(typed, key, true)));
    }
    if (expected == typed) {
      logged_in = true;
      // A stored password that matches what was typed proves the key: a
      // folder without its check value gets it now.
      if (!Blank(stored)) (void)runtime::RecordPasswordKeyCheck(key);
    } else {
      s.SetBlink(true);
      // On the first try this reads "1ª tentativa de 3...".
      ui::MsgBox(std::to_string(attempt) + "ª tentativa de 3..."_cp, "SENHA INCORRETA", "GR+/R",
                 "R+/GR+*", 5);
    }
  }
  if (!logged_in || last_entry_escaped) {
    Denied();
    return LoginOutcome::kDenied;
  }

  s.SetColor(colour);
  // US is still on the matched record; XNUSERCODE is a copy of the operator code.
  names.SetPublic("XOPERADOR", Value::Text(FieldText("US", "CODIGO")));
  names.SetPublic("XNUSERCODE", Value::Text(names.Text("XOPERADOR")));
  (void)us->SetOrder("CODIGO");
  const std::string greeting = Greeting(base::Clock::Hour());
  names.SetPublic("XNOME", Value::Text(FirstName(FieldText("US", "NOME"))));
  const std::string stored_year = FieldText("UG", "ANO");
  // With a blank stored year, XANO keeps the value the public state already had.
  if (!Blank(stored_year)) names.SetPublic("XANO", Value::Text(stored_year));

  // Working year.
  {
    tui::SavedGets saved;
    const std::string before = names.Text("XANO");
    s.SayColour(18, 32, "Exercício:"_cp, "W/B");
    tui::Get get(18, 43, tui::BindVariable("XANO"), "XANO");
    get.SetPicture("9999");
    get.SetColours("GR+/N,GR+/N");
    tui::AddGet(std::move(get));
    tui::Read();
    // A settings record without a year (a new installation) gets the
    // confirmed one, changed or not: reports select by the stored year.
    const std::string year = names.Text("XANO");
    // A blank year is never stored; StoreWorkingYear applies the group's rights (consult or
    // change) to decide whether it is written.
    if ((year != before || Blank(stored_year)) && !Blank(year)) {
      (void)runtime::StoreWorkingYear(year, ui::CurrentRights());
    }
  }

  // Version gate.
  Value data_version = Field("UG", "VERSAODBF");
  // A non-numeric VERSAODBF counts as 0, which refuses nothing.
  if (VersionRefused(names.Text("CVERSAO"), data_version.is_number() ? data_version.number() : 0)) {
    ui::MsgBox({"Prezado Sr(a). " + names.Text("XNOME"), "Sempre aponte para VENDARIM.EXE",
                "Você está usando uma versão desatualizada: "_cp + names.Text("CVERSAO"),
                "Corrija o link de acesso ao sistema!"},
               "ACESSO NEGADO", "W+/R", "R*/GR+", 10);
    term::PlayWave(names.Text("CWAVERRO"));
    return LoginOutcome::kVersionRefused;
  }

  // "Tenha um" plus " Bom Dia." gives "Tenha um Bom Dia.", while "a Boa Tarde." gives "Tenha uma
  // Boa Tarde.".
  ui::MsgBox({"Seja bem-vindo Sr(a). " + names.Text("XNOME"), "Tenha um" + greeting},
             "ACESSO PERMITIDO", "W+/G", "G*/W", 5);
  s.RestoreScreen(screen);
  return LoginOutcome::kLoggedIn;
}

void RegisterLogin(expr::Registry& registry) {
  registry.Register("LOGIN", [](expr::Args) -> Result<Value> {
    ui::RoutineScope scope("LOGIN");
    auto& interpreter = expr::Interpreter::Get();
    // Any outcome other than kLoggedIn ends the program; the update check comes only after this.
    if (RunLogin() != LoginOutcome::kLoggedIn) ui::EndProgram();
    if (interpreter.registry().Contains("CHECKVER")) {
      std::vector<Value> args = {Value::Logical(true)};
      // CHECKVER is called with .T.; a failure is shown in a dialog, and LOGIN still returns an
      // empty Value.
      auto r = interpreter.registry().Call("CHECKVER", args);
      if (!r.ok()) ui::RuntimeErrorDialog(r.status().message());
    }
    return Value();
  });
}

}  // namespace vendarim::shell
