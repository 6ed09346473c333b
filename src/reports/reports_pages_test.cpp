// The page numbers of the printed reports on paper: every report that
// numbers its pages, run past a page break through the print engine's own
// PDF destination and read back page by page with pdftotext.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "processes/cadlic.h"
#include "reports/prnlic.h"
#include "reports/prnsit.h"
#include "reports/progress_reports.h"
#include "reports/reports_fixture.h"
#include "reports/year_reports.h"
#include "ui/screen_golden_test_util.h"
#include "ui/tables.h"

namespace vendarim::reports {
namespace {

using expr::Value;
using testing::YearReportsTest;

base::Date Ymd(int y, int m, int d) { return base::Date::FromYmd(y, m, d); }

class ReportPagesTest;

// One report run over a growing fixture: units 1 to `from` - 1 are added
// first, then the report runs after each unit from `from` to `to`, a span
// across a page break of the report, so that its text ends on the last
// rows of a page, before the break and past it.
struct PageCase {
  const char* name;
  // Adds the unit numbered n (from 1 on) to the data.
  void (*unit)(ReportPagesTest& t, int n);
  int from, to;
  std::function<void()> report;
};

// Test names show the report's name.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ReportPagesTest : public YearReportsTest,
                        public ::testing::WithParamInterface<PageCase> {
 public:
  using YearReportsTest::Add;
  using YearReportsTest::Bid;
  using YearReportsTest::D;
  using YearReportsTest::Entry;
  using YearReportsTest::N;
  using YearReportsTest::Process;
  using YearReportsTest::T;
};

// The n-th progress entry of CONVITE 090/2026, the process PRNSIT prints.
void HistoryEntry(ReportPagesTest& t, int n) {
  if (n == 1) {
    t.Process("CONVITE", "2026", 90, 6, t.D(2026, 3, 2), Value());
  }
  t.Entry("CONVITE", "2026", 90, t.D(2026, 4, n % 28 + 1),
          ("DESPACHO " + std::to_string(n)).c_str(), "GABINETE");
}

// An electronic pregão in progress, started in April, its opening today,
// with one progress entry and no requester (a pending field).
void OpenProcess(ReportPagesTest& t, int n) {
  t.Process("PREGÃO ELETRÔNICO", "2026", 100 + n, 6, t.D(2026, 4, n % 28 + 1),
            Value(),
            {{"SESSAO", t.D(2026, 5, 4)},
             {"SESSAOHORA", t.T("15:00")},
             {"REQUERENTE", t.T("")}});
  t.Entry("PREGÃO ELETRÔNICO", "2026", 100 + n, t.D(2026, 4, n % 28 + 1),
          "PUBLICAÇÃO DO EDITAL", "LICITACOES");
}

// An invitation realised in April with its winner, an order, a contract
// with an amendment in force and a price-registration contract.
void DoneProcess(ReportPagesTest& t, int n) {
  const std::string num = std::to_string(100 + n);
  const std::string ctr = num.substr(1) + "6";
  t.Process("CONVITE", "2026", 100 + n, 1, t.D(2026, 4, n % 28 + 1),
            t.D(2026, 4, 30), {{"SESSAO", t.D(2026, 4, 20)}});
  t.Bid("CONVITE", "2026", 100 + n, 1, "11222333000144", 1000 + n,
        {{"TIPO", t.T("OC")},
         {"CONTRATO", t.T(("0" + ctr).c_str())},
         {"CTR", t.T(("1" + ctr).c_str())},
         {"VIGEINI", t.D(2026, 4, 30)},
         {"VIGEFIM", t.D(2027, 4, 29)}});
  t.Add("TERMOS", "TA",
        {{"CTR", t.T(("1" + ctr).c_str())},
         {"TA", t.T("00126")},
         {"TOUA", t.T("T")},
         {"DATA", t.D(2026, 4, 30)},
         {"TIPO", t.T("P")},
         {"PRAZO", t.D(2026, 12, 31)}});
  t.Add("LOTES", "LT",
        {{"MODALIDADE", t.T("CONVITE")},
         {"ANO", t.T("2026")},
         {"NUMERO", t.N(100 + n)},
         {"COMPL", t.T(" ")},
         {"ITEMLOTE", t.N(1)},
         {"DESCRICAO", t.T("PAPEL A4")},
         {"QUANTIDADE", t.N(100)}});
  t.Add("CONTRATOS", "CTR",
        {{"MODALIDADE", t.T("CONVITE")},
         {"ANO", t.T("2026")},
         {"NUMERO", t.N(100 + n)},
         {"COMPL", t.T(" ")},
         {"ITEMLOTE", t.N(1)},
         {"ATA", t.T(("2" + ctr).c_str())},
         {"CTR", t.T(("3" + ctr).c_str())},
         {"VIGEINI", t.D(2026, 4, 30)},
         {"VIGEFIM", t.D(2027, 4, 29)},
         {"QUANTIDADE", t.N(10)},
         {"VALOR", t.N(100)}});
}

// A realised process of the working year, its modality one of eight and
// its start in one of the twelve months, both turning with n.
void SpreadProcess(ReportPagesTest& t, int n) {
  static const char* kModalities[] = {
      "CONVITE",         "PREGÃO ELETRÔNICO", "PREGÃO PRESENCIAL", "DISPENSA",
      "INEXIGIBILIDADE", "TOMADA DE PREÇOS",  "CONCORRÊNCIA",      "LEILÃO"};
  t.Process(kModalities[n % 8], "2026", 200 + n, 1, t.D(2026, n % 12 + 1, 10),
            t.D(2026, 12, 20),
            {{"REQUERENTE", t.T(n % 3 ? "SAUDE" : "OBRAS")}});
}

// The n-th bidder that asked for the call of CONVITE 091/2026.
void Interested(ReportPagesTest& t, int n) {
  if (n == 1) t.Process("CONVITE", "2026", 91, 6, t.D(2026, 3, 2), Value());
  t.Add("CADLIC", "LIC",
        {{"MODALIDADE", t.T("CONVITE")},
         {"ANO", t.T("2026")},
         {"NUMERO", t.N(91)},
         {"CNPJ", t.T(std::to_string(10000000000000LL + n).c_str())}});
}

// PRO on CONVITE `number`/2026 and POS in date and hour order.
void OnConvite(int number) {
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  ASSERT_TRUE(pro->SetOrder("PROC").ok());
  std::string key = "CONVITE";
  key.resize(20, ' ');
  std::string digits = std::to_string(1000 + number).substr(1);
  ASSERT_TRUE(pro->Seek(Value::Text(key + "2026" + digits + " ")).ok());
  ASSERT_TRUE(pro->Found());
  ASSERT_TRUE(ui::TheWorkAreas().Find("POS")->SetOrder("DATA").ok());
}

AudiOptions Audit() {
  AudiOptions o;
  o.ini = Ymd(2026, 1, 1);
  o.fim = Ymd(2026, 5, 4);
  o.lplic = o.lpctr = true;
  return o;
}

TEST_P(ReportPagesTest, EveryPageHoldsDataAndItsNumber) {
  const PageCase& c = GetParam();
  YearData();
  for (int n = 1; n < c.from; ++n) c.unit(*this, n);
  size_t pages = 0;
  for (int n = c.from; n <= c.to; ++n) {
    c.unit(*this, n);
    pages = ExpectNumberedPages(
        std::string(c.name) + " with " + std::to_string(n), c.report);
  }
  EXPECT_GE(pages, 2u) << c.name << " should pass a page break";
}

// PRNSIT's first page takes the history rows from row 14 on and the
// landscape page's last printable row is 46: 32 rows leave that row to the
// footer, 33 fill it, 34 pass it.
const PageCase kPageCases[] = {
    {"PRNSIT", HistoryEntry, 31, 35,
     [] {
       OnConvite(90);
       Prnsit();
     }},
    {"RLTPOS 1", OpenProcess, 2, 4, [] { RltPos(1); }},
    {"RLTPOS 2", OpenProcess, 2, 4, [] { RltPos(2); }},
    {"RLTPOS 3", DoneProcess, 3, 6, [] { RltPos(3); }},
    {"RLTODOS", OpenProcess, 9, 12, [] { RltTodos(); }},
    {"RLTMES", OpenProcess, 3, 5, [] { RltMesFor(4, 2026); }},
    {"RLTSIMPLES", OpenProcess, 4, 7,
     [] { RltSimplesFor(Ymd(2026, 1, 1), Ymd(2026, 5, 4)); }},
    {"RLTMOD", SpreadProcess, 7, 10,
     [] { RltModFor(Ymd(2026, 1, 1), Ymd(2026, 12, 31)); }},
    {"RLTMODC", SpreadProcess, 5, 8,
     [] { RltModcFor(Ymd(2026, 1, 1), Ymd(2026, 12, 31)); }},
    {"SESSAO", OpenProcess, 27, 30, [] { Sessao(); }},
    {"RLTAUDI", DoneProcess, 1, 5, [] { RltAudiFor(3, Audit()); }},
    {"RLTCTR", DoneProcess, 25, 28, [] { RltCtr(); }},
    {"RELTAS", DoneProcess, 5, 7, [] { Reltas(); }},
    {"RLTSRP", DoneProcess, 8, 11, [] { RltSrp(); }},
    {"RLTNE 1", OpenProcess, 11, 14, [] { RltNe(1); }},
    {"RLTNE 2", DoneProcess, 18, 21, [] { RltNe(2); }},
    {"PRNLIC", Interested, 48, 52,
     [] {
       OnConvite(91);
       processes::SelectInterested();
       Prnlic();
       processes::ReleaseInterested();
     }},
    {"CONTROLE", OpenProcess, 6, 9, [] { Controle(); }},
};

INSTANTIATE_TEST_SUITE_P(NumberedReports, ReportPagesTest,
                         ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name +=
                                 std::isalnum(static_cast<unsigned char>(*p))
                                     ? *p
                                     : '_';
                           return name;
                         });

// Reports run after each step of a growing fixture, so that a block falls
// on each of the rows around a page's foot; every run's pages as a reader
// sees them, under a line naming the step.
class PageFootTest : public YearReportsTest {
 protected:
  std::string Pages(int from, int to, const std::function<void(int)>& step,
                    const std::function<void()>& report) {
    std::string out;
    for (int n = 1; n < from; ++n) step(n);
    for (int n = from; n <= to; ++n) {
      step(n);
      out += "==== " + std::to_string(n) + "\n" + PdfPagesText(report);
    }
    return out;
  }
};

// RLTSCONC's list of expense natures on a page of 34 rows: after the row
// that brings LL to 29 the page turns and the list goes on under its
// heading again; a row that leaves LL at 28 stays. One realised invitation
// per nature, each with one winner: 6 natures end the list on row 27 (no
// turn), 7 turn it after the sixth nature (row 28), 8 after the fifth.
TEST_F(PageFootTest, RltsconcNaturesTurnThePageAtTheirLimit) {
  Add("CADASTRO", "CRC",
      {{"RAZAO", T("PAPELARIA BETA")}, {"CNPJ", T("55666777000188")}});
  auto step = [this](int n) {
    const std::string nd = "3390" + std::to_string(10 + n);
    Process("CONVITE", "2026", n, 1, D(2026, 3, n), D(2026, 4, n),
            {{"ND", T(nd.c_str())}});
    Bid("CONVITE", "2026", n, 1, "55666777000188", 100.0 * n);
  };
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_REPORT_GOLDENS) + "/rltsconc_natures.pdf.txt",
      Pages(6, 8, step, [] { RltSconc(); }));
}

