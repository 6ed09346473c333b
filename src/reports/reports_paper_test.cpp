// What a clerk reads on paper: every report that prints table text, run
// through the print engine's own PDF destination and read back with
// pdftotext, on data whose texts hold markup, backslashes and control bytes
// and whose sums pass the width of the totals' pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "processes/cadlic.h"
#include "processes/conpriori.h"
#include "reports/prnlic.h"
#include "reports/prnprio.h"
#include "reports/prnsit.h"
#include "reports/progress_reports.h"
#include "reports/reports_fixture.h"
#include "reports/year_reports.h"
#include "ui/screen_golden_test_util.h"
#include "ui/tables.h"

namespace vendarim::reports {
namespace {

using expr::Value;
using testing::Fields;
using testing::YearReportsTest;

// Texts stored in the tables: a markup token, a backslash and a form feed,
// each after its own tag so the report line that lets them act is found.
// pdftotext (UTF-8) must show them as written, the form feed as one blank;
// written without the data escape the token would act and vanish, leaving
// the tag right before the backslash (`broken`).
struct Mark {
  const char* stored;  // UTF-8
  const char* printed;
  const char* broken;
};
const Mark kUnit{"UG[B]\\\fU", "UG[B]\\ U", "UG\\"};
const Mark kObject{"OB[B]\\\fJ AQUISIÇÃO DE PAPEL", "OB[B]\\ J AQUISIÇÃO",
                   "OB\\"};
const Mark kRequester{"RQ[B]\\\fR", "RQ[B]\\ R", "RQ\\"};
const Mark kHistory{"HI[B]\\\fH DESPACHO", "HI[B]\\ H DESPACHO", "HI\\"};
const Mark kPlace{"LG[B]\\\fL", "LG[B]\\ L", "LG\\"};
const Mark kFirm{"FI[B]\\\fF LTDA", "FI[B]\\ F LTDA", "FI\\"};
const Mark kLot{"LT[B]\\\fT PAPEL A4", "LT[B]\\ T PAPEL A4", "LT\\"};
const Mark kMemo{"TA[B]\\\fA PRORROGAÇÃO", "TA[B]\\ A PRORROGAÇÃO", "TA\\"};
const Mark kModality{"MO[B]\\\fM", "MO[B]\\ M", "MO\\"};
const Mark kAll[] = {kUnit,  kObject, kRequester, kHistory, kPlace,
                     kFirm,  kLot,    kMemo,      kModality};

const char* kFirmCnpj = "11222333000144";
const char* kOtherCnpj = "55666777000188";
constexpr double kBig = 600000000;  // six hundred million

class ReportsPaperTest : public YearReportsTest {
 protected:
  static Value M(const Mark& m) { return T(m.stored); }

