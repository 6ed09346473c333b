#pragma once
// The main menu (MENUPRINC): the last passage of the entry procedure, run
// after login until the user leaves with Esc.
//
// Each pass: back to 25x80, the access tables UG, GU, AC, US re-opened
// (ABREDBF) with the relation from each user to the group and US on the
// logged-in user (seek of XOPERADOR on tag CODIGO), the frame DESKTOP with
// "M E N U  P R I N C I P A L", the picture TAVIRO, and the light-bar menu
// of eight entries. The right of the chosen entry is tested then (group
// rights read through ui/rights.h); without it the pass ends silently,
// except Auxiliares, which shows "ACESSO NEGADO" first. Consulta and
// Relatórios keep their sub-menu until Esc; the other entries end the pass
// after one item. Every item runs its routine by name through the routine
// registry; a routine that is not registered says so on the message bar.
// "Reindexar" and "Compactar" are carried out here (maintenance_ops.h).
//
// The menus are data (MainMenu()): keys, labels, hints, windows, the right
// of each entry and the routine with its arguments of each item, so tests
// and the dispatch read the same tables. Texts are code page 850.
//
// Not thread-safe; the main thread alone calls it.

#include <memory>
#include <string>
#include <vector>

#include "expr/registry.h"
#include "expr/value.h"
#include "ui/rights.h"

namespace vendarim::shell {

// The right a main-menu entry needs.
enum class EntryRight { kNone, kConsultar, kInserir, kImprimir, kSupervisorGroup };

// What an item does besides (or instead of) calling a routine.
enum class ItemAction {
  kRoutine,    // calls `routine` with `args`
  kSubMenu,    // opens `submenu`
  kExercicio,  // the working-year window
  kReindex,    // Reindexar
  kPack,       // Compactar
  kEmpenhar,   // the "ESCOLHA O MODELO" alert, then RLTNE(1) or RLTNE(2)
};

// How a menu behaves once an item ran (or Esc was pressed).
enum class MenuRepeat {
  kOnce,      // back to the caller after one item or Esc
  kUntilEsc,  // the menu is shown again after each item until Esc
};

// What a menu puts back on the screen when it is left.
enum class MenuRestore {
  kNothing,
  kMainScreen,  // the main menu's screen saved when the entry was chosen
  kUnder,       // the screen under the menu's own window
};

struct MenuDef;

struct MenuItemDef {
  char key = '1';
  std::string label;  // without the ">" of a sub-menu item
  std::string hint;
  ItemAction action = ItemAction::kRoutine;
  std::string routine;
  std::vector<expr::Value> args;
  std::shared_ptr<const MenuDef> submenu;
  bool save_screen = false;              // the whole screen saved before, restored after
  EntryRight right = EntryRight::kNone;  // main-menu entries only
};

struct MenuDef {
  std::string name;
  int top = 0, left = 0, bottom = 0, right = 0;  // the framed window
  int item_row = 0, item_col = 0;                // first item
  MenuRepeat repeat = MenuRepeat::kOnce;
  MenuRestore restore = MenuRestore::kNothing;
  std::vector<MenuItemDef> items;

  // Width of every item text: from the item column to the column before the
  // window's right edge, less one blank.
  int width() const { return right - item_col - 1; }
};

// The main menu with every sub-menu below it (built once).
const MenuDef& MainMenu();

// " K. label" padded with blanks to the menu's width; a sub-menu item ends
// with ">" in its last column.
std::string ItemText(const MenuDef& menu, const MenuItemDef& item);

// Whether a user with these rights may open the entry.
bool EntryAllowed(EntryRight right, const ui::GroupRights& rights);

// The loop; returns when the user leaves with Esc (the caller ends the
// program through SAIR$).
void RunMainMenu();

// "Exercício": the working-year window; a changed year becomes XANO and,
// when the group has CONSULTAR or ALTERAR, the settings record's ANO (the
// record is appended first when the table is empty and the group has
// INSERIR).
void Exercicio();

// Calls a routine by name through the interpreter's registry; a routine
// nobody registered yet is announced on the message bar ("... ainda não
// disponível") for a few seconds or until a key. A run-time error of the
// routine ends in the error dialog.
void RunRoutine(const std::string& name, const std::vector<expr::Value>& args);

// Registers MENUPRINC (the loop, then SAIR$).
void RegisterMenuRoutines(expr::Registry& registry);

}  // namespace vendarim::shell
