// The opening form on a data folder where nothing else has opened the
// tables it needs, and the foot of its tall screen.

#include <gtest/gtest.h>

#include "processes/cadastro_test_util.h"

namespace vendarim::processes::testing {
namespace {

using namespace vendarim::literals;
using term::kKeyEnter;
using term::kKeyF12;

// Rows of a snapshot against their expected texts (UTF-8).
void ExpectRows(const shell::testing::Snapshot& s,
                const std::vector<std::pair<int, const char*>>& golden) {
  for (const auto& [row, text] : golden)
    EXPECT_EQ(base::Cp850ToUtf8(s.Text(row, 0, 80)), text) << "row " << row;
}

// The activity group and subgroup tables are opened by the form itself:
// the codes typed show their names, and the process is saved with them.
// Read 3 starts over the lots already stored under the key, and only
// those.
TEST_F(CadastroTest, TheFormOpensTheActivityTablesItself) {
  AddActivity(1, "MATERIAL DE CONSUMO", 1, "PAPELARIA");
  AddLot(Modality("DISPENSA") + "2026001 ", 1, "LOTE JA GRAVADO");
  AddLot(Modality("DISPENSA") + "2026002 ", 1, "LOTE DE OUTRO");
  ASSERT_TRUE(ui::TheWorkAreas().Close("GRP").ok());
  ASSERT_TRUE(ui::TheWorkAreas().Close("SGR").ok());
  // A DISPENSA as proposed, with nothing typed up to the lots answer (no
  // lots), group 01 and subgroup 01; the two warnings of the empty object
  // and estimate; saved.
  std::vector<int> keys(6, kKeyEnter);    // read 1
  keys.insert(keys.end(), 4, kKeyEnter);   // read 2
  keys.push_back(kKeyF12);                 // read 3 starts
  keys.insert(keys.end(), 12, kKeyEnter);  // read 3 up to the definition
  keys.insert(keys.end(), {'N', kKeyEnter, '0', '1', kKeyEnter, '0', '1',
                           kKeyEnter});
  keys.insert(keys.end(), 5, kKeyEnter);   // guarantees and basis
  keys.insert(keys.end(), {kKeyEnter, kKeyEnter, kKeyF12, 'S',
                           term::kKeyEsc});
  RunCadastro(keys);
  ASSERT_EQ(snapshots_.size(), 2u);
  // As read 3 starts: the lots already stored under the key, and the
  // basis window with its fields in place.
  ExpectRows(snapshots_[0], {
      {15, "│┌─Lotes da licitação─────────────────────────────────────────────────────────┐│"},
      {16, "││Lote   Descrição do objeto         Qtd.         R$ ESTIMADO    DEFINIÇÃO    ││"},
      {18, "││  1  │ LOTE JA GRAVADO           │          0 │         0,00 │              ││"},
      {19, "││     │                           │            │              │              ││"},
      {31, "┌─FUNDAMENTAÇÃO DA DISPENSA────────────────────────────────────────────────────┐"},
      {32, "│                                                                              │"},
      {33, "│ Responsável:                                       CPF:    .   .   -         │"},
      {34, "└──────────────────────────────────────────────────────────────────────────────┘"},
  });
  EXPECT_NE(snapshots_[1].rows[24].find("MATERIAL DE CONSUMO"),
            std::string::npos)
      << base::Cp850ToUtf8(snapshots_[1].rows[24]);
  EXPECT_NE(snapshots_[1].rows[25].find("PAPELARIA"), std::string::npos)
      << base::Cp850ToUtf8(snapshots_[1].rows[25]);
  std::vector<Row> pro = Live("PROCESSO");
  ASSERT_EQ(pro.size(), 1u);
  EXPECT_EQ(pro[0].Get("GRUPO").number(), 1);
  EXPECT_EQ(pro[0].Get("SUBGRUPO").number(), 1);
  // Direct contracting: the immediate delivery answered "S" for the clerk.
  EXPECT_EQ(pro[0].Get("IMEDIATA").text(), "S");
  // The first progress row carries the whole process key.
  std::vector<Row> pos = Live("POSICAO");
  ASSERT_EQ(pos.size(), 1u);
  for (const char* f : {"MODALIDADE", "ANO", "NUMERO", "COMPL"})
    EXPECT_EQ(pos[0].Get(f), pro[0].Get(f)) << f;
  EXPECT_EQ(pos[0].Get("ANO").text(), "2026");
}

// The form opens its tables at entry, under the aliases the routines it
// calls and the screens after it find them by, and leaves them open.
TEST_F(CadastroTest, TheFormOpensItsTablesAndLeavesThemOpen) {
  RunCadastro({term::kKeyEsc});
  struct Open {
    const char* alias;
    const char* file;
  } expected[] = {{"RSP", "RESPONSA"}, {"GRP", "GRUPOS"}, {"SGR", "SUBGRUPO"},
                  {"POS", "POSICAO"},  {"LT", "LOTES"},   {"PRO", "PROCESSO"}};
  for (const Open& o : expected) {
    dbf::WorkArea* a = ui::TheWorkAreas().Find(o.alias);
    ASSERT_NE(a, nullptr) << o.alias;
    EXPECT_NE(a->table().path().find(o.file), std::string::npos)
        << o.alias << " " << a->table().path();
  }
  EXPECT_EQ(ui::TheWorkAreas().Find("RSP")->OrdName(), "POSSE");
}

// Refused for want of the insert right, the tall screen still shows the
// frame's last two rows at its foot, as the 25-row screen had them, with
// the routine's name in the corner.
TEST_F(CadastroTest, TheRefusalShowsTheFramesFootOnTheTallScreen) {
  AddGroup("002", true, false, true, true, true);
  AddUser("002", "ZECA", "002");
  LogInAs("002");
  term::Screen& s = term::TheScreen();
  s.SayColour(23, 0, std::string(80, ' '), "N/W");
  s.SayColour(23, 0, "Exercício 2026 ZECA"_cp, "N/W");
  s.SayColour(24, 0, std::string(80, ' '), "W+/BG");
  s.SayColour(24, 3, "BARRA DE COMUNICAÇÃO DO SISTEMA"_cp, "W+/BG");
  RunCadastro({kKeyF12, kKeyEnter, kKeyEnter});
  ASSERT_EQ(snapshots_.size(), 1u);
  ASSERT_EQ(snapshots_[0].screen_rows, 43);
  ExpectRows(snapshots_[0],
             {{41, "Exercício 2026 ZECA                                                             "},
              {42, "   BARRA DE COMUNICAÇÃO DO SISTEMA                                     CADASTRO "}});
  EXPECT_EQ(snapshots_[0].Colour(41, 79), "N/W");
  EXPECT_EQ(snapshots_[0].Colour(42, 0), "W+/BG");
  EXPECT_EQ(snapshots_[0].Colour(42, 60), "W+/BG");
  EXPECT_EQ(snapshots_[0].Colour(42, 71), "B/BG");
}

}  // namespace
}  // namespace vendarim::processes::testing
