// The selection of the contracts in force as a table of cases on one set
// of winner rows and amendments (clock 04/05/2026), and the signed
// contracts of the working year.

#include "contracts/in_force.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/date.h"
#include "base/text.h"
#include "contracts/contract_tables_fixture.h"
#include "dbf/structure.h"
#include "dbf/work_areas.h"
#include "reports/report_fields.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using reports::FieldDate;
using reports::FieldNumber;
using reports::FieldText;

struct Listed {
  std::string ctr;
  double valor;
  std::string fim;
  bool operator==(const Listed& o) const {
    return ctr == o.ctr && valor == o.valor && fim == o.fim;
  }
};

std::ostream& operator<<(std::ostream& os, const Listed& r) {
  return os << "{" << r.ctr << ", " << r.valor << ", " << r.fim << "}";
}

class InForceTest : public testing::ContractTablesTest {
 protected:
  // A process of its own (number `n`) with result status `status` and one
  // winner row.
  void Winner(int n, const char* ctr, int status, expr::Value start,
              expr::Value end, double value,
              const reports::testing::Fields& more = {}) {
    Add("PROCESSO", "PRO",
        With(ProcessKey("CONCORRÊNCIA", n),
             {{"TRESULTADO", N(status)},
              {"OBJETO", T(("OBJETO " + std::to_string(n)).c_str())},
              {"PI", T("12345678901")},
              {"ND", T("339030")}}));
    Add("EMPRESAS", "EMP",
        Merged(With(ProcessKey("CONCORRÊNCIA", n),
                    {{"ITEMLOTE", N(1)},
                     {"CNPJ", T("11222333000181")},
                     {"CONTRATADO", N(value)},
                     {"CTR", T(ctr)},
                     {"VIGEINI", start},
                     {"VIGEFIM", end}}),
               more));
  }
  void Amendment(const char* ctr, expr::Value date, double updated,
                 expr::Value deadline) {
    Add("TERMOS", "TA",
        {{"CTR", T(ctr)},
         {"DATA", date},
         {"ATUALIZADO", N(updated)},
         {"PRAZO", deadline}});
  }
  void OpenSources() {
    for (auto [file, alias] : {std::pair{"ESTAGIO", "EST"},
                               {"PROCESSO", "PRO"},
                               {"EMPRESAS", "EMP"},
                               {"CADASTRO", "CRC"},
                               {"TERMOS", "TA"}})
      ASSERT_TRUE(ui::AbreDbf(file, alias));
  }
  void Company(const char* cnpj, const char* name) {
    Add("CADASTRO", "CRC", {{"CNPJ", T(cnpj)}, {"RAZAO", T(name)}});
  }
  void Executed(const char* ctr, double value, expr::Value day) {
    Add("ESTAGIO", "EST",
        {{"CTR", T(ctr)}, {"EXECUTADO", N(value)}, {"DEXECUTADO", day}});
  }
  // Every field of the work table's current row, texts without their
  // trailing blanks, joined by "|".
  static std::string Record(dbf::WorkArea* w) {
    std::string out;
    for (const dbf::FieldDef& f : w->structure()) {
      expr::Value v = w->GetField(f.name).value();
      if (&f != &w->structure().front()) out += "|";
      out += f.type == 'C' ? base::RightTrim(v.text()) : v.Describe();
    }
    return out;
  }
  // The work table's contract numbers in its current order.
  static std::vector<std::string> Numbers(dbf::WorkArea* w) {
    std::vector<std::string> out;
    for (Status s = w->GoTop(); s.ok() && !w->Eof(); s = w->Skip())
      out.push_back(FieldText(w, "CTR"));
    return out;
  }
  std::vector<Listed> Rows(const WorkTable& t) {
    std::vector<Listed> out;
    dbf::WorkArea* w = ui::TheWorkAreas().Find(t.alias);
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return out;
    EXPECT_TRUE(w->SetOrder("CONTRATO").ok());
    for (Status s = w->GoTop(); s.ok() && !w->Eof(); s = w->Skip())
      out.push_back({FieldText(w, "CTR"), FieldNumber(w, "VALOR"),
                     reports::Day(FieldDate(w, "VIGEFIM"))});
    return out;
  }
};

