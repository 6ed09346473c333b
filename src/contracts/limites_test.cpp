// The legal-limit walk: sequences of amendments (kind, updated value, typed
// value) against a contracted value, giving the shares shown and the first
// warning, all in whole cents.

#include "contracts/limites.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "base/number.h"
#include "dbf/work_areas.h"
#include "ui/tables.h"

namespace vendarim::contracts {
namespace {

using namespace vendarim::literals;

// One row of the table-driven test. It holds the inputs to ComputeLimits and LegalLimit, and the
// expected box texts, cent sums and warning.
struct Case {
  const char* name;
  double contratado;
  const char* definicao;
  std::vector<AmendmentValues> amendments;
  const char* increase_box;
  const char* reduction_box;
  long long increase_cents;
  long long reduction_cents;
  // Written in UTF-8 and converted to code page 850 before comparing. An empty string means no
  // warning is expected.
  std::string warning;  // UTF-8
};

TEST(LimitesTest, Sequences) {
  const std::string above = "Acréscimos acima do limite!";
  const std::string over_cut =
      "Supressões além do limite só pode se o fornecedor concordar!";
  const std::string add_mismatch =
      "Há Valor atualizado que não corresponde ao aditivo";
  const std::string cut_mismatch =
      "Há Valor atualizado que não corresponde à supressão";
  // The cases check both sides of each boundary. Exactly 25 % or 50 % passes, and one cent over
  // warns. For example, 1250.04 on 1000 gives 25004 cents, still shown as "25%" but above the
  // limit. The reajuste cases show that an "R" never moves the running value. So after "R" 1100,
  // an "A" to 1200 counts a rise of 200 from 1000. A typed 100 then gives the aditivo mismatch,
  // and a typed 200 gives none. The last case shows that a zero contract still sums 50000 cents
  // but gives both shares as " 0%".
  std::vector<Case> cases = {
      {"works at 50 %",
       1000,
       "OBRA    ",
       {{"A", 1500, 500}},
       "50%",
       " 0%",
       50000,
       0,
       ""},
      {"works just over 50 %",
       1000,
       "OBRA    ",
       {{"A", 1500.01, 500.01}},
       "50%",
       " 0%",
       50001,
       0,
       above},
      {"services at 50 % pass the 25 % limit",
       1000,
       "SERVIÇO ",
       {{"A", 1500, 500}},
       "50%",
       " 0%",
       50000,
       0,
       above},
      {"exactly 25 %",
       1000,
       "MATERIAL",
       {{"A", 1250, 250}},
       "25%",
       " 0%",
       25000,
       0,
       ""},
      {"just over 25 % still shows 25%",
       1000,
       "        ",
       {{"A", 1250.04, 250.04}},
       "25%",
       " 0%",
       25004,
       0,
       above},
      {"100 % does not fit the box",
       1000,
       "OBRA    ",
       {{"A", 2000, 1000}},
       "**%",
       " 0%",
       100000,
       0,
       above},
      {"above 100 %",
       1000,
       "        ",
       {{"A", 2600, 1600}},
       "**%",
       " 0%",
       160000,
       0,
       above},
      {"a reajuste then an acrescimo",
       1000,
       "        ",
       {{"R", 1100, 100}, {"A", 1300, 200}},
       "30%",
       " 0%",
       30000,
       0,
       above},
      {"a reajuste then an acrescimo within the limit",
       1000,
       "OBRA    ",
       {{"R", 1100, 100}, {"A", 1200, 100}},
       "20%",
       " 0%",
       20000,
       0,
       add_mismatch},
      {"typed value covering both",
       1000,
       "        ",
       {{"R", 1100, 100}, {"A", 1200, 200}},
       "20%",
       " 0%",
       20000,
       0,
       ""},
      {"a reduction typed negative",
       1000,
       "        ",
       {{"S", 900, -100}},
       " 0%",
       "10%",
       0,
       10000,
       ""},
      {"a reduction typed positive",
       1000,
       "        ",
       {{"S", 900, 100}},
       " 0%",
       "10%",
       0,
       10000,
       ""},
      {"a reduction typed wrong",
       1000,
       "        ",
       {{"S", 900, 90}},
       " 0%",
       "10%",
       0,
       10000,
       cut_mismatch},
      {"reductions over the limit",
       1000,
       "        ",
       {{"S", 700, -300}},
       " 0%",
       "30%",
       0,
       30000,
       over_cut},
      {"increase over the limit is told before the reduction",
       1000,
       "        ",
       {{"A", 1300, 300}, {"S", 900, 400}},
       "30%",
       "40%",
       30000,
       40000,
       above},
      {"cents that a double gets wrong",
       1000,
       "        ",
       {{"A", 1100.10, 100.10}},
       "10%",
       " 0%",
       10010,
       0,
       ""},
      {"cents summed over several amendments",
       1000.01,
       "        ",
       {{"A", 1100.11, 100.10}, {"A", 1200.21, 100.10}, {"S", 1100.18, 100.03}},
       "20%",
       "10%",
       20020,
       10003,
       ""},
      {"an A below the running value is ignored",
       1000,
       "        ",
       {{"A", 900, 100}, {"S", 800, 200}},
       " 0%",
       "20%",
       0,
       20000,
       ""},
      {"amendments without a value are skipped",
       1000,
       "        ",
       {{"P", 0, 0}, {"O", 0, 0}, {"A", 1100, 100}},
       "10%",
       " 0%",
       10000,
       0,
       ""},
      {"a zero contracted value makes both shares 0",
       0,
       "        ",
       {{"A", 500, 400}},
       " 0%",
       " 0%",
       50000,
       0,
       add_mismatch},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case name, since all cases run in one test.
    SCOPED_TRACE(c.name);
    LimitResult r = ComputeLimits(c.contratado, c.amendments,
                                  LegalLimit(base::Utf8ToCp850(c.definicao)));
    EXPECT_EQ(ShareText(r.increase_share), c.increase_box);
    EXPECT_EQ(ShareText(r.reduction_share), c.reduction_box);
    EXPECT_EQ(r.increase, c.increase_cents);
    EXPECT_EQ(r.reduction, c.reduction_cents);
    // Compares in code page 850, the encoding ComputeLimits produces through the _cp literals.
    EXPECT_EQ(r.warning, base::Utf8ToCp850(c.warning));
  }
}

TEST(LimitesTest, LegalLimit) {
  // The trailing blanks are trimmed before the comparison with "OBRA".
  EXPECT_EQ(LegalLimit("OBRA    "), 50);
  EXPECT_EQ(LegalLimit("OBRA"), 50);
  EXPECT_EQ(LegalLimit("SERVIÇO"_cp), 25);
  EXPECT_EQ(LegalLimit("MATERIAL"), 25);
  // An empty definition gives the services limit, as when PRO is not open.
  EXPECT_EQ(LegalLimit(""), 25);
}

// The typed value is always accepted, also where there are no amendments
// to weigh it against.
TEST(LimitesTest, WithoutTheAmendmentsTableTheValueIsAccepted) {
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  // Closes TA so Limites reaches its early return. The ASSERT stops the test if closing fails,
  // since the checks would then prove nothing.
  if (areas.Find("TA") != nullptr) ASSERT_TRUE(areas.Close("TA").ok());
  // With initial false and no TA, the early return comes before StoreTyped, so no browse or Get is
  // needed.
  EXPECT_TRUE(Limites(false));
  EXPECT_TRUE(Limites(true));
}

}  // namespace
}  // namespace vendarim::contracts
