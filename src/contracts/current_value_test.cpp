// One table of contracts and their amendments, and what every screen and
// report that shows a contract's current value and end of term makes of
// each of them: ATUCTR itself, the managers screen, the contract sheet,
// the orders screen, the contracts-in-force consultation and the second
// part of the signed-contracts report. The clock is 04/05/2026.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/date.h"
#include "contracts/atuctr.h"
#include "contracts/consultations.h"
#include "contracts/contract_kit.h"
#include "contracts/contract_number.h"
#include "contracts/contract_tables_fixture.h"
#include "contracts/contrato.h"
#include "contracts/gestao.h"
#include "contracts/odcods.h"
#include "contracts/prnta.h"
#include "dbf/work_areas.h"
#include "reports/report_fields.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using namespace vendarim::literals;
using expr::Value;
using term::kKeyEnter;
using term::kKeyEsc;
using term::kKeyF12;

struct Ymd {
  int y = 0, m = 0, d = 0;  // y == 0: the empty date
  base::Date date() const {
    return y == 0 ? base::Date() : base::Date::FromYmd(y, m, d);
  }
};

struct Amendment {
  Ymd data;
  double atualizado;
  Ymd prazo;
};

struct Case {
  const char* name;
  const char* ctr;  // as stored
  double contracted;
  Ymd signed_end;
  std::vector<Amendment> amendments;
  // The state without fill: 0 and the empty date when none.
  double current;
  Ymd current_end;
};

// In contract key order, so each contract's neighbours have amendments of
// their own. A deadline before 04/05/2026 was already past when the
// amendment was written, so the deadline tag never held it.
const std::vector<Case> kCases = {
    {"no_amendments_next_contract_has_some", "20126", 1000, {2026, 12, 31},
     {}, 0, {}},
    {"amendments_without_value", "20226", 2000, {2026, 11, 30},
     {{{2026, 3, 1}, 0, {2026, 12, 20}}, {{2026, 4, 1}, 0, {}}},
     0, {2026, 12, 20}},
    {"same_date_later_deadline_gives_value", "20326", 3000, {2026, 10, 31},
     {{{2026, 3, 1}, 3100, {2026, 11, 10}},
      {{2026, 3, 1}, 3200, {2026, 11, 20}}},
     3200, {2026, 11, 20}},
    {"newest_without_value_older_with_one", "20426", 4000, {2026, 9, 30},
     {{{2026, 2, 1}, 4400, {}}, {{2026, 4, 1}, 0, {}}}, 4400, {}},
    {"past_deadline_ignored_old_amendment_latest_deadline", "20526", 5000,
     {2026, 6, 30},
     {{{2026, 1, 10}, 0, {2027, 1, 31}}, {{2026, 4, 20}, 5500, {2026, 5, 3}}},
     5500, {2027, 1, 31}},
    {"only_a_past_deadline", "20626", 6000, {2026, 8, 31},
     {{{2026, 4, 1}, 0, {2026, 5, 3}}}, 0, {}},
    {"newest_with_empty_deadline_and_value", "20726", 7000, {2026, 7, 31},
     {{{2026, 2, 1}, 7100, {2026, 12, 1}}, {{2026, 3, 1}, 7300, {}}},
     7300, {2026, 12, 1}},
};

std::string Money(double v, const char* picture) {
  return base::AllTrim(reports::PictureNumber(v, picture));
}
std::string Day(Ymd d) { return base::Dtoc(d.date()); }

class CurrentValueTest : public testing::ContractTablesTest {
 protected:
  void SetUp() override {
    ContractTablesTest::SetUp();
    Settings({{"NOME", T("PREFEITURA MUNICIPAL DE VENDARIM")}});
    Add("PROCESSO", "PRO",
        With(ProcessKey("PREGÃO ELETRÔNICO", 50),
             {{"SRP", T("N")},
              {"OBJETO", T("MANUTENÇÃO PREDIAL")},
              {"TRESULTADO", N(1)}}));
    int item = 0;
    for (const Case& c : kCases) {
      Add("EMPRESAS", "EMP",
          With(ProcessKey("PREGÃO ELETRÔNICO", 50),
               {{"ITEMLOTE", N(++item)},
                {"EMPRESA", T("OBRAS E REFORMAS LTDA")},
                {"CNPJ", T("11222333000181")},
                {"CONTRATADO", N(c.contracted)},
                {"CTR", T(c.ctr)},
                {"TIPO", T("CTR")},
                {"VIGEINI", D(2026, 1, 5)},
                {"VIGEFIM", Value::FromDate(c.signed_end.date())}}));
      for (const Amendment& a : c.amendments)
        Add("TERMOS", "TA",
            {{"CTR", T(c.ctr)},
             {"TOUA", T("T")},
             {"DATA", Value::FromDate(a.data.date())},
             {"TIPO", T("P")},
             {"ATUALIZADO", N(a.atualizado)},
             {"PRAZO", Value::FromDate(a.prazo.date())}});
    }
  }

  // With fill: the signed value and end stand in for missing ones.
  static double FilledValue(const Case& c) {
    return c.current != 0 ? c.current : c.contracted;
  }
  static Ymd FilledEnd(const Case& c) {
    return c.current_end.y != 0 ? c.current_end : c.signed_end;
  }
  static std::string Shown(const Case& c) { return CtrPicture(c.ctr); }

