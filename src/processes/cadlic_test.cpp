// The interested bidders' screen on real tables through the headless
// screen: key form, the list of a process (shared by its complements), Ins
// with LISTACGC and its nested pick list (PEGA), the list's keys that are
// off, and F2 under the print right.

#include "processes/cadlic.h"

#include <cstdio>

#include "base/cp850.h"
#include "processes/screen_test_util.h"
#include "tui/get.h"
#include "tui/read.h"
#include "ui/cgc.h"
#include "ui/validar.h"

namespace vendarim::processes {
namespace {

using namespace vendarim::literals;
using namespace testing;
using expr::Value;

Fields Process(int number, const char *complement, const char *object) {
  return {{"MODALIDADE", T("CONVITE")}, {"NUMERO", N(number)},
          {"ANO", T("2026")},           {"COMPL", T(complement)},
          {"TRESULTADO", N(6)},         {"OBJETO", T(object)}};
}
Fields Company(const char *cnpj, const char *name, const char *fantasy) {
  return {{"CNPJ", T(cnpj)},
          {"RAZAO", T(name)},
          {"FANTASIA", T(fantasy)},
          {"CIDADE", T("VENDARIM")},
          {"UF", T("SP")}};
}
Fields Interested(int number, const char *cnpj) {
  return {{"MODALIDADE", T("CONVITE")},
          {"NUMERO", N(number)},
          {"ANO", T("2026")},
          {"CNPJ", T(cnpj)}};
}

class CadlicTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WriteCatalogued(dir_, "PROCESSO",
                    {Process(1, " ", "MATERIAL DE LIMPEZA"),
                     Process(1, "A", "MATERIAL DE LIMPEZA - REPETIDA"),
                     Process(2, " ", "OUTRO PROCESSO")});
    WriteCatalogued(dir_, "CADASTRO",
                    {Company("55666777000181", "ZETA COMERCIO LTDA", "ZETA"),
                     Company("11222333000181", "ALFA PAPELARIA LTDA", "ALFA")});
    WriteCatalogued(dir_, "SOCIOS", {});
    WriteCatalogued(
        dir_, "CADLIC",
        {Interested(1, "55666777000181"), Interested(2, "11222333000181")});
    auto &registry = expr::Interpreter::Get().registry();
    RegisterCadlic(registry);
    ui::RegisterValidation(registry);
    registry.Register("PRNLIC", [this](expr::Args) -> Result<Value> {
      ++printed_;
      return Value();
    });
  }
  // CONVITE 001 (complement `c`, 0 for none) in the key form.
  static std::vector<int> Convite1(char c = 0) {
    std::vector<int> k = {term::kKeyDown, term::kKeyDown, term::kKeyEnter, '1',
                          term::kKeyEnter};
    if (c != 0) k.push_back(c);
    k.insert(k.end(), {term::kKeyEnter, term::kKeyEnter});
    return k;
  }
  static void Add(std::vector<int> &keys, std::vector<int> more) {
    keys.insert(keys.end(), more.begin(), more.end());
  }
  int printed_ = 0;
};

// Rows of a table in the file: "NUMERO|COMPL|CNPJ" for CADLIC, the CNPJ for
// CADASTRO; deleted rows are left out.
std::vector<std::string> FileRows(const std::string &dir, const char *table) {
  bool interested = std::string(table) == "CADLIC";
  return testing::FileRows(dir, table, [interested](dbf::WorkArea &a) {
    std::string cnpj = a.GetField("CNPJ")->text();
    if (!interested) return cnpj;
    return std::to_string(static_cast<int>(a.GetField("NUMERO")->number())) +
           "|" + a.GetField("COMPL")->text() + "|" + cnpj;
  });
}

void Type(std::vector<int> &keys, const std::string &text) {
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
}

