// The sector heads' screen on real tables through the headless screen: its
// layout, the supervisor-group gate and the CPF check of the cell edit.

#include "processes/responsa.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/cp850.h"
#include "base/text.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/record_test_util.h"
#include "schema/catalogue.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/browser_test_util.h"
#include "ui/cgc.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::processes {
namespace {

using namespace vendarim::literals;
using expr::Value;

class ResponsaTest : public ui::testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // Group 002 has every right but is not the supervisor group.
    ui::testing::WriteRights(
        dir_, {{"001", "SUPERVISOR", "001"}, {"002", "ANA", "002"}},
        {{"001", true, true, true, true, true},
         {"002", true, true, true, true, true}});
    dbf::Structure rsp;
    for (const auto &f : schema::FindTable("RESPONSA")->fields)
      rsp.push_back({f.name, f.type, f.len, f.dec});
    ui::testing::WriteTable(
        dir_, "RESPONSA", rsp,
        {{Value::Text("MARIA DA SILVA"), Value::Text("52998224726"),
          Value::FromDate(base::Date::FromYmd(2021, 1, 4)),
          Value::FromDate(base::Date::FromYmd(2024, 12, 31))},
         {Value::Text("JOAO SOUZA"), Value::Text(""),
          Value::FromDate(base::Date::FromYmd(2025, 1, 2))}},
        {{"NOME", "NOME"}, {"POSSE", "POSSE"}, {"SAIDA", "SAIDA"}});
    // As the program starts: Enter is needed to leave a full field.
    tui::TheSettings().confirm = true;
    auto &registry = expr::Interpreter::Get().registry();
    RegisterResponsa(registry);
    ui::RegisterCgc(registry);
    term::TheKeyboard().SetKey(term::kKeyF10, [this](int) {
      shown_ = backend_->DumpUtf8();
      colours_ = Colours();
      shots_.push_back(shown_);
      colour_shots_.push_back(colours_);
    });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
    tui::TheSettings().confirm = false;
    BrowserTest::TearDown();
  }
  void Run(std::vector<int> keys) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    Responsa();
    term::testing::ExpectEveryKeyRead();
  }
  std::string Row(int row) {
    std::istringstream in(shown_);
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line); ++i) {
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  // The colour of each cell, row by row.
  std::vector<std::vector<std::string>> Colours() {
    std::vector<std::vector<std::string>> out(backend_->rows());
    for (int r = 0; r < backend_->rows(); ++r)
      for (int c = 0; c < backend_->cols(); ++c)
        out[r].push_back(backend_->ColourAt(r, c));
    return out;
  }
  // A row of 80 colours: each from its column to the next one's.
  static std::vector<std::string> Painted(
      const std::vector<std::pair<int, std::string>> &from) {
    std::vector<std::string> out(80);
    for (size_t i = 0; i < from.size(); ++i) {
      int end = i + 1 < from.size() ? from[i + 1].first : 80;
      for (int c = from[i].first; c < end; ++c) out[c] = from[i].second;
    }
    return out;
  }
  std::string Cpf(const char *name) {
    dbf::WorkArea *a = ui::TheWorkAreas().Find("RSP");
    EXPECT_TRUE(a->GoTop().ok());
    for (; !a->Eof(); (void)a->Skip(1)) {
      if (a->GetField("NOME")->text().rfind(name, 0) == 0)
        return a->GetField("CPF")->text();
    }
    return "?";
  }
  std::string shown_;
  std::vector<std::vector<std::string>> colours_;
  std::vector<std::string> shots_;  // every copy F10 took, in order
  std::vector<std::vector<std::vector<std::string>>> colour_shots_;
};

TEST_F(ResponsaTest, ScreenGolden) {
  Login("001");
  Run({term::kKeyF10, term::kKeyEsc});
  EXPECT_EQ(Row(2),
            "┌─RESPONSÁVEL DO SETOR DE LICITAÇÃO E CONTRATAÇÕES DIRETAS─────"
            "────────────────┐");
  EXPECT_EQ(Row(4),
            "││NOME                                  CPF              POSSE   "
            "   SAÍDA     │┤");
  EXPECT_EQ(Row(6),
            "││JOAO SOUZA                          │    .   .   -   │ 02/01/25 "
            "│   /  /    ││");
  EXPECT_EQ(Row(7),
            "││MARIA DA SILVA                      │ 529.982.247-26 │ 04/01/21 "
            "│ 31/12/24  ││");
  EXPECT_EQ(Row(19),
            "│┌─────────────────────────────────────────────────────────────"
            " Busca Rápida ─┐│");
}

