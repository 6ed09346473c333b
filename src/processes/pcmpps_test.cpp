// The purchase-request items on real tables through the headless screen:
// the process and request forms, the request's filtered browse, INSPCM's
// run of rows and its insert right, and the requesting sector written back.

#include "processes/pcmpps.h"

#include "base/cp850.h"
#include "processes/screen_test_util.h"

namespace vendarim::processes {
namespace {

using namespace vendarim::literals;
using namespace testing;
using expr::Value;

Fields Process(int number, const char *complement, const char *sector) {
  return {{"MODALIDADE", T("CONVITE")}, {"NUMERO", N(number)},
          {"ANO", T("2026")},           {"COMPL", T(complement)},
          {"REQUERENTE", T(sector)},    {"PI", T("PI2026")},
          {"ND", T("339030")},          {"OBJETO", T("MATERIAL")}};
}
Fields Item(int number, const char *name, const char *item,
            const char *description, const char *modality = "CONVITE",
            const char *year = "2026") {
  return {{"MODALIDADE", T(modality)},
          {"NUMERO", N(number)},
          {"ANO", T(year)},
          {"NOME", T(name)},
          {"ITEM", T(item)},
          {"DESCRICAO", T(description)},
          {"PRECO", N(1234.5)},
          {"CONTA", T("3.3.9.0.3.00.00")}};
}

class PcmppsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Number 3 twice: the one without complement comes first in key order.
    WriteCatalogued(dir_, "PROCESSO",
                    {Process(1, "A", "SAUDE"), Process(2, " ", "EDUCACAO"),
                     Process(3, "A", "OBRAS"), Process(3, " ", "TRANSPORTE")});
    // Request 005/2026 of SAUDE under other processes too: another number,
    // another modality, another year.
    WriteCatalogued(dir_, "PEDIDO",
                    {Item(1, "SAUDE          0052026", "001", "LUVAS"),
                     Item(1, "OBRAS          0052026", "001", "CIMENTO"),
                     Item(1, "SAUDE          0062026", "001", "MASCARAS"),
                     Item(2, "SAUDE          0052026", "001", "SERINGAS"),
                     Item(1, "SAUDE          0052026", "001", "GAZE",
                          "DISPENSA"),
                     Item(1, "SAUDE          0052026", "001", "ALGODAO",
                          "CONVITE", "2025")});
    RegisterPcmpps(expr::Interpreter::Get().registry());
    // The working year differs from the calendar year (the clock's 2026).
    expr::Interpreter::Get().names().SetPublic("XANO", Value::Text("2025"));
  }
  // CONVITE 001/2026, request 005/2026 of the process's sector.
  static std::vector<int> Request5() {
    return {term::kKeyDown,  term::kKeyDown,  term::kKeyEnter, '1',
            term::kKeyEnter, term::kKeyEnter, term::kKeyEnter, '5',
            term::kKeyEnter, term::kKeyEnter};
  }
  static void Add(std::vector<int> &keys, std::vector<int> more) {
    keys.insert(keys.end(), more.begin(), more.end());
  }
};

void Type(std::vector<int> &keys, const std::string &text) {
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
}