// RLTAUDI at a change of modality writes the totals of the modality that
// ends, an empty row, the new modality's heading and the first process's
// title as one block, which must stand above the note at the page's foot
// (row 66 of the 67 rows of the PDF's A4 page). After the letterhead and
// the first heading (row 13), a realised invitation (5 rows with its
// winner) and ten deserted ones (4 rows each) bring the change to row 58,
// where the block of 8 rows (two status totals) ends on row 65; a second
// winning lot of the realised one brings it to row 59, where the block
// would take the note's row and the page turns first.
TEST_F(PageFootTest, RltaudiModalityChangeStaysAboveTheNote) {
  Add("CADASTRO", "CRC",
      {{"RAZAO", T("PAPELARIA BETA")}, {"CNPJ", T("55666777000188")}});
  Process("CONVITE", "2026", 1, 1, D(2026, 3, 1), D(2026, 4, 1));
  Bid("CONVITE", "2026", 1, 1, "55666777000188", 100);
  for (int n = 2; n <= 11; ++n)
    Process("CONVITE", "2026", n, 3, D(2026, 3, 1), D(2026, 4, 1));
  Process("PREGÃO ELETRÔNICO", "2026", 1, 3, D(2026, 3, 1), D(2026, 4, 1));
  AudiOptions o;
  o.ini = Ymd(2026, 1, 1);
  o.fim = Ymd(2026, 5, 4);
  auto report = [o] { RltAudiFor(2, o); };
  std::string pages = "==== change on row 58\n" + PdfPagesText(report);
  Bid("CONVITE", "2026", 1, 2, "55666777000188", 200);
  pages += "==== change on row 59\n" + PdfPagesText(report);
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_REPORT_GOLDENS) + "/rltaudi_modality_foot.pdf.txt",
      pages);
}

}  // namespace
}  // namespace vendarim::reports