TEST_F(CadlicTest, KeyFormAndTheListSharedByTheComplements) {
  Login("003");
  std::vector<int> keys = {term::kKeyF10};
  Add(keys, Convite1('a'));
  Add(keys, {term::kKeyF10, term::kKeyIns});
  Type(keys, "99888777000100");
  Add(keys, {term::kKeyF10});
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(Cadlic, keys);
  keys = Convite1();
  Add(keys, {term::kKeyF10});
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(Cadlic, keys);
  ASSERT_EQ(shots_.size(), 4u);
  EXPECT_EQ(Row(0, 2), "┌───────┤ PROCESSO LICITATÓRIO ├────────┐");
  // The year is the calendar year (the clock's), not the working year.
  EXPECT_EQ(Row(0, 4), "│Nº   0 / 2026                          │");
  EXPECT_EQ(Row(0, 24),
            "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA");
  // 001A shows the list of 001 (its rows have a blank complement).
  EXPECT_EQ(Row(1, 2),
            "┌─Empresas Interessadas no Processo CONVITE 001/2026─────────────"
            "──────────────┐");
  EXPECT_EQ(Row(1, 4),
            "││CNPJ                 RAZÃO SOCIAL                              "
            "             │┤");
  EXPECT_EQ(Row(1, 6),
            "││55.666.777/0001-81 │ ZETA COMERCIO LTDA                        "
            "             ││");
  EXPECT_EQ(Row(1, 7).rfind("││                   │", 0), 0u);
  EXPECT_EQ(Row(1, 24), " OBJETO: MATERIAL DE LIMPEZA - REPETIDA");
  EXPECT_EQ(Colour(1, 24, 1), "W+/BG");
  // The whole screen of the list: rows 2 to 22 and the object's line.
  ExpectShotGolden(1, "cadlic_list");
  // A CNPJ with right check digits that the register lacks is accepted.
  EXPECT_EQ(Row(2, 7),
            "││99.888.777/0001-00 │ NÃO CADASTRADA                            "
            "             ││");
  // Added under 001A, listed under 001.
  EXPECT_EQ(Row(3, 7).rfind("││99.888.777/0001-00 │ NÃO CADASTRADA", 0), 0u);
  EXPECT_EQ(
      FileRows(dir_, "CADLIC"),
      (std::vector<std::string>{"1| |55666777000181", "2| |11222333000181",
                                "1| |99888777000100"}));
}

TEST_F(CadlicTest, AWrongCnpjOffersTheRegistersListAndPegaFillsTheCell) {
  Login("001");  // the delete right and group "001"
  std::vector<int> keys = Convite1();
  Add(keys, {term::kKeyIns});
  Type(keys, "12345678000100");
  // The full cell ends the edit: CGC's alert, then "SIM". In the list (by
  // name) Ins and Del do nothing (a default delete would take the Enter
  // after it as "Sim"); Enter picks ALFA, the first by name.
  Add(keys, {term::kKeyEnter, term::kKeyEnter, term::kKeyF10, term::kKeyIns,
             term::kKeyDel, term::kKeyEnter, term::kKeyF10});
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(Cadlic, keys);
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(Row(0, 10),
            "┌─ Lista de Empresas Cadastradas no Sistema ─────────────────────"
            "──────────────┐");
  EXPECT_EQ(Row(0, 12).rfind("││CNPJ                 RAZÃO SOCIAL", 0), 0u);
  EXPECT_EQ(Row(0, 14).rfind("││11.222.333/0001-81 │ ALFA PAPELARIA LTDA", 0),
            0u);
  EXPECT_EQ(Row(0, 15).rfind("││55.666.777/0001-81 │ ZETA COMERCIO LTDA", 0),
            0u);
  EXPECT_EQ(Row(1, 7).rfind("││11.222.333/0001-81 │ ALFA PAPELARIA LTDA", 0),
            0u);
  EXPECT_EQ(
      FileRows(dir_, "CADLIC"),
      (std::vector<std::string>{"1| |55666777000181", "2| |11222333000181",
                                "1| |11222333000181"}));
  // Neither key of the list changed the register.
  EXPECT_EQ(FileRows(dir_, "CADASTRO"),
            (std::vector<std::string>{"55666777000181", "11222333000181"}));
}

