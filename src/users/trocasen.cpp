/*
 * Lets the logged-in user set or change the password in the US work area's SENHA field, enciphered
 * with the key in XSENHA. TrocaSen saves cursor, screen and colour, runs Dialog and restores them.
 * Dialog optionally asks first, then checks the current password by deciphering the stored one. It
 * reads the new one twice and writes it under a record lock with US selected. Esc or a mismatch
 * leaves without writing.
 */
#include "users/trocasen.h"

#include <string>

#include "base/cp850.h"
#include "expr/interpreter.h"
#include "runtime/password_key_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/secret.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "users/cipher.h"

namespace vendarim::users {
namespace {

using namespace vendarim::literals;
using expr::Value;

// Most characters each prompt reads.
constexpr int kLength = 10;

// True for an empty string too, so an empty SENHA means there is no password yet.
bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

bool Escaped() { return term::TheKeyboard().LastKey() == term::kKeyEsc; }

// A failure to encipher or decipher is shown in the runtime error dialog.
std::string Run(const std::string& text, const std::string& key, bool encipher) {
  auto r = encipher ? Encipher(text, key) : Decipher(text, key);
  if (!r.ok()) ui::RuntimeErrorDialog(r.status().ToString());
  return *r;
}

void Dialog(bool ask) {
  auto& names = expr::Interpreter::Get().names();
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  dbf::WorkArea* us = areas.Find("US");
  if (us == nullptr) return;
  // Any answer other than the first option, returned as 1, leaves before the window opens.
  if (ask && tui::Alert("Deseja trocar sua senha agora?", {"Sim", "Não"_cp}) != 1) return;

  const std::string key = names.Text("XSENHA");
  auto field = us->GetField("SENHA");
  // A missing or non-text SENHA reads as empty and counts as no password.
  const std::string stored = field.ok() && field->is_text() ? field->text() : "";
  const bool has_password = !Blank(stored);
  ui::TrJanela(10, 20, 15, 60, "", has_password ? "TROCA DE SENHA" : "CADASTRE SUA SENHA",
               names.Logical("LSOMBRA"));
  if (has_password) {
    std::string current = tui::ReadSecret(11, 22, "Senha.....:", kLength);
    if (Escaped()) return;
    // The typed text is compared with the stored value deciphered under the key.
    if (current != Run(stored, key, false)) {
      tui::Alert("SENHA NÃO CONFERE"_cp);
      return;
    }
  }
  std::string fresh = tui::ReadSecret(12, 22, "Nova senha:", kLength);
  // Esc at any prompt abandons the dialog: a blank new password must not
  // be stored because the repetition was then confirmed with Enter.
  if (Escaped()) return;
  std::string again = tui::ReadSecret(13, 22, "Redigite..:", kLength);
  if (fresh != again) {
    tui::Alert("SENHA NÃO CONFERE"_cp);
    return;
  }
  if (Escaped()) return;
  int previous = areas.selected();
  areas.SelectNumber(us->number());
  // A refused lock stores nothing and shows no confirmation; the earlier area is selected again
  // either way.
  if (ui::LockReg()) {
    Status st = us->PutField("SENHA", Value::Text(Run(fresh, key, true)));
    if (st.ok()) st = us->Unlock();
    if (st.ok()) st = us->Commit();
    if (!st.ok()) ui::RuntimeErrorDialog(st.ToString());
    // The current password matched under the key: it is the folder's.
    if (has_password) (void)runtime::RecordPasswordKeyCheck(key);
    tui::Alert("SENHA ATUALIZADA");
  }
  areas.SelectNumber(previous);
}

}  // namespace

// Returns false on every path, so TROCASEN yields false whatever happened.
bool TrocaSen(bool ask) {
  term::Screen& s = term::TheScreen();
  const int row = s.Row(), col = s.Col();
  const std::string screen = s.SaveScreen();
  const std::string colour = s.GetColor();
  Dialog(ask);
  s.SetColor(colour);
  s.RestoreScreen(screen);
  s.SetPos(row, col);
  return false;
}

void RegisterTrocaSen(expr::Registry& registry) {
  registry.Register("TROCASEN", [](expr::Args a) -> Result<Value> {
    // The first argument, read as logical, decides whether to ask before the prompts.
    return Value::Logical(TrocaSen(ui::ArgLogical(a, 0)));
  });
}

}  // namespace vendarim::users