  // Working year 2026, today 04/05/2026. Sums of 1.2 and 1.8 billion pass
  // every total's picture.
  void PaperData() {
    Settings(Letterhead({{"ANO", T("2026")},
                         {"FILIAL", M(kUnit)},
                         {"LOGOTIPO", T("")}}));
    Add("CADASTRO", "CRC", {{"RAZAO", M(kFirm)}, {"CNPJ", T(kFirmCnpj)}});
    Add("CADASTRO", "CRC",
        {{"RAZAO", T("PAPELARIA BETA")}, {"CNPJ", T(kOtherCnpj)}});
    const Fields marked = {{"OBJETO", M(kObject)},
                           {"REQUERENTE", M(kRequester)},
                           {"PI", T("PI1")},
                           {"ND", T("339030")}};
    // In progress, opening ahead, with its progress entry.
    Process("CONVITE", "2026", 1, 6, D(2026, 4, 10), Value(),
            Merged(marked, {{"SESSAO", D(2026, 5, 20)},
                            {"SESSAOHORA", T("10:00")},
                            {"ESTIMADO", N(kBig)}}));
    Add("POSICAO", "POS",
        {{"MODALIDADE", T("CONVITE")},
         {"ANO", T("2026")},
         {"NUMERO", N(1)},
         {"COMPL", T(" ")},
         {"DATA", D(2026, 4, 15)},
         {"HORA", T("09:00")},
         {"HISTORICO", M(kHistory)},
         {"LUGAR", M(kPlace)},
         {"CONTATO", T("MARIA")}});
    Add("CADLIC", "LIC",
        {{"MODALIDADE", T("CONVITE")},
         {"ANO", T("2026")},
         {"NUMERO", N(1)},
         {"CNPJ", T(kFirmCnpj)}});
    // A second opening ahead.
    Process("CONCORRÊNCIA", "2026", 1, 6, Value(), Value(),
            {{"SESSAO", D(2026, 5, 25)}, {"ESTIMADO", N(kBig)}});
    // A realised pregão: two lots won, a losing bid, orders, a contract
    // with an amendment in force, price-registration contracts.
    Process("PREGÃO ELETRÔNICO", "2026", 1, 1, D(2026, 4, 5), D(2026, 4, 20),
            Merged(marked, {{"SESSAO", D(2026, 4, 18)},
                            {"ESTIMADO", N(3 * kBig)}}));
    for (int item : {1, 2}) {
      std::string n = "00" + std::to_string(item) + "26";
      Bid("PREGÃO ELETRÔNICO", "2026", 1, item, kFirmCnpj, kBig,
          {{"EMPRESA", M(kFirm)},
           {"TIPO", T("OC")},
           {"CONTRATO", T(n.c_str())},
           {"CTR", T(n.c_str())},
           {"VIGEINI", D(2026, 4, 21)},
           {"VIGEFIM", D(2026, 12, 31)}});
    }
    Bid("PREGÃO ELETRÔNICO", "2026", 1, 1, kOtherCnpj, 0);
    Add("POSICAO", "POS",
        {{"MODALIDADE", T("PREGÃO ELETRÔNICO")},
         {"ANO", T("2026")},
         {"NUMERO", N(1)},
         {"COMPL", T(" ")},
         {"DATA", D(2026, 4, 16)},
         {"HISTORICO", M(kHistory)},
         {"LUGAR", M(kPlace)}});
    Add("EMITIDOS", "DOC",
        {{"CTR", T("00126")},
         {"TIPO", T("OC")},
         {"NDOC", T("00326")},
         {"DATA", D(2026, 5, 1)},
         {"VALOR", N(kBig)}});
    Add("TERMOS", "TA",
        {{"CTR", T("00126")},
         {"TA", T("00126")},
         {"TOUA", T("T")},
         {"DATA", D(2026, 4, 25)},
         {"TIPO", T("P")},
         {"ATUALIZADO", N(kBig)},
         {"PRAZO", D(2026, 12, 31)},
         {"OBJETO", M(kMemo)}});
    Add("LOTES", "LT",
        {{"MODALIDADE", T("PREGÃO ELETRÔNICO")},
         {"ANO", T("2026")},
         {"NUMERO", N(1)},
         {"COMPL", T(" ")},
         {"ITEMLOTE", N(1)},
         {"DESCRICAO", M(kLot)},
         {"QUANTIDADE", N(1000)}});
    for (const char* ctr : {"01026", "01126"}) {
      Add("CONTRATOS", "CTR",
          {{"MODALIDADE", T("PREGÃO ELETRÔNICO")},
           {"ANO", T("2026")},
           {"NUMERO", N(1)},
           {"COMPL", T(" ")},
           {"ITEMLOTE", N(1)},
           {"ATA", T("00126")},
           {"CTR", T(ctr)},
           {"VIGEINI", D(2026, 4, 22)},
           {"VIGEFIM", D(2027, 4, 21)},
           {"QUANTIDADE", N(300)},
           {"VALOR", N(kBig)}});
    }
    // A realised process of a modality whose name holds the marks.
    Process(kModality.stored, "2026", 1, 1, D(2026, 4, 6), D(2026, 4, 21),
            Merged(marked, {{"ESTIMADO", N(kBig)}}));
    Bid(kModality.stored, "2026", 1, 1, kFirmCnpj, kBig,
        {{"EMPRESA", M(kFirm)}});
  }