TEST_F(InForceTest, Selection) {
  expr::Value jan = D(2026, 1, 10), past = D(2026, 5, 3), today = D(2026, 5, 4),
              later = D(2026, 12, 31);
  // Own end past, an amendment deadline today, process FRACASSADA: listed
  // with the deadline and the newest updated value.
  Winner(1, "00126", 3, jan, past, 1000);
  Amendment("00126", D(2026, 2, 1), 1100, D(2026, 4, 1));
  Amendment("00126", D(2026, 3, 1), 1250.5, today);
  Amendment("00126", D(2026, 4, 1), 0, expr::Value());
  // In force by their own end, one per result status 0 to 8.
  for (int status = 0; status <= 8; ++status) {
    std::string ctr = "01" + std::to_string(status) + "26";
    Winner(10 + status, ctr.c_str(), status, jan, later, 100 + status);
  }
  // A value-only amendment: contracted value and own end.
  Winner(30, "03026", 1, jan, later, 500);
  Amendment("03026", D(2026, 2, 1), 900, expr::Value());
  // In force both ways: listed once, by the amendment.
  Winner(31, "03126", 1, jan, later, 600);
  Amendment("03126", D(2026, 2, 1), 650, D(2027, 6, 30));
  // Two winner rows with one number; two in force without a number.
  Winner(32, "03226", 6, jan, later, 700);
  Winner(33, "03226", 6, jan, later, 800);
  Winner(34, "     ", 0, jan, later, 50);
  Winner(35, "     ", 0, jan, later, 60);
  // Ended yesterday; an amendment deadline that is past.
  Winner(36, "03626", 1, jan, past, 70);
  Winner(37, "03726", 1, jan, past, 80);
  Amendment("03726", D(2026, 2, 1), 0, D(2026, 4, 30));
  // Signed in other decades, in force: the key sorts by year.
  Winner(40, "00119", 1, D(2019, 1, 2), D(2027, 1, 1), 10);
  Winner(41, "00121", 1, D(2021, 1, 2), D(2027, 1, 1), 20);
  OpenSources();

  WorkTable t = BuildInForce("TEMP2");
  ASSERT_FALSE(t.path.empty());
  std::vector<Listed> expected = {
      {"     ", 50, "31/12/26"},  {"00119", 10, "01/01/27"},
      {"00121", 20, "01/01/27"},  {"00126", 1250.5, "04/05/26"},
      {"01026", 100, "31/12/26"}, {"01126", 101, "31/12/26"},
      {"01626", 106, "31/12/26"}, {"03026", 500, "31/12/26"},
      {"03126", 650, "30/06/27"}, {"03226", 700, "31/12/26"},
  };
  EXPECT_EQ(Rows(t), expected);
  EXPECT_EQ(t.count, 10);
  EXPECT_EQ(t.cents, 1000 + 2000 + 5000 + 125050 + 10000 + 10100 + 10600 +
                         50000 + 65000 + 70000);
  DropWorkTable(t);
  EXPECT_EQ(::access((t.path + ".DBF").c_str(), F_OK), -1);
  EXPECT_EQ(::access((t.path + ".CDX").c_str(), F_OK), -1);
}

// The days around today (04/05/2026) on both sides, by the contract's own
// end and by an amendment deadline; each contract has a process of its own
// whose status lets it in by its own term.
TEST_F(InForceTest, BoundaryDays) {
  const expr::Value none, yesterday = D(2026, 5, 3), today = D(2026, 5, 4),
                          tomorrow = D(2026, 5, 5);
  struct Row {
    const char* ctr;
    expr::Value own_end;
    expr::Value deadline;  // nil: no amendment
    const char* listed_end;  // nullptr: not listed
  };
  const std::vector<Row> rows = {
      {"00126", yesterday, none, nullptr},
      {"00226", today, none, "04/05/26"},
      {"00326", tomorrow, none, "05/05/26"},
      {"00426", yesterday, yesterday, nullptr},
      {"00526", yesterday, today, "04/05/26"},
      {"00626", yesterday, tomorrow, "05/05/26"},
      {"00726", today, yesterday, "04/05/26"},
      {"00826", tomorrow, today, "04/05/26"},  // the amendment moves it
  };
  int n = 0;
  for (const Row& r : rows) {
    ++n;
    Winner(n, r.ctr, 1, D(2026, 1, 2), r.own_end, 100 * n);
    if (!r.deadline.is_nil())
      Amendment(r.ctr, D(2026, 2, 1), 0, r.deadline);
  }
  OpenSources();
  WorkTable t = BuildInForce("TEMP2");
  std::vector<Listed> expected;
  n = 0;
  for (const Row& r : rows) {
    ++n;
    if (r.listed_end != nullptr)
      expected.push_back({r.ctr, 100.0 * n, r.listed_end});
  }
  EXPECT_EQ(Rows(t), expected);
  DropWorkTable(t);
}

