// Masked input, light-bar menu, alert and pick list, driven headless.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp850.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/achoice.h"
#include "tui/alert.h"
#include "tui/menu.h"
#include "tui/read.h"
#include "tui/secret.h"

namespace vendarim::tui {
namespace {

using literals::operator""_cp;

class WidgetTest : public testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    TheSettings() = Settings{};
  }
  void Keys(const std::vector<int>& keys) { backend_->FeedKeys(keys); }
  void Type(std::string_view text) { backend_->FeedText(text); }
  term::HeadlessBackend* backend_ = nullptr;
};

// --- Masked input ---

TEST_F(WidgetTest, SecretShowsStarsAndPads) {
  std::string during;
  term::TheKeyboard().SetKey(term::kKeyF2, [&](int) {
    during = backend_->Text(18, 12, 20);
  });
  Type("s3nh");
  Type("ção"_cp);
  Keys({term::kKeyBackspace, term::kKeyF2, term::kKeyEnter});
  std::string v = ReadSecret(18, 12, "Senha..:", 10);
  EXPECT_EQ(v, "s3nh" + "ç"_cp + "ã"_cp + "    ");
  EXPECT_EQ(during, "Senha..: ******     ");
  EXPECT_EQ(backend_->Text(18, 21, 10), "******    ");
}

TEST_F(WidgetTest, SecretEscGivesBlanksAndStopsAtLength) {
  Type("abc");
  Keys({term::kKeyEsc});
  EXPECT_EQ(ReadSecret(1, 1, "P:", 5), "     ");
  Type("abcdefgh");
  Keys({term::kKeyEnter});
  EXPECT_EQ(ReadSecret(1, 1, "P:", 5), "abcde");
  Keys({term::kKeyF1, term::kKeyEnter});  // function keys are not characters
  EXPECT_EQ(ReadSecret(1, 1, "P:", 3), "   ");
}

// --- Light-bar menu ---

std::vector<MenuItem> MainMenu() {
  return {{4, 3, " 1. Cadastro  >", "Cadastra licitação."_cp, nullptr},
          {5, 3, " 2. Andamento >", "Registra andamento.", nullptr},
          {6, 3, " A. Auxiliares>", "Reindexar, compactar etc.", nullptr}};
}

TEST_F(WidgetTest, MenuHotKeyChoosesAtOnce) {
  term::TheScreen().SetColor("W+/BG,N/W");
  Type("2");
  EXPECT_EQ(MenuTo(MainMenu()), 2);
  // The chosen item is highlighted and its hint replaces the first item's.
  EXPECT_EQ(backend_->Text(24), "Registra andamento." + std::string(61, ' '));
  EXPECT_EQ(backend_->ColourAt(24, 0), "W+/BG");
  EXPECT_EQ(backend_->ColourAt(5, 3), "N/W");
  EXPECT_EQ(backend_->ColourAt(4, 3), "W+/BG");
  Type("a");  // case-insensitive
  EXPECT_EQ(MenuTo(MainMenu()), 3);
  EXPECT_EQ(backend_->Text(24, 0, 26), "Reindexar, compactar etc. ");
}

TEST_F(WidgetTest, MenuArrowsWrapAndHintsFollow) {
  term::TheScreen().SetColor("W+/BG,N/W");
  TheSettings().wrap = true;
  std::string hint_on_third;
  term::TheKeyboard().SetKey(term::kKeyF2, [&](int) {
    hint_on_third = backend_->Text(24, 0, 26);
  });
  Keys({term::kKeyUp, term::kKeyF2, term::kKeyDown, term::kKeyDown,
        term::kKeyEnter});
  EXPECT_EQ(MenuTo(MainMenu()), 2);
  EXPECT_EQ(hint_on_third, "Reindexar, compactar etc. ");
  EXPECT_EQ(backend_->Text(24, 0, 19), "Registra andamento.");
  EXPECT_EQ(backend_->ColourAt(5, 3), "N/W");
  EXPECT_EQ(backend_->ColourAt(4, 3), "W+/BG");

  TheSettings().wrap = false;
  Keys({term::kKeyUp, term::kKeyEnter});
  EXPECT_EQ(MenuTo(MainMenu()), 1);
}

TEST_F(WidgetTest, MenuEscGivesZeroAndHintRoutineRuns) {
  auto items = MainMenu();
  int runs = 0;
  items[0].hint_routine = [&] {
    ++runs;
    return std::string();
  };
  Keys({term::kKeyEsc});
  EXPECT_EQ(MenuTo(items), 0);
  EXPECT_EQ(runs, 1);
}

// --- Alert ---

