/*
 * Shows the heads of the procurement sector in a full-width browse to members of the supervisor
 * group, and an alert box to anyone else. The screen and colour are saved first and restored on
 * both paths. RegisterResponsa exposes the screen to the interpreter as the routine RESPONSA.
 */
#include "processes/responsa.h"

#include <string>
#include <vector>

#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/routine_args.h"
#include "ui/tables.h"
#include "ui/window_kit.h"
#include "ui/rights.h"

namespace vendarim::processes {

using namespace vendarim::literals;
using expr::Value;

void Responsa() {
  term::Screen &s = term::TheScreen();
  auto &names = expr::Interpreter::Get().names();
  // Saved before the group check, so the refusal also leaves the screen and colour as they were.
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  std::string ccor = names.Text("CCOR");
  // An empty CCOR keeps the current colour.
  if (!ccor.empty()) s.SetColor(ccor);
  if (!ui::SupervisorGroup()) {
    ui::MsgBox("APENAS SUPERVISORES TEM ACESSO A ESTA ÁREA DO SISTEMA!"_cp,
               "ALERTA!", "GR+/R", "R/GR+*", 2);
  } else if (ui::AbreDbf("RESPONSA", "RSP")) {
    // An alias already open (the opening form leaves RSP open) does not
    // become the current area: the browse runs over the area selected here.
    dbf::WorkAreas &areas = ui::TheWorkAreas();
    // Selecting by number makes RSP the browsed area even when it was already open and another
    // area was selected.
    dbf::ScopedSelect select(areas, areas.Find("RSP")->number());
    dbf::WorkArea *rsp = areas.Current();
    // Rewinds to the first head in index order. A failed GoTop is reported, but the browse still
    // runs.
    Status top = rsp->GoTop();
    if (!top.ok()) tui::ReportError(top);
    ui::NavegarArgs a;
    a.top = 2, a.left = 0, a.bottom = 22, a.right = 79;
    a.title = "RESPONSÁVEL DO SETOR DE LICITAÇÃO E CONTRATAÇÕES DIRETAS"_cp;
    a.titles = {"NOME", "CPF", "POSSE", "SAÍDA"_cp};
    a.columns = {"NOME", "CPF", "POSSE", "SAIDA"};
    // The titles, columns, pictures, validations and hints lists are matched by position, one
    // entry for each column.
    a.pictures = {"@!", "@R 999.999.999-99", "", ""};
    // The cell edit's value is VVALOR: the CPF being typed is checked.
    a.validations = {".T.", "CGC(VVALOR)", ".T.", ".T."};
    for (const char *hint :
         {"Informe o nome da pessoa responsável pelo setor de licitações "
          "(igual do usuário)",
          "Informe o CPF dessa pessoa", "Informe a data da sua posse no cargo",
          "Informe essa data só quando essa pessoa sair do cargo"}) {
      // The hints are converted to CP850, as the titles are.
      a.hints.push_back(base::Utf8ToCp850(hint));
    }
    ui::Navegar(a);
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);
}

void RegisterResponsa(expr::Registry &registry) {
  registry.Register("RESPONSA", ui::ScreenRoutine(Responsa));
}

}  // namespace vendarim::processes
