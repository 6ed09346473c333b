// ATUCTR over real tables: the current value and end of term of a contract
// for each shape of its amendments, with and without fill, the positions
// and orders it leaves behind, and the deadline tag's rule that only a
// rebuild (or a rewrite) drops a deadline that has passed.

#include "contracts/atuctr.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/clock.h"
#include "base/date.h"
#include "base/number.h"
#include "contracts/screen_test_util.h"
#include "dbf/work_areas.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "tui/read.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using expr::Value;
using namespace testing;

base::Date Ymd(int y, int m, int d) { return base::Date::FromYmd(y, m, d); }

struct Amend {
  const char* ctr;
  base::Date data;
  double atualizado;
  base::Date prazo;
};

struct Case {
  const char* name;
  const char* ctr;
  std::vector<Amend> amendments;
  double value;           // without fill
  base::Date end;         // without fill
  double filled_value;    // with fill
  base::Date filled_end;  // with fill
};

class AtuCtrTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    Write(dir_, "EMPRESAS",
          {{{"CTR", T("00126")},
            {"CNPJ", T("11222333000181")},
            {"ITEMLOTE", Value::Number(1)},
            {"CONTRATADO", N(1000)},
            {"VIGEINI", D(2026, 1, 10)},
            {"VIGEFIM", D(2026, 12, 31)}},
           {{"CTR", T("00226")},
            {"CNPJ", T("99888777000166")},
            {"ITEMLOTE", Value::Number(1)},
            {"CONTRATADO", N(2000)},
            {"VIGEINI", D(2026, 2, 1)},
            {"VIGEFIM", D(2027, 1, 31)}},
           {{"CTR", T("00125")},
            {"ITEMLOTE", Value::Number(2)},
            {"CONTRATADO", N(500)},
            {"VIGEINI", D(2025, 3, 1)},
            {"VIGEFIM", D(2026, 2, 28)}}});
    ASSERT_TRUE(ui::AbreDbf("EMPRESAS", "EMP"));
  }
  void Amendments(const std::vector<Amend>& list) {
    (void)ui::TheWorkAreas().Close("TA");
    std::vector<Fields> rows;
    for (const Amend& a : list) {
      Fields f{{"CTR", T(a.ctr)},
               {"DATA", Value::FromDate(a.data)},
               {"ATUALIZADO", N(a.atualizado)}};
      if (!a.prazo.empty()) f["PRAZO"] = Value::FromDate(a.prazo);
      rows.push_back(f);
    }
    Write(dir_, "TERMOS", rows);
  }
};