TEST_F(WidgetTest, AlertButtons) {
  std::string saved = term::TheScreen().SaveScreen();
  std::string shown;
  term::TheKeyboard().SetKey(term::kKeyF2, [&](int) {
    shown = backend_->Dump();
  });
  Keys({term::kKeyF2, term::kKeyRight, term::kKeyRight, term::kKeyEnter});
  EXPECT_EQ(Alert("CONFIRMA DADOS?", {"Sim", "Não"_cp, "Aborta", "Sai"}), 3);
  EXPECT_NE(shown.find("CONFIRMA DADOS?"), std::string::npos);
  EXPECT_NE(shown.find(" Sim    N"), std::string::npos);
  // The screen under the box is back.
  EXPECT_EQ(term::TheScreen().SaveScreen(), saved);

  Type("n");
  EXPECT_EQ(Alert("Deseja Pesquisar?", {"Sim", "Não"_cp}), 2);
  Keys({term::kKeyEsc});
  EXPECT_EQ(Alert("Deseja Pesquisar?", {"Sim", "Não"_cp}), 0);
  Keys({term::kKeyLeft, term::kKeyEnter});  // wraps to the last
  EXPECT_EQ(Alert("x", {"A", "B"}), 2);
  Keys({term::kKeyEnter});
  EXPECT_EQ(Alert("PARA PROSSEGUIR, TODOS DEVEM SAIR DO SISTEMA!"), 1);
}

// --- Pick list ---

std::vector<std::string> Groups() {
  return {"01-ALIMENTOS", "02-BEBIDAS", "03-CONSTRUCAO", "04-INFORMATICA",
          "05-LIMPEZA", "06-MOVEIS", "07-PAPELARIA", "08-SAUDE"};
}

TEST_F(WidgetTest, AChoiceWithoutRoutine) {
  Keys({term::kKeyDown, term::kKeyDown, term::kKeyEnter});
  EXPECT_EQ(AChoice(5, 10, 8, 30, Groups()), 3);
  Type("0");  // the next item beginning with 0
  Type("x");  // none: stays
  Keys({term::kKeyEnter});
  EXPECT_EQ(AChoice(5, 10, 8, 30, Groups()), 2);
  Keys({term::kKeyEsc});
  EXPECT_EQ(AChoice(5, 10, 8, 30, Groups()), 0);
  // The list scrolls: the last item is on the last row.
  Keys({term::kKeyCtrlPgDn, term::kKeyEnter});
  EXPECT_EQ(AChoice(5, 10, 8, 30, Groups()), 8);
  EXPECT_EQ(backend_->Text(8, 10, 8), "08-SAUDE");
}

TEST_F(WidgetTest, AChoiceSkipsItemsThatCannotBeChosen) {
  ChoiceOptions o;
  o.selectable = {true, false, true};
  Keys({term::kKeyDown, term::kKeyEnter});
  EXPECT_EQ(AChoice(1, 1, 5, 20, {"a", "b", "c"}, o), 3);
}

// The user routine of the subgroup pick list: Esc aborts, Enter selects, a
// key from '1' to 'z' goes to the item beginning with it; idle draws a mark.
TEST_F(WidgetTest, AChoiceUserRoutine) {
  std::vector<std::pair<ChoiceMode, int>> calls;
  ChoiceOptions o;
  o.routine = [&](ChoiceMode mode, int item, int row) {
    calls.push_back({mode, item});
    if (mode == ChoiceMode::kIdle) {
      term::TheScreen().Say(5 + row, 31, "<");
      return ChoiceAction::kContinue;
    }
    if (mode != ChoiceMode::kException) return ChoiceAction::kContinue;
    int key = term::TheKeyboard().LastKey();
    if (key == term::kKeyEsc) return ChoiceAction::kAbort;
    if (key == term::kKeyEnter) return ChoiceAction::kSelect;
    if (key >= 49 && key <= 122) return ChoiceAction::kGoto;
    return ChoiceAction::kContinue;
  };
  // Idle comes only when no key is waiting: the routine draws its mark
  // before the clerk's Esc arrives, a second later, and aborts.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 36000);
  backend_->FeedKeyAt(36001, term::kKeyEsc);
  EXPECT_EQ(AChoice(5, 10, 8, 30, Groups(), o), 0);
  base::Clock::UseSystem();
  EXPECT_EQ(calls.front().first, ChoiceMode::kIdle);
  EXPECT_EQ(backend_->Text(5, 31, 1), "<");
  calls.clear();

  Keys({term::kKeyUp});  // runs into the top
  Type("06");            // '0' is not a goto key; '6' finds nothing
  Type("0");
  Keys({term::kKeyDown});
  Type("c");             // nothing begins with c
  Type("0");
  Keys({term::kKeyEnter});
  EXPECT_EQ(AChoice(5, 10, 8, 30, Groups(), o), 2);
  bool saw_top = false;
  for (auto& c : calls) saw_top |= c.first == ChoiceMode::kTop;
  EXPECT_TRUE(saw_top);

  std::vector<std::string> names = {"ANA", "BRUNO", "CARLA", "BEATRIZ"};
  Type("b");
  Type("b");
  Keys({term::kKeyEnter});
  EXPECT_EQ(AChoice(5, 10, 8, 30, names, o), 4);
  Keys({term::kKeyEsc});
  EXPECT_EQ(AChoice(5, 10, 8, 30, names, o), 0);
}

}  // namespace
}  // namespace vendarim::tui
