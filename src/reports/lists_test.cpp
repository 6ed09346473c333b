// Golden spools of the F2 reports of the priorities screen (PRNPRIO) and of
// the interested bidders (PRNLIC), each over more than one page.

#include <gtest/gtest.h>

#include <string>

#include "processes/cadlic.h"
#include "processes/conpriori.h"
#include "reports/prnlic.h"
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

TEST_F(ListsReportTest, PrnlicHundredCompaniesOverThreePages) {
  Process("CONVITE", 1, 6, {{"OBJETO", T("MATERIAL DE LIMPEZA [LOTE ÚNICO]")}});
  Process("CONVITE", 1, 6, {{"COMPL", T("A")}});
  Process("CONVITE", 2, 6);
  // Register entries with and without contact, mobile, telephone and city.
  for (int i = 0; i < 4; ++i) {
    std::string cnpj = "1122233300" + std::to_string(1000 + i);
    Add("CADASTRO", "CRC",
        {{"CNPJ", T(cnpj.c_str())},
         {"RAZAO", T(("EMPRESA " + std::to_string(i) + " LTDA").c_str())},
         {"CONTATO", T(i % 2 ? "JOÃO" : "")},
         {"CELULAR", T(i == 1 ? "(11) 99999-0000" : "")},
         {"TELEFONE", T(i < 3 ? "(11) 3333-4444" : "")},
         {"CIDADE", T(i == 3 ? "" : "VENDARIM")},
         {"UF", T("SP")}});
  }
  // 101 rows of 001 (some not in the register), one of 002.
  for (int i = 0; i < 101; ++i) {
    std::string cnpj = i < 4 ? "1122233300" + std::to_string(1000 + i)
                             : "99888777" + std::to_string(100000 + i);
    Add("CADLIC", "LIC",
        {{"MODALIDADE", T("CONVITE")},
         {"ANO", T("2026")},
         {"NUMERO", N(1)},
         {"CNPJ", T(cnpj.c_str())}});
  }
  Add("CADLIC", "LIC",
      {{"MODALIDADE", T("CONVITE")},
       {"ANO", T("2026")},
       {"NUMERO", N(2)},
       {"CNPJ", T("55555555555555")}});
  // The screen's state: PRO on 001A (the list of 001), LIC limited to it.
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  ASSERT_TRUE(pro->SetOrder(1).ok());
  std::string key = "CONVITE";
  key.resize(20, ' ');
  ASSERT_TRUE(pro->Seek(Value::Text(key + "2026001A")).ok());
  ASSERT_TRUE(pro->Found());
  processes::SelectInterested();
  dbf::WorkArea* lic = ui::TheWorkAreas().Find("LIC");
  ASSERT_TRUE(lic->Skip(5).ok());
  uint32_t at = lic->RecNo();
  std::string spool = Spool([] { Prnlic(); });
  EXPECT_EQ(lic->RecNo(), at);
  std::string text = Readable(spool);
  EXPECT_NE(text.find("101 empresa(s)"), std::string::npos);
  // 50 rows a page: three pages, the last one numbered too.
  EXPECT_NE(text.find("Página 2"), std::string::npos);
  EXPECT_NE(text.find("Página 3"), std::string::npos);
  EXPECT_EQ(text.find("55.555.555"), std::string::npos);
  ExpectGolden("prnlic", spool);
  processes::ReleaseInterested();
}

}  // namespace
}  // namespace vendarim::reports