TEST_F(CadlicTest, DecliningTheListKeepsTheCellOpen) {
  Login("003");
  std::vector<int> keys = Convite1();
  Add(keys, {term::kKeyIns});
  Type(keys, "12345678000100");
  // Ok, "NÃO": the cell is still being edited; Esc leaves it empty.
  Add(keys, {term::kKeyEnter, term::kKeyRight, term::kKeyEnter, term::kKeyF10,
             term::kKeyEsc, term::kKeyF10});
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(Cadlic, keys);
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(Row(0, 7).rfind("││12.345.678/0001-00", 0), 0u);
  EXPECT_EQ(Colour(0, 7, 2), "W/N");  // the open cell
  EXPECT_EQ(Row(1, 7).rfind("││  .   .   /    -   │ NÃO CADASTRADA", 0), 0u);
  EXPECT_EQ(FileRows(dir_, "CADLIC").back(), "1| |              ");
}

TEST_F(CadlicTest, InsNeedsTheInsertRightAndF2ThePrintRight) {
  Login("002");
  std::vector<int> keys = Convite1();
  Add(keys, {term::kKeyIns, term::kKeyF2});
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(Cadlic, keys);
  EXPECT_EQ(FileRows(dir_, "CADLIC").size(), 2u);
  EXPECT_EQ(printed_, 0);
  Login("004");
  keys = Convite1();
  Add(keys, {term::kKeyF2});
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(Cadlic, keys);
  EXPECT_EQ(printed_, 1);
}

TEST_F(CadlicTest, PegaFillsTheOuterFieldAndEndsTheOuterRead) {
  Login("002");
  ASSERT_TRUE(ui::AbreDbf("CADASTRO", "CRC"));
  Value cnpj = Value::Text(std::string(14, ' '));
  Value other = Value::Text("X");
  bool second_visited = false;
  {
    tui::SavedGets saved;
    tui::Get first(3, 5, tui::BindValue(&cnpj), "CNPJ");
    first.SetPicture("@R 99.999.999/9999-99");
    first.SetValid("LISTACGC(GETACTIVE():BUFFER)");
    tui::AddGet(std::move(first));
    tui::Get second(4, 5, tui::BindValue(&other), "OTHER");
    second.SetWhen([&second_visited](tui::Get &) {
      second_visited = true;
      return true;
    });
    tui::AddGet(std::move(second));
    std::vector<int> keys;
    Type(keys, "12345678000100");
    Add(keys,
        {term::kKeyEnter, term::kKeyEnter, term::kKeyDown, term::kKeyEnter});
    Run([] { tui::Read(); }, keys);
  }
  EXPECT_EQ(cnpj.text(), "55666777000181");
  EXPECT_FALSE(second_visited);
  // The current work area and CRC's order are as they were.
  EXPECT_EQ(ui::TheWorkAreas().Current()->alias(), "CRC");
  EXPECT_EQ(ui::TheWorkAreas().Current()->OrdName(), "CNPJ");
}

// A key without a process is refused with "NÃO EXISTE!"; after a list is
// left, the key form comes back alone on a cleared screen.
TEST_F(CadlicTest, MissingKeyIsRefusedAndTheKeyFormComesBackClean) {
  Login("003");
  Run(Cadlic, {term::kKeyDown, term::kKeyDown, term::kKeyEnter, '9',
               term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
               term::kKeyF10, term::kKeyEsc, term::kKeyEsc});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_TRUE(Shows(0, "NÃO EXISTE!"));
  std::vector<int> keys = Convite1();
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyF10, term::kKeyEsc});
  Run(Cadlic, keys);
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(Row(1, 2), "┌───────┤ PROCESSO LICITATÓRIO ├────────┐");
  EXPECT_EQ(Row(1, 3), "│ ModalidadeCONVITE                    \x1F│");
  EXPECT_EQ(Row(1, 6), "");
}

// When the register cannot be opened the screen says so and does not run:
// no key form follows the message.
TEST_F(CadlicTest, WithoutTheRegisterTheScreenDoesNotRun) {
  Login("003");
  for (const char *f : {"/CADASTRO.DBF", "/CADASTRO.CDX", "/CADASTRO.FPT"})
    std::remove((dir_ + f).c_str());
  Run(Cadlic, {term::kKeyF10});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_TRUE(Shows(0, "Não foi possível abrir a tabela CADASTRO (CRC)."));
  EXPECT_EQ(backend_->starved_reads(), 0);
}

}  // namespace
}  // namespace vendarim::processes
