/*
 * Builds three temporary filtered orders on PRO and relates PRO to POS's descending order, so each
 * process shows its newest progress row. It then browses the processes on a 132-column screen,
 * where only the priority cell can be edited. The screen mode, contents and colour are restored
 * afterwards. Both tables are closed whether or not they opened.
 */
#include "processes/conpriori.h"

#include <string>
#include <vector>

#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "processes/screen_helpers.h"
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

using namespace screen;

namespace {

// For example, CONVITE, 2026, 3 and a blank complement give "CONVITE…2026003 ". This serves as the
// tail of every view's key and as the relation's seek into POS.
constexpr char kProcessKey[] = "MODALIDADE+ANO+STRZERO(NUMERO,3)+COMPL";

bool IsBlank(const std::string &s) {
  // True for an empty string as well as for spaces.
  return s.find_first_not_of(' ') == std::string::npos;
}

struct View {
  const char *tag;
  std::string key;
  const char *condition;  // after the working-year part
};

// Only PRIORIDADE's condition is true, so it is the one editable column.
ui::NavegarArgs Lists(bool supervisor) {
  ui::NavegarArgs a;
  a.titles = {"PRI",        "PROCESSO",    "OBJETO", "INICIO",
              "POSIÇÃO"_cp, "SITUAÇÃO"_cp, "LUGAR"};
  a.columns = {"PRIORIDADE", "LIC(MODALIDADE,NUMERO,COMPL,ANO)",
               "OBJETO",     "INICIO",
               "POS->DATA",  "POS->HISTORICO",
               "POS->LUGAR"};
  a.pictures = {"9", "@!", "@!S33", "", "", "@!S33", ""};
  a.conditions = {".T.", ".F.", ".F.", ".F.", ".F.", ".F.", ".F."};
  if (supervisor) ui::AddAuditColumns(a);
  return a;
}

}  // namespace

bool OpenPriorityViews() {
  if (!ui::AbreDbf("POSICAO", "POS") || !ui::AbreDbf("PROCESSO", "PRO")) {
    return false;
  }
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  dbf::WorkArea *pro = areas.Find("PRO");
  dbf::WorkArea *pos = areas.Find("POS");
  // Only the three views may be offered by the order chooser.
  Report(pro->OrdListClear());
  // Seeking a process key in the descending DATA order lands on the
  // process's newest row.
  Report(pos->SetOrder(1));
  Report(pos->SetDescending(true));
  std::string year = Names().Text("XANO");
  // A blank XANO drops the year limit. Otherwise each FOR condition starts with ANO=xANO, for
  // example "ANO=xANO .AND. TRESULTADO=6".
  std::string prefix = IsBlank(year) ? "" : "ANO=xANO .AND. ";
  const std::vector<View> views = {
      {"TODOS", kProcessKey, "TRESULTADO=6"},
      {"PRIORIDADE", std::string("PRIORIDADE+") + kProcessKey,
       "TRESULTADO=6 .AND. !EMPTY(PRIORIDADE)"},
      {"DEMAIS", std::string("DTOS(INICIO)+") + kProcessKey,
       "TRESULTADO=6 .AND. EMPTY(PRIORIDADE)"}};
  dbf::ScopedSelect sel(areas, pro->number());
  for (const View &v : views) {
    dbf::OrderSpec spec;
    spec.tag = v.tag;
    spec.key = v.key;
    spec.for_cond = prefix + v.condition;
    spec.temporary = true;
    // Additive keeps the earlier views when each new one is made, so all three stay available to
    // F4.
    spec.additive = true;
    Status made = pro->OrdCreate(spec);
    if (!made.ok()) {
      Report(made);
      // A failed view is reported and ends the setup with false, leaving the tables open.
      return false;
    }
  }
  Report(pro->SetOrder("TODOS"));
  Report(pro->SetRelation("POS", kProcessKey, /*additive=*/false));
  Report(pro->GoTop());
  return true;
}

void Conpriori() {
  term::Screen &s = term::TheScreen();
  std::string saved = s.SaveScreen();
  std::string colour = s.GetColor();
  int rows = s.Rows(), cols = s.Cols();
  // The current size was saved just above and is set back after the browse, even when the tables
  // fail to open.
  Report(s.SetMode(25, 132));
  std::string program = "CONSULTA DINÂMICA DE INFORMAÇÕES NA TELA"_cp;
  ui::Desktop(program);
  if (OpenPriorityViews()) {
    dbf::WorkAreas &areas = ui::TheWorkAreas();
    Report(areas.SelectAlias("PRO"));
    ui::MsgRoda(
        "Na coluna PRI(oridade): tecle <Enter> e classifique de 0 (máxima) a "
        "9 (mínima). Trabalhe com <F4> alterando a visibilidade."_cp,
        "W+/BG");
    ui::NavegarArgs a = Lists(ui::SupervisorGroup());
    a.top = 2, a.left = 0, a.bottom = 22, a.right = 131;
    a.title =
        "CLASSIFICAÇÃO DE PRIORIDADE DOS PROCESSOS EM ANDAMENTO───<F4> Para "
        "alternar"_cp;
    a.no_search = true;  // the compact frame
    // Ins and Enter: empty entries, the defaults under their rights tests.
    // Del: off, whatever the rights (a process has related rows elsewhere).
    a.actions = {Value(), Value(), ui::MakeAction([](expr::Args) {})};
    a.print_routine = ui::MakeAction([](expr::Args) {
      if (!ui::CurrentRights().imprimir) return;
      auto &registry = expr::Interpreter::Get().registry();
      if (registry.Contains("PRNPRIO")) (void)registry.Call("PRNPRIO", {});
    });
    ui::Navegar(a);
  }
  Report(s.SetMode(rows, cols));
  s.RestoreScreen(saved);
  std::string ccor = Names().Text("CCOR");
  // A non-empty CCOR takes the place of the colour saved on entry.
  s.SetColor(ccor.empty() ? colour : ccor);
  dbf::WorkAreas &areas = ui::TheWorkAreas();
  // Closing the tables drops their temporary orders.
  if (areas.Find("PRO") != nullptr) Report(areas.Close("PRO"));
  if (areas.Find("POS") != nullptr) Report(areas.Close("POS"));
}

void RegisterConpriori(expr::Registry &registry) {
  registry.Register("CONPRIORI", ui::ScreenRoutine(Conpriori));
}

}  // namespace vendarim::processes