  // The line of `text` (a screen row or a spool line) holding the contract
  // number, searched from `from`; "" when none.
  static std::string LineOf(const std::string& text, const Case& c,
                            size_t from = 0) {
    size_t at = text.find(Shown(c), from);
    if (at == std::string::npos) return "";
    size_t begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(begin, text.find('\n', at) - begin);
  }
};

TEST_F(CurrentValueTest, Atuctr) {
  ASSERT_TRUE(ui::AbreDbf("EMPRESAS", "EMP"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ContractState plain = AtuCtr(c.ctr);
    EXPECT_EQ(plain.valor_inicial, c.contracted);
    EXPECT_EQ(plain.vigencia_final, c.signed_end.date());
    EXPECT_EQ(plain.valor_atual, c.current);
    EXPECT_EQ(plain.vigencia_atual, c.current_end.date());
    ContractState filled = AtuCtr(c.ctr, true);
    EXPECT_EQ(filled.valor_atual, FilledValue(c));
    EXPECT_EQ(filled.vigencia_atual, FilledEnd(c).date());
  }
}

TEST_F(CurrentValueTest, ManagersScreen) {
  for (const Case& c : kCases) {
    Keys(c.ctr);
    Keys({kKeyEnter, kKeyF12, kKeyEsc});
  }
  Keys({kKeyEsc});
  Gestao();
  ASSERT_EQ(snapshots_.size(), kCases.size());
  for (size_t i = 0; i < kCases.size(); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    const auto& s = snapshots_[i];
    EXPECT_EQ(s.Text(3, 2, 6), Shown(c));
    EXPECT_EQ(base::AllTrim(s.Text(3, 38, 8)),
              c.current_end.y ? Day(c.current_end) : "");
    EXPECT_EQ(base::AllTrim(s.Text(3, 73, 14)),
              Money(c.current, "@E 999,999,999.99"));
  }
}

TEST_F(CurrentValueTest, ContractSheet) {
  ASSERT_TRUE(ui::AbreDbf("EMPRESAS", "EMP"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SeekWinnerRow(ui::TheWorkAreas().Find("EMP"), c.ctr));
    std::string spool = Spool([] { Prnta(); });
    size_t updated = spool.find("Valor atualizado: R$ ");
    if (c.current != 0) {
      ASSERT_NE(updated, std::string::npos);
      size_t line_end = spool.find_first_of("\r\n", updated);
      EXPECT_EQ(spool.substr(updated + 21, line_end - updated - 21),
                Money(c.current, "@E 999,999,999.99"));
    } else {
      EXPECT_EQ(updated, std::string::npos);
    }
    size_t extended = spool.find("Prorrogado até..: "_cp);
    if (c.current_end.y != 0) {
      ASSERT_NE(extended, std::string::npos);
      EXPECT_EQ(spool.substr(extended + 18, 8), Day(c.current_end));
    } else {
      EXPECT_EQ(extended, std::string::npos);
    }
    // The amendment line holding the current value (or the signed one)
    // prints it in bold, and the one holding the current end its deadline.
    for (const Amendment& a : c.amendments) {
      if (a.atualizado == FilledValue(c)) {
        EXPECT_NE(spool.find("[B]" + reports::PictureNumber(a.atualizado,
                                                           "@E 9,999,999.99") +
                             "[\\B]"),
                  std::string::npos);
      }
    }
    if (c.current_end.y != 0) {
      EXPECT_NE(spool.find("[B]" + Day(c.current_end) + "[\\B]"),
                std::string::npos);
    }
  }
}

TEST_F(CurrentValueTest, OrdersScreen) {
  for (const Case& c : kCases) {
    Keys(c.ctr);
    Keys({kKeyEnter, kKeyF12, kKeyEsc});
  }
  Keys({kKeyEsc});
  Odcods();
  ASSERT_EQ(snapshots_.size(), kCases.size());
  for (size_t i = 0; i < kCases.size(); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    const auto& s = snapshots_[i];
    EXPECT_EQ(base::AllTrim(s.Text(4, 2, 17)),
              "R$ " + Money(FilledValue(c), "@E 99,999,999.99"));
    EXPECT_EQ(s.Text(4, 22, 8), Day(FilledEnd(c)));
  }
}

// In force through an amendment deadline: the state with fill. In force by
// its own term only: the contracted value and the signed end.
TEST_F(CurrentValueTest, ContractsInForceAndTheSignedContractsReport) {
  Keys({kKeyF12, kKeyEsc});
  Contratos();
  ASSERT_EQ(snapshots_.size(), 1u);
  std::string screen;
  for (const std::string& row : snapshots_[0].rows) screen += row + "\n";
  std::string spool = Spool([this] {
    term::TheKeyboard().Clear();
    backend_->FeedKeys({'S', '2'});
    Contrato(1);
  });
  size_t second = spool.find("CONTRATOS VIGENTES NO MOMENTO");
  ASSERT_NE(second, std::string::npos);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const double value = c.current_end.y ? FilledValue(c) : c.contracted;
    const Ymd end = c.current_end.y ? c.current_end : c.signed_end;
    std::string row = LineOf(screen, c);
    EXPECT_NE(row.find(Money(value, "@E 999,999,999.99") + " "),
              std::string::npos) << row;
    EXPECT_NE(row.find(Day(end)), std::string::npos) << row;
    std::string line = LineOf(spool, c, second);
    EXPECT_NE(line.find(Money(value, "@E 9,999,999.99") + " "),
              std::string::npos) << line;
    EXPECT_NE(line.find("05/01/26 A " + Day(end)), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace vendarim::contracts