// Rows of PEDIDO in the file: "NUMERO|COMPL|NOME|ITEM|DESCRICAO|OBJETO|
// PRECO|CONTA" with the texts trimmed.
std::vector<std::string> Items(const std::string &dir) {
  auto trim = [](std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  return FileRows(dir, "PEDIDO", [&trim](dbf::WorkArea &a) {
    char price[32];
    std::snprintf(price, sizeof price, "%.2f", a.GetField("PRECO")->number());
    return std::to_string(static_cast<int>(a.GetField("NUMERO")->number())) +
           "|" + a.GetField("COMPL")->text() + "|" +
           a.GetField("NOME")->text() + "|" + trim(a.GetField("ITEM")->text()) +
           "|" + trim(a.GetField("DESCRICAO")->text()) + "|" +
           trim(a.GetField("OBJETO")->text()) + "|" + price + "|" +
           trim(a.GetField("CONTA")->text());
  });
}

std::string Requerente(const std::string &dir) {
  return FileRows(
             dir, "PROCESSO",
             [](dbf::WorkArea &a) { return a.GetField("REQUERENTE")->text(); })
      .at(0);
}

TEST_F(PcmppsTest, FormsAndTheRequestsItems) {
  Login("002");
  std::vector<int> keys = {term::kKeyF10};
  Add(keys, Request5());
  Add(keys, {term::kKeyF10});
  keys.push_back(term::kKeyEsc);
  Run(Pcmpps, keys);
  ASSERT_EQ(shots_.size(), 2u);
  // The year fields hold the calendar year, not the working year.
  EXPECT_EQ(Row(0, 2),
            "┌───────┤ PROCESSO LICITATÓRIO ├────────┐┌─────────────┤ PEDIDO "
            "├──────────────┐");
  EXPECT_EQ(Row(0, 3),
            "│ ModalidadeDISPENSA                   \x1F││          "
            "                           │");
  EXPECT_EQ(Row(0, 4),
            "│Nº     / 2026                          ││          "
            "                           │");
  EXPECT_EQ(Row(0, 5),
            "└───────────────────────────────────────┘└──────────────────"
            "───────────────────┘");
  EXPECT_EQ(Row(0, 6), "");
  // Number 1 opens 001A, the only process with that number; the request
  // form shows its sector, PI and ND.
  EXPECT_EQ(Row(1, 3),
            "│ ModalidadeCONVITE                    \x1F││ SAUDE      "
            "      PI: PI2026         │");
  EXPECT_EQ(Row(1, 4),
            "│Nº   1 / 2026                          ││ Nº   5 / "
            "2026    ND: 339030         │");
  EXPECT_EQ(Row(1, 6),
            "┌─Cadastro do Pedido SAUDE 005/2026───────────────────────────────"
            "─────────────┐");
  EXPECT_EQ(
      Row(1, 8),
      "││ITEM   DESCRIÇÃO                        OBJETO            PREÇO  "
      "           │┤");
  // Only the items of this sector's request 005/2026.
  EXPECT_EQ(Row(1, 10),
            "││001  │ LUVAS                          │                 │     "
            "1.234,50      ││");
  EXPECT_EQ(Row(1, 11).rfind("││     │                                │", 0),
            0u);
  // The whole screen of the request's browse: rows 6 to 22, the forms above
  // and the frame around them.
  ExpectShotGolden(1, "pcmpps_request_items");
}

TEST_F(PcmppsTest, InspcmAddsRowsUntilEsc) {
  Login("003");
  std::vector<int> keys = Request5();
  Add(keys, {term::kKeyIns});
  Type(keys, "2");
  Add(keys, {term::kKeyEnter});
  Type(keys, "alcool gel");
  Add(keys, {term::kKeyEnter});
  Type(keys, "ALCOOL");
  Add(keys, {term::kKeyEnter});
  Type(keys, "123450");
  Add(keys, {term::kKeyEnter});
  Type(keys, "123456789");
  // The account fills its picture; the next row starts: Esc on its item.
  Add(keys, {term::kKeyF10, term::kKeyEsc, term::kKeyF10});
  keys.push_back(term::kKeyEsc);
  Run(Pcmpps, keys);
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(Row(1, 11),
            "││2    │ ALCOOL GEL                     │ ALCOOL          │     "
            "1.234,50      ││");
  const std::string name = "SAUDE          0052026";
  EXPECT_EQ(
      Items(dir_),
      (std::vector<std::string>{
          "1| |SAUDE          0052026|001|LUVAS||1234.50|3.3.9.0.3.00.00",
          "1| |OBRAS          0052026|001|CIMENTO||1234.50|3.3.9.0.3.00.00",
          "1| |SAUDE          0062026|001|MASCARAS||1234.50|"
          "3.3.9.0.3.00.00",
          "2| |SAUDE          0052026|001|SERINGAS||1234.50|3.3.9.0.3.00.00",
          "1| |SAUDE          0052026|001|GAZE||1234.50|3.3.9.0.3.00.00",
          "1| |SAUDE          0052026|001|ALGODAO||1234.50|3.3.9.0.3.00.00",
          "1| |" + name + "|2|ALCOOL GEL|ALCOOL|1234.50|1.2.3.4.5.67.89",
          "1| |" + name + "||||0.00|"}));
}

TEST_F(PcmppsTest, InspcmNeedsTheInsertRight) {
  Login("002");
  std::vector<int> keys = Request5();
  Add(keys, {term::kKeyIns, '7', term::kKeyEnter});
  keys.push_back(term::kKeyEsc);
  Run(Pcmpps, keys);
  EXPECT_EQ(Items(dir_).size(), 6u);
}

TEST_F(PcmppsTest, ANewSectorIsWrittenAndNamesTheRequest) {
  Login("003");
  std::vector<int> keys = {term::kKeyDown,  term::kKeyDown,
                           term::kKeyEnter, '1',
                           term::kKeyEnter, term::kKeyEnter};
  Type(keys, "compras");
  Add(keys,
      {term::kKeyEnter, '5', term::kKeyEnter, term::kKeyEnter, term::kKeyF10});
  keys.push_back(term::kKeyEsc);
  Run(Pcmpps, keys);
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(Requerente(dir_), "COMPRAS        ");
  // The earlier request stays under the old name only.
  EXPECT_EQ(Row(0, 6).rfind("┌─Cadastro do Pedido COMPRAS 005/2026──", 0), 0u);
  EXPECT_EQ(Row(0, 10).rfind("││     │", 0), 0u);
}

// Which process a number opens: the first of that modality, year and
// number in key order, the one without complement when there is one; a
// number without process is refused.
TEST_F(PcmppsTest, ANumberOpensTheFirstProcessOfItsKey) {
  struct Case {
    char number;
    const char *shown;  // at F10: the request form's sector, or the alert
  } cases[] = {{'1', "│ SAUDE "}, {'3', "│ TRANSPORTE "}, {'9', "NÃO EXISTE!"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    Login("002");
    std::vector<int> keys = {term::kKeyDown,  term::kKeyDown, term::kKeyEnter,
                             c.number,        term::kKeyEnter, term::kKeyEnter,
                             term::kKeyF10,   term::kKeyEsc};
    if (c.number == '9') keys.push_back(term::kKeyEsc);  // alert, key form
    shots_.clear();
    Run(Pcmpps, keys);
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_TRUE(Shows(0, c.shown));
  }
}

}  // namespace
}  // namespace vendarim::processes