  // PRO on CONVITE 001/2026, POS in date order: the state PRNSIT runs in.
  static void OnConvite() {
    ASSERT_TRUE(ui::AbreDbf("PROCESSO", "PRO"));
    ASSERT_TRUE(ui::AbreDbf("POSICAO", "POS"));
    dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
    ASSERT_TRUE(pro->SetOrder(1).ok());  // the process key
    std::string key = "CONVITE";
    key.resize(20, ' ');
    ASSERT_TRUE(pro->Seek(Value::Text(key + "2026001 ")).ok());
    ASSERT_TRUE(pro->Found());
    ASSERT_TRUE(ui::TheWorkAreas().Find("POS")->SetOrder("DATA").ok());
  }

  // pdftotext's text with every run of blanks, line ends and page ends
  // made one blank.
  std::string Paper(const std::function<void()>& report) {
    std::string flat;
    for (char ch : PdfText(report)) {
      if (ch == '\n' || ch == '\f') ch = ' ';
      if (ch == ' ' && !flat.empty() && flat.back() == ' ') continue;
      flat += ch;
    }
    if (std::getenv("SHOW_PDF")) std::cerr << flat << "\n";
    return flat;
  }
};

base::Date Ymd(int y, int m, int d) { return base::Date::FromYmd(y, m, d); }

TEST_F(ReportsPaperTest, TableTextPrintsAsWrittenAndTotalsInFull) {
  PaperData();
  AudiOptions audit;
  audit.ini = Ymd(2026, 1, 1);
  audit.fim = Ymd(2026, 4, 30);
  audit.lplic = audit.lpctr = true;
  struct Case {
    const char* name;
    std::function<void()> report;
    std::vector<Mark> marks;
    std::vector<const char*> totals;  // UTF-8, as printed
  };
  const std::vector<Case> cases = {
      {"RLTPOS 1", [] { RltPos(1); }, {kObject, kHistory, kPlace}, {}},
      {"RLTPOS 2", [] { RltPos(2); }, {kObject, kHistory, kPlace}, {}},
      {"RLTPOS 3", [] { RltPos(3); }, {kObject, kFirm, kModality}, {}},
      {"RLTPOSS 2", [] { RltPoss(2); }, {kObject, kHistory, kPlace}, {}},
      {"RLTPOSS 5", [] { RltPoss(5); }, {kObject, kHistory, kPlace}, {}},
      {"RLTSCONC",
       [] { RltSconc(); },
       {kObject, kFirm, kModality},
       {"TOTAL DE R$ 1.200.000.000,00 EM 001 PROCESSOS DE PREGÃO",
        "R$ 1.800.000.000,00 EM 002 PROCESSOS CONCLUÍDOS",
        "339030 = R$ 1.800.000.000,00"}},
      {"PRNSIT",
       [this] {
         OnConvite();
         Prnsit();
       },
       {kObject, kHistory, kPlace},
       {}},
      {"RLTMES", [] { RltMesFor(4, 2026); }, {kObject, kHistory, kFirm}, {}},
      {"RLTSIMPLES",
       [] { RltSimplesFor(Ymd(2026, 4, 1), Ymd(2026, 4, 30)); },
       {kModality},
       {"TOTAL DE 003 PROCESSOS, R$ 2.400.000.000,00"}},
      {"RLTMOD",
       [] { RltModFor(Ymd(2026, 4, 1), Ymd(2026, 4, 30)); },
       {kModality},
       {"Total R$ 1.200.000.000,00",
        "TOTAIS: 003 2.400.000.000,00"}},
      {"RLTMODC",
       [] { RltModcFor(Ymd(2026, 1, 1), Ymd(2026, 5, 4)); },
       {kModality, kRequester},
       {"Quantidade: 001 Total R$ 1.200.000.000,00",
        "TOTAL DE R$ 1.200.000.000,00 EM 001 PROCESSOS.",
        "2 100.00% R$ 1.800.000.000,00 100.00%",
        "R$ 1.800.000.000,00 100.00% 2 100.00%"}},
      {"SESSAO",
       [] { Sessao(); },
       {kObject, kRequester},
       {"OBRIGAÇÃO ESTIMADA A CONTRAIR: R$ 1.200.000.000,00"}},
      {"RLTAUDI",
       [audit] { RltAudiFor(3, audit); },
       {kObject, kRequester, kFirm, kModality, kHistory, kPlace},
       {"TOTAL REALIZADA : R$ 1.800.000.000,00 EM 002 PROCESSO(S)"}},
      {"RLTCTR",
       [] { RltCtr(); },
       {kObject},
       {"TOTAL DE OC EMITIDAS: 002, VALOR TOTAL: R$ 1.200.000.000,00"}},
      {"RELTAS", [] { Reltas(); }, {kObject, kFirm, kMemo}, {}},
      {"RLTSRP",
       [] { RltSrp(); },
       {kLot},
       {"TOTAIS: 002 contratos 600 1.200.000.000,00 200%",
        "SALDO: 400 -600.000.000,00 -100%",
        "TOTAL GERAL: 002 contratos 1.200.000.000,00"}},
      {"RLTNE 1",
       [] { RltNe(1); },
       {kObject},
       {"TOTAL DE R$ 1.800.000.000,00 EM 003 PROCESSOS HOMOLOGADOS",
        "R$ 3.000.000.000,00 EM 5 PROCESSOS NO TOTAL"}},
      {"RLTNE 2",
       [] { RltNe(2); },
       {kObject},
       {"TOTAL: R$ 1.200.000.000,00 PARA 2 PESSOAS JURÍDICAS."}},
      {"CONTROLE", [] { Controle(); }, {kObject, kFirm, kHistory, kPlace}, {}},
      {"PRNPRIO",
       [] {
         ASSERT_TRUE(processes::OpenPriorityViews());
         Prnprio();
       },
       {kObject, kHistory, kPlace},
       {}},
      {"PRNLIC",
       [this] {
         OnConvite();
         processes::SelectInterested();
         Prnlic();
         processes::ReleaseInterested();
       },
       {kObject, kFirm},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string paper = Paper(c.report);
    std::vector<Mark> marks = c.marks;
    marks.push_back(kUnit);  // the letterhead of every report
    for (const Mark& m : marks)
      EXPECT_NE(paper.find(m.printed), std::string::npos) << m.printed;
    for (const Mark& m : kAll)
      EXPECT_EQ(paper.find(m.broken), std::string::npos) << m.printed;
    for (const char* t : c.totals)
      EXPECT_NE(paper.find(t), std::string::npos) << t;
  }
}

// RELTAS with no amendment in force prints its header, the legends and
// its closing, and no count of amended contracts: the whole page.
TEST_F(ReportsPaperTest, ReltasWithoutAmendmentInForcePage) {
  Add("TERMOS", "TA",
      {{"CTR", T("00126")},
       {"TA", T("00126")},
       {"TOUA", T("T")},
       {"DATA", D(2026, 4, 25)},
       {"TIPO", T("P")},
       {"PRAZO", D(2026, 5, 3)}});  // ended yesterday
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_REPORT_GOLDENS) + "/reltas_none.pdf.txt",
      PdfPagesText([] { Reltas(); }));
}

// RLTSCONC names the winner from the company register; a winner missing
// from it leaves the company column blank at its full width, so its value
// stands under VALOR like the others: the whole page.
TEST_F(ReportsPaperTest, RltsconcWinnerMissingFromTheRegisterPage) {
  Add("CADASTRO", "CRC",
      {{"RAZAO", T("PAPELARIA BETA")}, {"CNPJ", T(kOtherCnpj)}});
  Process("CONVITE", "2026", 1, 1, D(2026, 4, 5), D(2026, 4, 20));
  Bid("CONVITE", "2026", 1, 1, kOtherCnpj, 1500.5);
  Bid("CONVITE", "2026", 1, 2, kFirmCnpj, 2750);  // not in the register
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_REPORT_GOLDENS) + "/rltsconc_unregistered.pdf.txt",
      PdfPagesText([] { RltSconc(); }));
}

}  // namespace
}  // namespace vendarim::reports