// The whole work row of a contract in force by its own term, of one in
// force by an amendment, and of an amendment whose winner row is missing:
// the publication of the extract is the winner row's, the executed value
// is the latest execution position's (not the winner row's own), stored
// without decimals, and its share of the contracted value has two.
TEST_F(InForceTest, RowFieldsAndExecutedShare) {
  Company("11222333000181", "PAPELARIA CENTRAL LTDA");
  Company("44555666000199", "TONERS DO BRASIL SA");
  Winner(1, "00526", 1, D(2026, 2, 1), D(2026, 12, 31), 1000,
         {{"EXTRATOCTR", D(2026, 2, 5)},
          {"EMPENHO", D(2026, 2, 3)},
          {"EXECUTADO", N(777)},
          {"DEXECUTADO", D(2026, 4, 20)}});
  Executed("00526", 100, D(2026, 3, 1));
  Executed("00526", 333.33, D(2026, 4, 1));
  Winner(2, "00626", 3, D(2026, 1, 10), D(2026, 5, 3), 2000,
         {{"CNPJ", T("44555666000199")}, {"EXTRATOCTR", D(2026, 1, 20)}});
  Amendment("00626", D(2026, 3, 1), 2500, D(2026, 9, 30));
  Amendment("00726", D(2026, 3, 1), 300, D(2026, 9, 30));
  Executed("00726", 150, D(2026, 4, 1));
  OpenSources();
  ASSERT_TRUE(ui::TheWorkAreas().Find("EST")->SetOrder("POSICAO").ok());
  WorkTable t = BuildInForce("TEMP2");
  dbf::WorkArea* w = ui::TheWorkAreas().Find("TEMP2");
  ASSERT_NE(w, nullptr);
  std::vector<std::string> rows;
  for (Status s = w->GoTop(); s.ok() && !w->Eof(); s = w->Skip())
    rows.push_back(Record(w));
  const std::vector<std::string> expected = {
      "CP 001/26|OBJETO 1|11222333000181|PAPELARIA CENTRAL LTDA|00526|"
      "1000.00|01/02/26|31/12/26|12345678901|339030|05/02/26|333|33.33",
      "CP 002/26|OBJETO 2|44555666000199|TONERS DO BRASIL SA|00626|"
      "2500.00|10/01/26|30/09/26|12345678901|339030|20/01/26|0|0.00",
      "||||00726|300.00|  /  /  |30/09/26|||  /  /  |150|0.00",
  };
  EXPECT_EQ(rows, expected);
  // The work table's fields: the contract number and PI as wide as the
  // source tables hold them.
  const dbf::Structure fields = {
      {"PROCESSO", 'C', 10, 0}, {"OBJETO", 'C', 255, 0},
      {"CNPJ", 'C', 14, 0},     {"EMPRESA", 'C', 40, 0},
      {"CTR", 'C', 5, 0},       {"VALOR", 'N', 15, 2},
      {"VIGEINI", 'D', 8, 0},   {"VIGEFIM", 'D', 8, 0},
      {"PI", 'C', 11, 0},       {"ND", 'C', 6, 0},
      {"EXTRATO", 'D', 8, 0},   {"EXECUTADO", 'N', 15, 0},
      {"ESTAGIO", 'N', 6, 2}};
  EXPECT_EQ(w->structure(), fields);
  DropWorkTable(t);
}

