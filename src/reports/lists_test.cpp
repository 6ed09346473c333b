// Golden spools of the F2 reports of the priorities screen (PRNPRIO) and of
// the interested bidders (PRNLIC), each over more than one page.

#include <gtest/gtest.h>

#include <string>

#include "processes/conpriori.h"
#include "reports/prnprio.h"
#include "reports/progress_fixture.h"
#include "reports/report_fields.h"
#include "ui/tables.h"

namespace vendarim::reports {
namespace {

using expr::Value;
using testing::Fields;
using testing::ProgressReportsTest;

class ListsReportTest : public ProgressReportsTest {};

TEST_F(ListsReportTest, PrnprioBothListsOverSeveralPages) {
  // 45 processes in progress, every fifth with a priority, every seventh
  // without progress rows; concluded and other-year processes stay out.
  for (int n = 1; n <= 45; ++n) {
    Fields more;
    if (n % 5 == 0)
      more.push_back({"PRIORIDADE", T(std::to_string(9 - n / 5).c_str())});
    Process(n % 2 ? "CONVITE" : "PREGÃO ELETRÔNICO", n, 6, more);
    if (n % 7 == 0) continue;
    Entry(n % 2 ? "CONVITE" : "PREGÃO ELETRÔNICO", n, D(2026, 3, n % 28 + 1),
          "09:00", "AUTUAÇÃO DO PROCESSO.", "COMPRAS");
    Entry(n % 2 ? "CONVITE" : "PREGÃO ELETRÔNICO", n, D(2026, 4, n % 28 + 1),
          "14:30", "EM ANÁLISE JURÍDICA [URGENTE]", "JURIDICO");
  }
  Process("CONVITE", 60, 1, {{"PRIORIDADE", T("0")}});
  Process("CONVITE", 61, 6, {{"ANO", T("2025")}, {"PRIORIDADE", T("0")}});
  ASSERT_TRUE(processes::OpenPriorityViews());
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  ASSERT_TRUE(pro->SetOrder("DEMAIS").ok());
  ASSERT_TRUE(pro->GoTop().ok());
  ASSERT_TRUE(pro->Skip(3).ok());
  uint32_t at = pro->RecNo();
  std::string spool = Spool([] { Prnprio(); });
  EXPECT_EQ(pro->OrdName(), "DEMAIS");
  EXPECT_EQ(pro->RecNo(), at);
  std::string text = Readable(spool);
  EXPECT_NE(text.find("9 processo(s) com prioridade."), std::string::npos);
  EXPECT_NE(text.find("36 processo(s) em andamento além do(s) prioritário(s)."),
            std::string::npos);
  EXPECT_NE(text.find("<FF>"), std::string::npos);
  EXPECT_EQ(text.find("Página"), std::string::npos);
  ExpectGolden("prnprio", spool);
}

}  // namespace
}  // namespace vendarim::reports