// A group with every right that is not the supervisors' is refused: the
// alert box with its title and colours, then the screen as it was and the
// table never opened.
// Left open by the process opening form on its last head, with another
// area selected, the table is still the one browsed, from its first head
// in name order (the cursor's colours); each column has its hint.
TEST_F(ResponsaTest, OpensOnTheFirstHeadWithEachColumnsHint) {
  Login("001");
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  ASSERT_TRUE(ui::AbreDbf("RESPONSA", "RSP"));
  ASSERT_TRUE(areas.Find("RSP")->GoBottom().ok());
  areas.SelectNumber(areas.Find("RSP")->number() + 1);  // another area
  Run({term::kKeyF10, term::kKeyRight, term::kKeyF10, term::kKeyRight,
       term::kKeyF10, term::kKeyRight, term::kKeyF10, term::kKeyLeft,
       term::kKeyLeft, term::kKeyLeft, term::kKeyF10, term::kKeyEsc});
  ASSERT_EQ(shots_.size(), 5u);
  // The cursor on JOAO SOUZA's name; MARIA DA SILVA's row plain.
  EXPECT_EQ(colour_shots_[0][6],
            Painted({{0, "W+/W"}, {1, "N/W"}, {2, "W+/W"}, {37, "N/W"},
                     {78, "W+/W"}, {79, "N/W"}}));
  EXPECT_EQ(colour_shots_[0][7],
            Painted({{0, "W+/W"}, {1, "N/W"}, {78, "W+/W"}, {79, "N/W"}}));
  const char *hints[] = {
      "OBSERVE AS DICAS DE PREENCHIMENTO DOS CAMPOS AQUI NESTA LINHA",
      "Informe o CPF dessa pessoa",
      "Informe a data da sua posse no cargo",
      "Informe essa data só quando essa pessoa sair do cargo",
      "Informe o nome da pessoa responsável pelo setor de licitações (igual "
      "do usuário)"};
  for (size_t i = 0; i < shots_.size(); ++i) {
    shown_ = shots_[i];
    EXPECT_EQ(base::AllTrim(Row(24)), hints[i]) << i;
  }
}

TEST_F(ResponsaTest, OnlyTheSupervisorGroupOpensIt) {
  Login("002");
  const std::string before = backend_->DumpUtf8();
  const auto colours_before = Colours();
  Run({term::kKeyF10});
  EXPECT_EQ(ui::TheWorkAreas().Find("RSP"), nullptr);
  EXPECT_EQ(Row(11), "             ┌                        ALERTA!        "
                     "                ┐");
  EXPECT_EQ(Row(12), "             │APENAS SUPERVISORES TEM ACESSO A ESTA ÁRE"
                     "A DO SISTEMA! │");
  EXPECT_EQ(Row(13), "             └──────────────────────────────────────────"
                     "─────────────┘");
  EXPECT_EQ(Row(14), "");
  using Runs = std::vector<std::pair<int, std::string>>;
  const Runs box = {{0, "W/N"}, {13, "GR+/R"}, {70, "N+/N"}, {72, "W/N"}};
  const Runs rows[] = {
      {{0, "W/N"}, {13, "GR+/R"}, {14, "R+/GR*"}, {69, "GR+/R"}, {70, "W/N"}},
      box,
      box,
      {{0, "W/N"}, {15, "N+/N"}, {72, "W/N"}}};
  for (int r = 11; r <= 14; ++r)
    EXPECT_EQ(colours_[r], Painted(rows[r - 11])) << r;
  EXPECT_EQ(backend_->DumpUtf8(), before);
  EXPECT_EQ(Colours(), colours_before);
}

TEST_F(ResponsaTest, CpfCellTakesOnlyRightCheckDigits) {
  Login("001");
  // The browse starts on JOAO SOUZA (NOME order). A wrong CPF: the alert,
  // the cell stays open, Esc leaves it unchanged.
  std::vector<int> keys = {term::kKeyRight, term::kKeyEnter};
  for (char c : std::string("12345678900")) keys.push_back(c);
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyF10, term::kKeyEnter,
                           term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  EXPECT_NE(shown_.find("Digite um CPF válido!"), std::string::npos);
  EXPECT_EQ(Cpf("JOAO"), "           ");
  // A right one is written.
  keys = {term::kKeyRight, term::kKeyEnter};
  for (char c : std::string("11144477735")) keys.push_back(c);
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyEsc);
  Run(keys);
  EXPECT_EQ(Cpf("JOAO"), "11144477735");
  // Read back whole: the edited head carries the CPF and the stamp of the
  // change; the other is as written.
  namespace rt = runtime::testing;
  auto stored = rt::LiveRecords(dir_, "RESPONSA");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(rt::RecordIs(
      stored[0], {{"NOME", "MARIA DA SILVA"},
                  {"CPF", "52998224726"},
                  {"POSSE", base::Date::FromYmd(2021, 1, 4)},
                  {"SAIDA", base::Date::FromYmd(2024, 12, 31)},
                  {"LAST_USER", ""},
                  {"REDEUSU", ""},
                  {"REDECOM", ""},
                  {"MUDANCA", base::Date()},
                  {"SIGN", 0}}));
  EXPECT_TRUE(rt::RecordIs(
      stored[1],
      rt::Joined(rt::AuditStamp("001", base::Date::FromYmd(2026, 5, 4)),
                 {{"NOME", "JOAO SOUZA"},
                  {"CPF", "11144477735"},
                  {"POSSE", base::Date::FromYmd(2025, 1, 2)},
                  {"SAIDA", base::Date()},
                  {"SIGN", 0}})));
}

}  // namespace
}  // namespace vendarim::processes
