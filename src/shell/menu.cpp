#include "shell/menu.h"

#include <string>
#include <vector>

#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "shell/exit_procedure.h"
#include "runtime/access_tables.h"
#include "runtime/frame.h"
#include "runtime/public_state.h"
#include "maintenance/maintenance_ops.h"
#include "runtime/restore_journal.h"
#include "runtime/working_year.h"
#include "schema/catalogue.h"
#include "term/terminal.h"
#include "tui/alert.h"
#include "tui/get.h"
#include "tui/menu.h"
#include "tui/read.h"
#include "ui/error_dialog.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "ui/window_kit.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
using expr::Value;

// Items in "W+/BG", the highlighted one in "N/W"; the hint row takes the
// standard colour, which is the same "W+/BG".
constexpr std::string_view kMenuColours = "W+/BG,N/W";

expr::Names& TheNames() { return expr::Interpreter::Get().names(); }

// The main menu's screen, saved when an entry was chosen: the sub-menus
// that put it back when they are left read it here.
struct PassContext {
  std::string menu_screen;
};

// Draws the menu's window and reads a choice; 0 on Esc.
int ShowMenu(const MenuDef& menu, int initial) {
  term::Screen& s = term::TheScreen();
  std::string colour = s.GetColor();
  ui::TrJanela(menu.top, menu.left, menu.bottom, menu.right, "W+/BG", "",
               TheNames().Logical("LSOMBRA"));
  s.SetColor(kMenuColours);
  std::vector<tui::MenuItem> items;
  items.reserve(menu.items.size());
  int row = menu.item_row;
  for (const MenuItemDef& item : menu.items) {
    items.push_back({row++, menu.item_col, ItemText(menu, item), item.hint, {}});
  }
  int choice = tui::MenuTo(items, initial);
  s.SetColor(colour);
  return choice;
}

void RunMenu(const MenuDef& menu, const PassContext& pass);

// "À Empenhar": the model is chosen in an alert; Esc runs nothing.
void Empenhar() {
  int model = tui::Alert("ESCOLHA O MODELO", {"Analítico"_cp, "Sintético"_cp});
  if (model == 1 || model == 2) RunRoutine("RLTNE", {Value::Number(model)});
}

void RunItem(const MenuItemDef& item, const PassContext& pass) {
  term::Screen& s = term::TheScreen();
  switch (item.action) {
    case ItemAction::kSubMenu:
      RunMenu(*item.submenu, pass);
      return;
    case ItemAction::kRoutine: {
      std::string saved = item.save_screen ? s.SaveScreen() : std::string();
      RunRoutine(item.routine, item.args);
      if (item.save_screen) s.RestoreScreen(saved);
      return;
    }
    case ItemAction::kExercicio:
      Exercicio();
      return;
    case ItemAction::kReindex:
      (void)maintenance::Reindexar();
      return;
    case ItemAction::kPack:
      (void)maintenance::Compactar();
      return;
    case ItemAction::kEmpenhar:
      Empenhar();
      return;
  }
}

void RunMenu(const MenuDef& menu, const PassContext& pass) {
  term::Screen& s = term::TheScreen();
  const std::string under = s.SaveScreen();
  int highlight = 1;
  for (;;) {
    int choice = ShowMenu(menu, highlight);
    if (choice == 0) break;
    highlight = choice;
    RunItem(menu.items[choice - 1], pass);
    if (menu.repeat == MenuRepeat::kOnce) break;
    // Shown again as it was before the choice: the screen under it, then
    // the window.
    s.RestoreScreen(under);
  }
  switch (menu.restore) {
    case MenuRestore::kNothing:
      break;
    case MenuRestore::kMainScreen:
      s.RestoreScreen(pass.menu_screen);
      break;
    case MenuRestore::kUnder:
      s.RestoreScreen(under);
      break;
  }
}

}  // namespace

void RunMainMenu() {
  term::Screen& s = term::TheScreen();
  expr::Names& names = TheNames();
  const MenuDef& main_menu = MainMenu();
  for (;;) {
    // A screen may have left a larger mode behind.
    if (s.Rows() > 25 || s.Cols() > 80) (void)s.SetMode(25, 80);
    runtime::ReopenAccessTables();
    names.Assign("CPROGRAMA", Value::Text(std::string(runtime::kMainMenuName)));
    runtime::Desktop(names.Text("CMAINTITLE"), names.Text("CPROGRAMA"));
    s.SetColor("W+/W");
    s.Clear(2, 0, 22, s.MaxCol());
    s.SetPos(2, 0);
    runtime::Taviro();

    int choice = ShowMenu(main_menu, 1);
    if (choice == 0) return;
    PassContext pass{s.SaveScreen()};
    const MenuItemDef& entry = main_menu.items[choice - 1];
    // Read now, so a supervisor's change on another workstation holds from
    // this choice on.
    if (!EntryAllowed(entry.right, ui::CurrentRights())) {
      if (entry.right == EntryRight::kSupervisorGroup) {
        ui::MsgBox("Só o Supervisor tem acesso a esta área do sistema"_cp, "ACESSO NEGADO", "GR+/R",
                   "R/GR+*", 5);
      }
      continue;
    }
    RunItem(entry, pass);
  }
}

void Exercicio() {
  term::Screen& s = term::TheScreen();
  expr::Names& names = TheNames();
  const std::string saved = s.SaveScreen();
  const std::string colour = s.GetColor();
  ui::TrJanela(9, 19, 11, 45, "", "", names.Logical("LSOMBRA"));
  s.Say(10, 21, "ANO DE TRABALHO:");
  Value year = Value::Text(names.Text("XANO"));
  {
    tui::SavedGets outer;
    tui::AddGet(tui::Get(10, 38, tui::BindValue(&year), "XANO").SetPicture("9999"));
    (void)tui::Read();
  }
  s.RestoreScreen(saved);
  s.SetColor(colour);

  // The year is stored even when it was not changed: a settings record
  // whose year is empty or stale gets the one the clerk confirmed.
  const std::string typed = year.is_text() ? year.text() : names.Text("XANO");
  names.Assign("XANO", Value::Text(typed));

  (void)runtime::StoreWorkingYear(typed, ui::CurrentRights());
}

void RunRoutine(const std::string& name, const std::vector<Value>& args) {
  auto& registry = expr::Interpreter::Get().registry();
  if (!registry.Contains(name)) {
    // Features arrive one by one; until then the item says so and the
    // menu goes on.
    ui::HoldMessage("Rotina "_cp + name + " ainda não disponível nesta versão."_cp, 3,
                    "W+/BG");
    return;
  }
  std::vector<Value> call_args = args;  // routines may change their arguments
  auto result = registry.Call(name, call_args);
  if (!result.ok()) ui::RuntimeErrorDialog(result.status().message());
}

void RegisterMenuRoutines(expr::Registry& registry) {
  registry.Register("MENUPRINC", [](expr::Args) -> Result<Value> {
    RunMainMenu();
    Sair();
  });
  runtime::RegisterRestoreJournalRoutines(registry);
}

}  // namespace vendarim::shell