TEST_F(AtuCtrTest, CasesTable) {
  const base::Date none;
  const base::Date signed_end = Ymd(2026, 12, 31);
  std::vector<Case> cases = {
      {"no amendments", "00126", {}, 0, none, 1000, signed_end},
      {"all updated values 0",
       "00126",
       {{"00126", Ymd(2026, 3, 1), 0, Ymd(2027, 3, 31)},
        {"00126", Ymd(2026, 4, 1), 0, none}},
       0,
       Ymd(2027, 3, 31),
       1000,
       Ymd(2027, 3, 31)},
      {"two on one date, later deadline wins",
       "00126",
       {{"00126", Ymd(2026, 4, 1), 1100, Ymd(2027, 1, 31)},
        {"00126", Ymd(2026, 4, 1), 1200, Ymd(2027, 6, 30)},
        {"00126", Ymd(2026, 2, 1), 1050, none}},
       1200,
       Ymd(2027, 6, 30),
       1200,
       Ymd(2027, 6, 30)},
      {"newest without value, older with one",
       "00126",
       {{"00126", Ymd(2026, 2, 1), 1150.55, none},
        {"00126", Ymd(2026, 4, 20), 0, none}},
       1150.55,
       none,
       1150.55,
       signed_end},
      {"past deadline ignored; old amendment with the latest deadline counts",
       "00126",
       {{"00126", Ymd(2026, 1, 20), 0, Ymd(2027, 2, 28)},
        {"00126", Ymd(2026, 4, 30), 0, Ymd(2026, 5, 1)}},
       0,
       Ymd(2027, 2, 28),
       1000,
       Ymd(2027, 2, 28)},
      {"only a past deadline",
       "00126",
       {{"00126", Ymd(2026, 4, 30), 0, Ymd(2026, 5, 3)}},
       0,
       none,
       1000,
       signed_end},
      {"next contract never leaks in (this one has none)",
       "00126",
       {{"00226", Ymd(2026, 3, 1), 2500, Ymd(2027, 5, 31)},
        {"00125", Ymd(2026, 1, 5), 700, Ymd(2026, 12, 1)}},
       0,
       none,
       1000,
       signed_end},
      {"next contract never leaks in (values skipped past the end)",
       "00126",
       {{"00126", Ymd(2026, 3, 1), 0, none},
        {"00226", Ymd(2026, 3, 1), 2500, Ymd(2027, 5, 31)}},
       0,
       none,
       1000,
       signed_end},
      {"contract that does not exist",
       "09926",
       {{"00126", Ymd(2026, 3, 1), 1300, Ymd(2027, 5, 31)}},
       0,
       none,
       0,
       none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Amendments(c.amendments);
    ContractState plain = AtuCtr(c.ctr);
    EXPECT_EQ(base::ToCents(plain.valor_atual), base::ToCents(c.value));
    EXPECT_EQ(plain.vigencia_atual, c.end);
    ContractState filled = AtuCtr(c.ctr, true);
    EXPECT_EQ(base::ToCents(filled.valor_atual), base::ToCents(c.filled_value));
    EXPECT_EQ(filled.vigencia_atual, c.filled_end);
    if (std::string(c.ctr) == "00126") {
      EXPECT_EQ(base::ToCents(plain.valor_inicial), 100000);
      EXPECT_EQ(plain.vigencia_inicial, Ymd(2026, 1, 10));
      EXPECT_EQ(plain.vigencia_final, signed_end);
    } else {
      EXPECT_EQ(plain.valor_inicial, 0);
      EXPECT_TRUE(plain.vigencia_inicial.empty());
      EXPECT_TRUE(plain.vigencia_final.empty());
    }
  }
}

TEST_F(AtuCtrTest, PositionsAndOrdersRestored) {
  Amendments({{"00126", Ymd(2026, 3, 1), 1100, Ymd(2027, 1, 31)},
              {"00226", Ymd(2026, 3, 1), 2500, Ymd(2027, 5, 31)},
              {"00126", Ymd(2026, 4, 1), 1200, base::Date()}});
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  // TA not open yet: it is opened and becomes the current area.
  ASSERT_TRUE(areas.SelectAlias("EMP").ok());
  dbf::WorkArea* emp = areas.Find("EMP");
  ASSERT_TRUE(emp->SetOrder("CNPJ").ok());
  ASSERT_TRUE(emp->GoTo(2).ok());
  ContractState s = AtuCtr("00126");
  EXPECT_EQ(base::ToCents(s.valor_atual), 120000);
  EXPECT_EQ(areas.Alias(), "TA");
  EXPECT_EQ(emp->RecNo(), 2u);
  EXPECT_EQ(emp->OrdName(0), "CNPJ");
  // TA open on a later tag: it comes back on the first tag, on its record.
  dbf::WorkArea* ta = areas.Find("TA");
  ASSERT_TRUE(areas.SelectAlias("EMP").ok());
  ASSERT_TRUE(ta->SetOrder("PRAZO").ok());
  ASSERT_TRUE(ta->GoTo(2).ok());
  ASSERT_TRUE(emp->GoTo(3).ok());
  s = AtuCtr("00226", true);
  EXPECT_EQ(base::ToCents(s.valor_atual), 250000);
  EXPECT_EQ(s.vigencia_atual, Ymd(2027, 5, 31));
  EXPECT_EQ(areas.Alias(), "EMP");  // TA was open: the current area stays
  EXPECT_EQ(ta->RecNo(), 2u);
  EXPECT_EQ(ta->OrdNumber(), 1);
  EXPECT_EQ(emp->RecNo(), 3u);
  EXPECT_EQ(emp->OrdName(0), "CNPJ");
  // EMP at end of file stays there.
  ASSERT_TRUE(emp->GoBottom().ok());
  ASSERT_TRUE(emp->Skip(1).ok());
  ASSERT_TRUE(emp->Eof());
  (void)AtuCtr("00126");
  EXPECT_TRUE(emp->Eof());
}

TEST_F(AtuCtrTest, MapKeys) {
  Amendments({{"00126", Ymd(2026, 3, 1), 1100, Ymd(2027, 1, 31)}});
  std::vector<Value> args = {Value::Text("00126"), Value::Logical(true)};
  auto r = expr::Interpreter::Get().registry().Call("ATUCTR", expr::Args(args));
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r->is_map());
  EXPECT_EQ(r->map().size(), 2u);
  Value valor = r->map().Get("VALOR");
  Value vigencia = r->map().Get("VIGENCIA");
  ASSERT_TRUE(valor.is_map() && vigencia.is_map());
  EXPECT_EQ(valor.map().Get("INICIAL").number(), 1000);
  EXPECT_EQ(valor.map().Get("ATUAL").number(), 1100);
  EXPECT_EQ(vigencia.map().Get("INICIAL").date(), Ymd(2026, 1, 10));
  EXPECT_EQ(vigencia.map().Get("FINAL").date(), Ymd(2026, 12, 31));
  EXPECT_EQ(vigencia.map().Get("ATUAL").date(), Ymd(2027, 1, 31));
}