// The object order weighs the first 100 characters of the object: two
// objects that differ only after them keep the order they were listed in.
TEST_F(InForceTest, ObjectOrderWeighsTheFirstHundredCharacters) {
  const std::string common(100, 'M');
  for (auto [n, ctr, tail] : {std::tuple{1, "00126", "Z"}, {2, "00226", "A"},
                              {3, "00326", "B"}}) {
    Winner(n, ctr, 1, D(2026, 1, 2), D(2026, 12, 31), 100 * n);
    dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
    ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("PRO").ok());
    ASSERT_TRUE(pro->SetOrder(0).ok());
    ASSERT_TRUE(pro->GoBottom().ok());
    ASSERT_TRUE(ui::LockReg());
    const std::string object = n == 3 ? "L" + common : common + tail;
    ASSERT_TRUE(pro->PutField("OBJETO", expr::Value::Text(object)).ok());
    ASSERT_TRUE(pro->Unlock().ok());
    ASSERT_TRUE(pro->Commit().ok());
  }
  OpenSources();
  WorkTable t = BuildInForce("TEMP2");
  dbf::WorkArea* w = ui::TheWorkAreas().Find("TEMP2");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->SetOrder("OBJETO").ok());
  std::vector<std::string> order;
  for (Status s = w->GoTop(); s.ok() && !w->Eof(); s = w->Skip())
    order.push_back(FieldText(w, "CTR"));
  EXPECT_EQ(order, (std::vector<std::string>{"00326", "00126", "00226"}));
  DropWorkTable(t);
}

// Each order of the work table on four contracts whose record order (the
// amendment's first, then the others by key) is none of them; the table
// comes back in contract order. Two extracts published the same day sort
// by contract number; the stage sorts from the largest share down.
TEST_F(InForceTest, EachOrderOfTheWorkTable) {
  const expr::Value jan = D(2026, 1, 2);
  Company("01000000000100", "CARLOS");
  Company("02000000000200", "ANA");
  Company("03000000000300", "BRUNO");
  Company("04000000000400", "DANIEL");
  Winner(1, "00926", 1, jan, D(2027, 3, 1), 1000,
         {{"CNPJ", T("01000000000100")}, {"EXTRATOCTR", D(2026, 2, 10)}});
  Winner(2, "00527", 1, jan, D(2026, 12, 31), 1000,
         {{"CNPJ", T("02000000000200")}, {"EXTRATOCTR", D(2026, 2, 10)}});
  Winner(3, "00126", 1, jan, D(2026, 6, 30), 1000,
         {{"CNPJ", T("03000000000300")}, {"EXTRATOCTR", D(2026, 1, 5)}});
  Winner(4, "00326", 1, jan, D(2026, 5, 3), 1000,
         {{"CNPJ", T("04000000000400")}, {"EXTRATOCTR", D(2026, 3, 1)}});
  Amendment("00326", D(2026, 2, 1), 0, D(2026, 9, 30));
  Executed("00926", 100, D(2026, 3, 1));
  Executed("00527", 500, D(2026, 3, 1));
  Executed("00126", 50, D(2026, 3, 1));
  OpenSources();
  WorkTable t = BuildInForce("TEMP2");
  dbf::WorkArea* w = ui::TheWorkAreas().Find("TEMP2");
  ASSERT_NE(w, nullptr);
  using Order = std::vector<std::string>;
  EXPECT_EQ(Numbers(w), (Order{"00126", "00326", "00926", "00527"}));
  const std::pair<const char*, Order> cases[] = {
      {"EMPRESA", {"00527", "00126", "00926", "00326"}},
      {"FIM", {"00126", "00326", "00527", "00926"}},
      {"EXTRATO", {"00126", "00527", "00926", "00326"}},
      {"ESTAGIO", {"00527", "00926", "00126", "00326"}},
      {"CONTRATO", {"00126", "00326", "00926", "00527"}},
  };
  for (const auto& [tag, order] : cases) {
    ASSERT_TRUE(w->SetOrder(tag).ok()) << tag;
    EXPECT_EQ(Numbers(w), order) << tag;
  }
  DropWorkTable(t);
}

TEST_F(InForceTest, SignedInTheWorkingYear) {
  Winner(1, "00226", 1, D(2026, 2, 1), D(2026, 12, 31), 1000);
  Winner(2, "00126", 4, D(2026, 1, 5), D(2026, 2, 1), 300);
  Winner(3, "00226", 1, D(2026, 3, 1), D(2026, 12, 31), 50);
  Winner(4, "00925", 1, D(2025, 3, 1), D(2026, 12, 31), 70);
  Winner(5, "   26", 1, D(2026, 3, 1), D(2026, 12, 31), 80);
  OpenSources();
  WorkTable t = BuildSigned("TEMP");
  std::vector<Listed> expected = {{"00126", 300, "01/02/26"},
                                  {"00226", 1000, "31/12/26"},
                                  {"00226", 50, "31/12/26"}};
  EXPECT_EQ(Rows(t), expected);
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(t.cents, 135000);
  DropWorkTable(t);
}

}  // namespace
}  // namespace vendarim::contracts
