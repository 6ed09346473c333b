/*
 * Builds the users screen and the run-time routines that its column lists and actions call by
 * name. Users saves the screen and colour, selects US and then takes one of two paths. The
 * supervisor group gets a Navegar browse built from the parallel column lists of UserLists, whose
 * actions call NewUser and DelUser. Everyone else gets a refusal and then TrocaSen, which works on
 * whatever record US stands on. SeekOperator, run after each path and after an insert, keeps US on
 * the logged-in user's record; RegisterUsersScreen publishes the routines under the names the
 * lists use.
 */
#include "users/users_screen.h"

#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/editing.h"
#include "ui/navegar.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "users/groups_screen.h"
#include "users/mu_per.h"
#include "ui/rights.h"
#include "users/trocasen.h"

namespace vendarim::users {

using namespace vendarim::literals;
using expr::Value;

namespace {

expr::Names& Names() { return expr::Interpreter::Get().names(); }

// Failures are shown in the error dialog and then dropped, so callers such as SeekOperator go on
// as if the step had worked.
void Report(const Status& s) {
  if (!s.ok()) tui::ReportError(s);
}

// Pads with blanks or cuts to three characters so the result compares directly with the CODIGO
// field; "001" stays as it is and "01" becomes "01 ".
std::string Operator() {
  std::string code = Names().Text("XOPERADOR");
  code.resize(3, ' ');
  return code;
}

// Parallel lists: entry i of each vector belongs to the same browse column, so all six must keep
// twelve entries in the same order.
struct Lists {
  std::vector<std::string> titles, columns, pictures, conditions, validations,
      hints;
};

const Lists& UserLists() {
  // Built on the first call and kept for the life of the program; later calls return the same
  // object.
  static const Lists lists = [] {
    Lists l;
    l.titles = {"CÓD"_cp,    "USUÁRIO"_cp, "ATIVO",      "NOME DO USUÁRIO"_cp,
                "MATRICULA", "CARGO",      "LOTAÇÃO"_cp, "SENHA",
                "CÓD"_cp,    "GRUPO",      "EMAIL",      "TELEFONE"};
    // Each column is an expression evaluated per row: SIMOUNAO shows the flag, MASCSENHA hides the
    // cipher, and GU->NOME reads the group's name through alias GU.
    l.columns = {"CODIGO",    "USUARIO",  "SIMOUNAO(ATIVO)", "NOME",
                 "MATRICULA", "CARGO",    "LOTACAO",         "MASCSENHA(SENHA)",
                 "GRUPO",     "GU->NOME", "EMAIL",           "TELEFONE"};
    l.pictures = {"999", "@!",  "",   "@!", "@R 99.999.999-9",  "@!", "@!",
                  "",    "999", "@!", "",   "@R (99) 9999-9999"};
    // ".F." makes the code and group-name cells read-only; USERGET and TROCASEN run their own
    // dialogs as the entry condition and return false, so the browse itself never edits those
    // cells.
    l.conditions = {".F.", ".T.", "USERGET(ATIVO)", ".T.", ".T.",
                    ".T.", ".T.", "TROCASEN()",     ".T.", ".F.",
                    ".T.", ".T."};
    // The group code's validation rewrites the typed value as a three-digit code before accepting
    // it; "7" becomes "007".
    l.validations = {
        ".T.", ".T.", ".T.",
        ".T.", ".T.", ".T.",
        ".T.", ".T.", "EVAL( { || vVALOR := STRZERO(VAL(vVALOR),3),.T.} )",
        ".T.", ".T.", ".T."};
    for (const char* h :
         {"O código do usuário é gerado automaticamente",
          "Digite um nome de login (apelido) para o usuário",
          "Escolha 'Sim' para ativar acesso do usuário ao sistema e 'Não' para "
          "desativá-lo",
          "Digite o nome completo do usuário", "Digite a matrícula do usuário",
          "Digite o nome do cargo do usuário",
          "Digite o setor onde o usuário está lotado",
          "A senha deve ficar em branco para usuário cadastrar no primeiro "
          "acesso",
          "Digite o código do grupo de usuários ao qual ele pertencerá", "",
          "Digite o email funcional do usuário",
          "Digite o telefone do setor onde o usuário trabalha e atende"}) {
      // The group-name column's hint is empty, so the message bar keeps the hint of the column
      // before it.
      l.hints.push_back(base::Utf8ToCp850(h));
    }
    return l;
  }();
  return lists;
}

// Puts US back on the logged-in user's record (tag CODIGO).
void SeekOperator() {
  if (dbf::WorkArea* us = ui::TheWorkAreas().Find("US")) {
    Report(us->SetOrder("CODIGO"));
    Report(us->Seek(Value::Text(Operator())));
  }
}

// False when US is missing, at end of file, or its CODIGO cannot be read as text; otherwise it
// compares the code with the padded operator code.
bool OnOperator() {
  dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
  if (us == nullptr || us->Eof()) return false;
  auto code = us->GetField("CODIGO");
  return code.ok() && code->is_text() && code->text() == Operator();
}

}  // namespace

std::string SimOuNao(bool value) { return value ? "Sim" : "Não"_cp; }

// Hands the ATIVO field of US to the Sim/Não picker along with the current value.
bool UserGet(bool current) { return SimNaoPicker("US", "ATIVO", current); }

// Only the supervisor user inserts. A non-empty result from AppendNextCode means a record was
// appended, which is why Inserir is called with no_append; a non-numeric AWST passes 0.
void NewUser(tui::Browse& browse) {
  if (!ui::SupervisorUser()) {
    ui::MsgBox("Negado", "Só o supervisor pode incluir novo usuário"_cp);
  } else if (!AppendNextCode("US", "CODIGO", /*stamp=*/true).empty()) {
    ui::ShowNewRow(browse);
    const Lists& l = UserLists();
    Value key = Names().Get("AWST");
    ui::Inserir(browse, l.columns, 2,
                key.is_number() ? static_cast<int>(key.number()) : 0,
                l.pictures, l.validations, l.titles, l.conditions,
                /*no_append=*/true, l.hints);
    browse.RefreshCurrent();
  }
  // Runs on every branch, because an insert leaves US on the new record.
  if (!OnOperator()) SeekOperator();
}

// The two warnings are shown to everyone before the permission check. The comparison with "001"
// uses the raw name, not the padded Operator().
void DelUser(tui::Browse& browse) {
  ui::MsgBox("Não apague usuários que já alimentaram o sistema!"_cp,
             "ATENÇÃO"_cp, "GR+/R", "R/GR+*");
  ui::MsgBox("Torne-o INATIVO ao invés apagar!"_cp, "RECOMENDAÇÃO"_cp, "W+/G",
             "G*/W");
  if (Names().Text("XOPERADOR") != "001") return;
  if (OnOperator()) {
    // Deleting one's own record would lock the supervisor out of the next
    // login.
    ui::MsgBox("Não é possível apagar o usuário que está usando o sistema!"_cp,
               "ATENÇÃO"_cp, "GR+/R", "R/GR+*");
    return;
  }
  // Deletes the row under the browse cursor, passing the browse's current column.
  ui::Apagar(browse, UserLists().columns, browse.col_pos(), 0);
}

void Users() {
  term::Screen& s = term::TheScreen();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  std::string ccor = Names().Text("CCOR");
  // The colour changes only when CCOR is set; otherwise the current colour stays.
  if (!ccor.empty()) s.SetColor(ccor);
  ui::CallDesktop("TABELA DE USUÁRIOS DO SISTEMA"_cp);
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  // If US cannot be selected, the screen and colour are restored and nothing else runs, not even
  // SeekOperator.
  if (!areas.SelectAlias("US").ok()) {
    s.RestoreScreen(saved);
    s.SetColor(colour);
    return;
  }
  if (ui::SupervisorGroup()) {
    const Lists& l = UserLists();
    ui::NavegarArgs a;
    a.top = 2, a.left = 0, a.bottom = 22, a.right = 79;
    a.title = "USUÁRIOS DO SISTEMA"_cp;
    a.titles = l.titles;
    a.columns = l.columns;
    a.pictures = l.pictures;
    a.validations = l.validations;
    a.conditions = l.conditions;
    a.hints = l.hints;
    // Four action slots: the first calls NewUser and the third DelUser, while the second and
    // fourth stay empty.
    a.actions = {ui::MakeAction([](expr::Args args) {
                   if (tui::Browse* b = ui::BrowseOf(expr::Arg(args, 0)))
                     NewUser(*b);
                 }),
                 Value(), ui::MakeAction([](expr::Args args) {
                   if (tui::Browse* b = ui::BrowseOf(expr::Arg(args, 0)))
                     DelUser(*b);
                 }),
                 Value()};
    ui::Navegar(a);
    SeekOperator();
  } else {
    ui::MsgBox("VOCÊ NÃO TEM ACESSO A ESTA ÁREA DO SISTEMA!"_cp, "ALERTA!",
               "GR+/R", "R/GR+*", 3);
    // Seeking first makes TrocaSen change the logged-in user's own password even when US stood on
    // another user's record.
    SeekOperator();
    TrocaSen(/*ask=*/true);
  }
  // Restores the colour saved on entry, then seeks once more so US ends on the operator whichever
  // path ran.
  s.RestoreScreen(saved);
  s.SetColor(colour);
  SeekOperator();
}

void RegisterUsersScreen(expr::Registry& registry) {
  registry.Register("USERS", ui::ScreenRoutine(Users));
  registry.Register("NEWUSER", ui::BrowseRoutine(NewUser));
  registry.Register("DELUSER", [](expr::Args) -> Result<Value> {
    if (tui::Browse* b = ui::CurrentBrowse()) DelUser(*b);
    return Value();
  });
  registry.Register("USERGET", [](expr::Args a) -> Result<Value> {
    return Value::Logical(UserGet(ui::ArgLogical(a, 0)));
  });
  registry.Register("SIMOUNAO", [](expr::Args a) -> Result<Value> {
    return Value::Text(SimOuNao(ui::ArgLogical(a, 0)));
  });
  // The password column shows ten "*" for a user with a password and
  // blanks for one without; never the enciphered text.
  registry.Register("MASCSENHA", [](expr::Args a) -> Result<Value> {
    std::string s = ui::ArgText(a, 0);
    // An empty string counts as blank as well, since find_first_not_of returns npos for it too.
    bool empty = s.find_first_not_of(' ') == std::string::npos;
    return Value::Text(empty ? std::string(10, ' ') : std::string(10, '*'));
  });
}

// Calls the users, groups, MU_PER and TROCASEN registrations.
void RegisterUsersScreens(expr::Registry& registry) {
  RegisterUsersScreen(registry);
  RegisterGroupsScreen(registry);
  RegisterMuPer(registry);
  RegisterTrocaSen(registry);
}

}  // namespace vendarim::users