// The deadline tag keeps what its condition said when the key was written
// or the index built: a deadline that passes counts until the next rebuild
// (the first start of each day), and is dropped by it.
TEST_F(AtuCtrTest, DeadlineTagFollowsTheDailyRebuild) {
  Amendments({{"00126", Ymd(2026, 1, 20), 0, Ymd(2026, 5, 10)},
              {"00126", Ymd(2026, 2, 20), 0, Ymd(2026, 3, 31)}});
  EXPECT_EQ(AtuCtr("00126").vigencia_atual, Ymd(2026, 5, 10));
  base::Clock::SetFixed(Ymd(2026, 5, 20), 36000);
  EXPECT_EQ(AtuCtr("00126").vigencia_atual, Ymd(2026, 5, 10));
  ASSERT_TRUE(ui::TheWorkAreas().Close("TA").ok());
  ASSERT_TRUE(ui::TheWorkAreas().Close("EMP").ok());
  Reindex(dir_, "TERMOS");
  ASSERT_TRUE(ui::AbreDbf("EMPRESAS", "EMP"));
  ContractState s = AtuCtr("00126", true);
  EXPECT_EQ(s.vigencia_atual, Ymd(2026, 12, 31));  // the signed end
  EXPECT_TRUE(AtuCtr("00126").vigencia_atual.empty());
}

// An amendment that cannot be read (the table file cut short under an
// open station): the walk for the current value stops there with the
// error shown, and the contract keeps the values it was signed with.
TEST_F(AtuCtrTest, WalkStoppedByAnUnreadableAmendmentKeepsTheSignedValues) {
  Amendments({{"00126", Ymd(2026, 4, 1), 0, base::Date()},
              {"00126", Ymd(2026, 3, 1), 1300, base::Date()}});
  ASSERT_TRUE(ui::AbreDbf("TERMOS", "TA"));
  auto dbf = dbf::FindFileAnyCase(dir_ + "/TERMOS.DBF");
  ASSERT_TRUE(dbf.ok());
  // Half of the second amendment, the one with the value, is cut away.
  const auto size = std::filesystem::file_size(*dbf);
  const auto record =
      ui::TheWorkAreas().Find("TA")->table().layout().record_len;
  std::filesystem::resize_file(*dbf, size - 1 - record / 2);
  std::vector<std::string> reported;
  tui::SetErrorHandler(
      [&reported](const Status& s) { reported.push_back(s.ToString()); });
  ContractState s = AtuCtr("00126", true);
  tui::SetErrorHandler([](const Status& s) { ADD_FAILURE() << s.ToString(); });
  EXPECT_FALSE(reported.empty());
  EXPECT_EQ(base::ToCents(s.valor_atual), 100000);
  EXPECT_EQ(s.vigencia_atual, Ymd(2026, 12, 31));
  EXPECT_EQ(base::ToCents(s.valor_inicial), 100000);
}

}  // namespace
}  // namespace vendarim::contracts
