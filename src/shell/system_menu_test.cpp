// Every item of the main menu and of its sub-menus names a routine that the
// system registers, so no item can end on "ainda não disponível".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/registry.h"
#include "shell/menu.h"
#include "shell/system_routines.h"

namespace vendarim::shell {
namespace {

// "Cadastro > Licitação: CADASTRO" for each routine item below `menu`.
void CollectRoutines(const MenuDef &menu, const std::string &path,
                     std::vector<std::pair<std::string, std::string>> &out) {
  for (const MenuItemDef &item : menu.items) {
    const std::string where = path + " > " + item.label;
    if (item.action == ItemAction::kSubMenu && item.submenu) {
      CollectRoutines(*item.submenu, where, out);
    } else if (item.action == ItemAction::kRoutine) {
      out.emplace_back(where, item.routine);
    }
  }
}

TEST(SystemMenuTest, EveryMenuItemFindsItsRoutine) {
  expr::Registry registry;
  RegisterSystemRoutines(registry);
  std::vector<std::pair<std::string, std::string>> items;
  CollectRoutines(MainMenu(), "Menu", items);
  ASSERT_GT(items.size(), 40u); // the walk reached the sub-menus
  for (const auto &[where, routine] : items) {
    EXPECT_TRUE(registry.Contains(routine)) << where << ": " << routine;
  }
}

TEST(SystemMenuTest, EveryRoutineOfTheScreenKitAndTheEntryModuleIsRegistered) {
  expr::Registry registry;
  RegisterSystemRoutines(registry);
  for (const char *name :
       {"TRJANELA", "TRSOMBRA", "DESKBOXCOR", "WIN", "FRAMECOR", "MSGBOX", "MSG", "MSGRODA",
        "MSGM", "RODANDO", "MOVESTR", "HOTINKEY", "RAN", "PRG", "UNPLUGGED", "DESKTOP", "SAIR$",
        "TQ_DIRSEPTOOS", "SNDPLAYSOUND", "TAVIRO", "ABREDBF", "INSERE", "LOCKREG", "CRIADBF"}) {
    EXPECT_TRUE(registry.Contains(name)) << name;
  }
}

} // namespace
} // namespace vendarim::shell
