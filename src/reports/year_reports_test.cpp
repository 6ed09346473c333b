// Golden spools of the year's reports on one shared data folder
// (reports_fixture.h), and the behaviours their goldens cannot show.
#include "reports/year_reports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/clock.h"
#include "expr/interpreter.h"
#include "print/device.h"
#include "reports/progress_reports.h"
#include "reports/reports_fixture.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/screen_golden_test_util.h"

namespace vendarim::reports {
namespace {

using expr::Value;
using testing::YearReportsTest;

base::Date Ymd(int y, int m, int d) { return base::Date::FromYmd(y, m, d); }

TEST_F(YearReportsTest, RltodosGolden) {
  YearData();
  ExpectGolden("rltodos", Spool([] { RltTodos(); }));
}

TEST_F(YearReportsTest, RltmesGoldens) {
  YearData();
  // April: processes in progress, started and closed; January: the year
  // boundary (a process of 2025 closed in January 2026).
  for (int month : {1, 4}) {
    std::string spool = Spool([month] { EXPECT_TRUE(RltMesFor(month, 2026)); });
    ExpectGolden("rltmes_" + std::to_string(month), spool);
  }
}

TEST_F(YearReportsTest, RltmesMovementOfALaterYearIsNotThisMonths) {
  YearData();
  // Nothing starts or is signed in June 2026; a process of June 2027 is the
  // first one on or after 01/06/2026 and must not count as June's movement.
  Process("CONVITE", "2027", 9, 6, D(2027, 6, 10), Value());
  handed_ = 0;
  EXPECT_FALSE(RltMesFor(6, 2026));
  EXPECT_EQ(handed_, 0);
  EXPECT_FALSE(print::ThePrinterDevice().is_open());
}

TEST_F(YearReportsTest, RltmesFormPicksTheMonthFromTheList) {
  YearData();
  auto& names = expr::Interpreter::Get().names();
  names.SetPublic("CCORLIST", Value::Text("W+/B,N/W"));
  term::testing::ExpectEveryKeyRead();
  // Down three times: April; Enter leaves the list, Enter takes the year;
  // then the output choice.
  backend_->FeedKeys({term::kKeyDown, term::kKeyDown, term::kKeyDown,
                      term::kKeyEnter, term::kKeyEnter, '2'});
  handed_ = 0;
  RltMes();
  EXPECT_EQ(handed_, 1);
  EXPECT_NE(Readable(spool_).find("RELATÓRIO MENSAL DE ABRIL/2026"),
            std::string::npos);
}

TEST_F(YearReportsTest, MesesNamesTheMonths) {
  EXPECT_EQ(Meses().size(), 12u);
  EXPECT_EQ(Meses()[2], T("Março").text());
  EXPECT_EQ(Meses(3)[11], "Dez");
}

TEST_F(YearReportsTest, PeriodReportsGoldens) {
  YearData();
  ExpectGolden("rltsimples", Spool([] {
                 RltSimplesFor(Ymd(2025, 12, 1), Ymd(2026, 4, 30));
               }));
  ExpectGolden("rltsimples_empty",
               Spool([] { RltSimplesFor(Ymd(2020, 1, 1), Ymd(2020, 1, 31)); }));
  ExpectGolden("rltmod",
               Spool([] { RltModFor(Ymd(2025, 12, 1), Ymd(2026, 4, 30)); }));
  ExpectGolden("rltmodc",
               Spool([] { RltModcFor(Ymd(2026, 1, 1), Ymd(2026, 5, 4)); }));
}

// RLTMOD counts the processes with a status that started inside the
// period: not one without a status, not one started the day before.
TEST_F(YearReportsTest, RltmodCountsProcessesWithAStatusStartedInThePeriod) {
  Process("CONVITE", "2026", 1, 6, D(2026, 3, 10), Value());
  Process("CONVITE", "2026", 2, 0, D(2026, 3, 12), Value());
  Process("CONVITE", "2026", 3, 6, D(2026, 2, 28), Value());
  std::string out = Readable(
      Spool([] { RltModFor(Ymd(2026, 3, 1), Ymd(2026, 4, 30)); }));
  EXPECT_NE(out.find("Quantidade: [U]001[\\U]"), std::string::npos) << out;
  EXPECT_NE(out.find("TOTAIS:     001"), std::string::npos) << out;
  EXPECT_EQ(out.find("FEVEREIRO/26"), std::string::npos) << out;
}

TEST_F(YearReportsTest, PeriodFormRefusesAnEndBeforeTheStart) {
  YearData();
  term::testing::ExpectEveryKeyRead();
  // Start 01/04/26; an end of 01/03/26 is refused and the field kept, so
  // the end typed next over it (30/04/26) is the one taken.
  Keys("010426");
  Keys({term::kKeyEnter});
  Keys("010326");
  Keys({term::kKeyEnter});
  Keys({term::kKeyHome});
  Keys("300426");
  Keys({term::kKeyEnter, '2'});
  handed_ = 0;
  RltSimples();
  EXPECT_EQ(handed_, 1);
  EXPECT_NE(Readable(spool_).find("Período de 01/04/26 até 30/04/26"),
            std::string::npos);
}

TEST_F(YearReportsTest, PeriodFormTakesAnEndOnTheStartDay) {
  YearData();
  term::TheKeyboard().Clear();
  Keys("010426");
  Keys({term::kKeyEnter});
  Keys("010426");
  Keys({term::kKeyEnter, '2'});
  handed_ = 0;
  RltSimples();
  EXPECT_EQ(handed_, 1);
  EXPECT_NE(Readable(spool_).find("Período de 01/04/26 até 01/04/26"),
            std::string::npos);
}

// Each threshold of CONTROLE, with a value on it and one cent above it:
// only a value above the threshold gives the finding.
TEST_F(YearReportsTest, ControleThresholdsCountFromAboveThem) {
  struct Case {
    const char* modality;
    double estimate, contracted;
    const char* finding;  // UTF-8
    bool expected;
  };
  const char* kLocal = "Data de publicação no jornal local";
  const char* kValue = "Aviso: Valor acima de 80000 e sem número de contrato.";
  const Case cases[] = {
      {"PREGÃO PRESENCIAL", 160000, 1, kLocal, false},
      {"PREGÃO PRESENCIAL", 160000.01, 1, kLocal, true},
      {"PREGÃO ELETRÔNICO", 650000, 1, kLocal, false},
      {"PREGÃO ELETRÔNICO", 650000.01, 1, kLocal, true},
      {"CONCORRÊNCIA", 1, 80000, kValue, false},
      {"CONCORRÊNCIA", 1, 80000.01, kValue, true},
  };
  int year = 2030;
  for (const Case& c : cases) {
    const std::string y = std::to_string(year++);
    SCOPED_TRACE(std::string(c.modality) + " " + y);
    expr::Interpreter::Get().names().SetPublic("XANO", Value::Text(y));
    Process(c.modality, y.c_str(), 1, 1, D(2026, 1, 10), D(2026, 2, 1),
            {{"ESTIMADO", N(c.estimate)}});
    Bid(c.modality, y.c_str(), 1, 1, "11222333000144", c.contracted);
    std::string text = Readable(Spool([] { Controle(); }));
    EXPECT_NE(text.find("Falta cadastrar a data do EMPENHO"), std::string::npos);
    EXPECT_EQ(text.find(c.finding) != std::string::npos, c.expected);
  }
}

// A contract ending today is still in force, one that ended yesterday is
// not; an amendment whose deadline is today renews it, one that ended
// yesterday does not (the warning then names the deadline).
TEST_F(YearReportsTest, ControleExpiryCountsFromTomorrow) {
  struct Case {
    Value vigefim, prazo;  // prazo: no amendment when not a date
    const char* warning;   // "" for none
  };
  const Case cases[] = {
      {D(2026, 5, 4), Value(), ""},
      {D(2026, 5, 3), Value(), "Aviso: Contrato vencido (03/05/26)"},
      {D(2026, 5, 1), D(2026, 5, 4), ""},
      {D(2026, 5, 1), D(2026, 5, 3), "Aviso: Contrato vencido (03/05/26)"},
  };
  int year = 2030;
  for (const Case& c : cases) {
    const std::string y = std::to_string(year++);
    const std::string ctr = "001" + y.substr(2);
    SCOPED_TRACE(y);
    expr::Interpreter::Get().names().SetPublic("XANO", Value::Text(y));
    Process("CONCORRÊNCIA", y.c_str(), 1, 1, D(2026, 1, 10), D(2026, 2, 1));
    Bid("CONCORRÊNCIA", y.c_str(), 1, 1, "11222333000144", 1000,
        {{"CTR", T(ctr.c_str())}, {"VIGEFIM", c.vigefim}});
    if (c.prazo.is_date())
      Add("TERMOS", "TA",
          {{"CTR", T(ctr.c_str())},
           {"TA", T("00126")},
           {"DATA", D(2026, 1, 1)},
           {"PRAZO", c.prazo}});
    std::string text = Readable(Spool([] { Controle(); }));
    if (*c.warning == '\0') {
      EXPECT_EQ(text.find("Contrato vencido"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(c.warning), std::string::npos) << text;
    }
  }
}

// Openings and amendments in force count from today on: today's are
// listed, yesterday's are not.
TEST_F(YearReportsTest, SessaoAndReltasTakeTodayAndLeaveYesterday) {
  Process("CONVITE", "2031", 1, 6, D(2026, 4, 1), Value(),
          {{"SESSAO", D(2026, 5, 4)}});
  Process("CONVITE", "2031", 2, 6, D(2026, 4, 1), Value(),
          {{"SESSAO", D(2026, 5, 3)}});
  std::string sessao = Readable(Spool([] { Sessao(); }));
  EXPECT_NE(sessao.find("04/05/26       CL 001/31"), std::string::npos)
      << sessao;
  EXPECT_EQ(sessao.find("CL 002/31"), std::string::npos);
  Add("TERMOS", "TA",
      {{"CTR", T("00731")}, {"TA", T("00131")}, {"PRAZO", D(2026, 5, 4)}});
  Add("TERMOS", "TA",
      {{"CTR", T("00831")}, {"TA", T("00131")}, {"PRAZO", D(2026, 5, 3)}});
  std::string reltas = Readable(Spool([] { Reltas(); }));
  EXPECT_NE(reltas.find("\n007/31 "), std::string::npos) << reltas;
  EXPECT_EQ(reltas.find("008/31"), std::string::npos);
}

TEST_F(YearReportsTest, SessaoGoldens) {
  YearData();
  ExpectGolden("sessao", Spool([] { Sessao(); }));
  base::Clock::SetFixed(Ymd(2030, 1, 1), 10 * 3600);
  ExpectGolden("sessao_none", Spool([] { Sessao(); }));
}

TEST_F(YearReportsTest, ContractReportsGoldens) {
  YearData();
  ExpectGolden("rltctr", Spool([] { RltCtr(); }));
  ExpectGolden("reltas", Spool([] { Reltas(); }));
  ExpectGolden("rltsrp", Spool([] { RltSrp(); }));
}

// The tags between the end of `from` and the next `until` in the readable
// spool.
std::string TagsBetween(const std::string& text, size_t from,
                        const std::string& until) {
  size_t end = text.find(until, from);
  std::string tags;
  for (size_t i = from; i < end && i < text.size(); ++i) {
    if (text[i] != '[') continue;
    size_t close = text.find(']', i);
    if (close == std::string::npos || close > end) break;
    tags += text.substr(i, close - i + 1);
    i = close;
  }
  return tags;
}

TEST_F(YearReportsTest, ReltasLaterPagesLetterheadAlignedLeft) {
  YearData();
  // Enough contracts in force to fill more than one landscape page.
  for (int n = 10; n < 60; ++n) {
    std::string ctr = std::to_string(100 + n).substr(0, 3) + "26";
    Bid("CONVITE", "2026", 1, n, "11222333000144", 1000 + n,
        {{"CTR", T(ctr.c_str())}, {"TIPO", T("CT")}});
    Add("TERMOS", "TA",
        {{"CTR", T(ctr.c_str())},
         {"TA", T("00126")},
         {"TOUA", T("T")},
         {"DATA", D(2026, 4, 1)},
         {"TIPO", T("P")},
         {"PRAZO", D(2027, 1, 1)}});
  }
  std::string text = Readable(Spool([] { Reltas(); }));
  // Every footer that centres its page number hands the next page back to
  // the left before that page's letterhead starts.
  int footers = 0;
  for (size_t at = text.find("[C]Página"); at != std::string::npos;
       at = text.find("[C]Página", at + 1)) {
    size_t next = text.find("PREFEITURA MUNICIPAL", at);
    if (next == std::string::npos) continue;  // the closing footer
    ++footers;
    std::string tags = TagsBetween(text, at + 3, "PREFEITURA MUNICIPAL");
    size_t left = tags.rfind("[L]");
    size_t centre = tags.rfind("[C]");
    EXPECT_NE(left, std::string::npos) << tags;
    EXPECT_TRUE(centre == std::string::npos || centre < left) << tags;
  }
  EXPECT_GE(footers, 1);
}

TEST_F(YearReportsTest, RltneGoldens) {
  YearData();
  ExpectGolden("rltne_1", Spool([] { RltNe(1); }));
  ExpectGolden("rltne_2", Spool([] { RltNe(2); }));
}

TEST_F(YearReportsTest, RltneValidityFromAnEmptyDateIsEmpty) {
  YearData();
  // DISPENSA 001/26 is homologated without a public opening date: it has
  // no validity, so the validity part leaves it out.
  std::string text = Readable(Spool([] { RltNe(2); }));
  EXPECT_NE(text.find("PROCESSOS HOMOLOGADOS"), std::string::npos);
  EXPECT_EQ(text.find("DL 001/26"), std::string::npos) << text;
  // Its column line spells LICITAÇÃO; the legend names RDC ELETRÔNICO.
  EXPECT_NE(text.find("VALOR LICITAÇÃO  OBJETO"), std::string::npos);
  // The on-site pregão (opening 30/03/26 + 60 days) is there.
  EXPECT_NE(text.find("29/05/26"), std::string::npos) << text;
}

TEST_F(YearReportsTest, RltneLegendSpellsTheModalities) {
  YearData();
  std::string text = Readable(Spool([] { RltNe(1); }));
  EXPECT_NE(text.find("RE=RDC ELETRÔNICO e LE=LICITAÇÃO ELETRÔNICA."),
            std::string::npos);
}

TEST_F(YearReportsTest, RltneWithNothingPendingPrintsNothing) {
  term::TheKeyboard().Clear();
  backend_->FeedKeys({term::kKeyEnter});
  handed_ = 0;
  RltNe(1);
  EXPECT_EQ(handed_, 0);
  EXPECT_FALSE(print::ThePrinterDevice().is_open());
}

TEST_F(YearReportsTest, ControleGoldens) {
  YearData();
  ExpectGolden("controle", Spool([] { Controle(); }));
  // A year whose only process is complete.
  expr::Interpreter::Get().names().SetPublic("XANO", Value::Text("2030"));
  Process("CONVITE", "2030", 1, 0, D(2030, 1, 2), Value(), {{"PIPPS", T("X")}});
  ExpectGolden("controle_none", Spool([] { Controle(); }));
}

TEST_F(YearReportsTest, ControleSpellsExisteRight) {
  YearData();
  // A winner with an end date but no contract number.
  std::string text = Readable(Spool([] { Controle(); }));
  EXPECT_NE(text.find("Existe OS com data de vigência"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Exite"), std::string::npos);
}

TEST_F(YearReportsTest, RltaudiGoldens) {
  YearData();
  AudiOptions o;
  o.ini = Ymd(2026, 1, 1);
  o.fim = Ymd(2026, 4, 30);
  ExpectGolden("rltaudi_1", Spool([o] { RltAudiFor(1, o); }));
  o.lplic = o.lpctr = true;
  ExpectGolden("rltaudi_2", Spool([o] { RltAudiFor(2, o); }));
  ExpectGolden("rltaudi_3", Spool([o] { RltAudiFor(3, o); }));
}

// The stage of a contract counts up to the period end: a stage dated on
// the end day is shown, one dated the day after is not.
TEST_F(YearReportsTest, RltaudiStageCountsUpToThePeriodEndDay) {
  Process("CONVITE", "2026", 1, 1, D(2026, 4, 10), D(2026, 4, 20));
  Bid("CONVITE", "2026", 1, 1, "11222333000144", 1000, {{"CTR", T("00131")}});
  Bid("CONVITE", "2026", 1, 2, "11222333000144", 1000, {{"CTR", T("00231")}});
  Add("ESTAGIO", "EST",
      {{"CTR", T("00131")},
       {"EXECUTADO", N(250)},
       {"DEXECUTADO", D(2026, 4, 30)}});
  Add("ESTAGIO", "EST",
      {{"CTR", T("00231")},
       {"EXECUTADO", N(250)},
       {"DEXECUTADO", D(2026, 5, 1)}});
  AudiOptions o;
  o.ini = Ymd(2026, 1, 1);
  o.fim = Ymd(2026, 4, 30);
  o.lpctr = true;
  std::string text = Readable(Spool([o] { RltAudiFor(3, o); }));
  EXPECT_NE(text.find("CTR 001/31 R$   250,00 executados até 30/04/26. "
                      "Estágio de Execução: 25.00%"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CTR 002/31 R$     0,00 (sem informações sobre o "
                      "estágio de execução)"),
            std::string::npos)
      << text;
}

TEST_F(YearReportsTest, RltaudiFormEscPrintsNothing) {
  YearData();
  term::TheKeyboard().Clear();
  backend_->FeedKeys({term::kKeyEsc});
  handed_ = 0;
  RltAudi(1);
  EXPECT_EQ(handed_, 0);
  EXPECT_FALSE(print::ThePrinterDevice().is_open());
}

// RLTMODC with more requesting sectors than a page holds: the page breaks
// inside the list and inside both rankings repeat their headings.
TEST_F(YearReportsTest, RltmodcGoldenAcrossPages) {
  YearData();
  for (int n = 1; n <= 40; ++n) {
    char sector[16];
    std::snprintf(sector, sizeof sector, "SETOR %02d", n);
    Process("CONCORRÊNCIA", "2026", 100 + n, 1 + n % 5, D(2026, 2, 1 + n % 27),
            D(2026, 3, 1), {{"REQUERENTE", T(sector)}});
    if (n % 3 == 0)
      Bid("CONCORRÊNCIA", "2026", 100 + n, 1, "11222333000144", 1000.0 * n);
  }
  ExpectGolden("rltmodc_pages", Spool([] {
                 RltModcFor(Ymd(2026, 1, 1), Ymd(2026, 12, 31));
               }));
}

// A realised on-site pregão with more winning lots, and more losing
// bidders, than a page holds: the page breaks inside the winner and the
// participant lines write the header and the continuation lines.
TEST_F(YearReportsTest, WinnerAndParticipantLinesAcrossPages) {
  Add("CADASTRO", "CRC",
      {{"RAZAO", T("PAPELARIA [CENTRAL] LTDA")}, {"CNPJ", T("11222333000144")}});
  Add("CADASTRO", "CRC",
      {{"RAZAO", T("COMERCIAL BOA VISTA ME")}, {"CNPJ", T("55666777000188")}});
  Process("PREGÃO PRESENCIAL", "2026", 9, 1, D(2026, 2, 2), D(2026, 4, 10));
  for (int lot = 1; lot <= 70; ++lot) {
    Bid("PREGÃO PRESENCIAL", "2026", 9, lot, "11222333000144", 100.0 * lot,
        {{"TIPO", T("OC")}, {"CONTRATO", T("00326")}});
    Bid("PREGÃO PRESENCIAL", "2026", 9, lot, "55666777000188", 0,
        {{"EMPRESA", T(lot % 2 ? "COMERCIAL BOA VISTA ME" : "")}});
  }
  ExpectGolden("rltpos_3_lots", Spool([] { RltPos(3); }));
  ExpectGolden("rltodos_lots", Spool([] { RltTodos(); }));
}

// RLTPOS 3 with a dispensation after a growing list of invitations, so
// that its justification lines fall on each of the page's last rows in
// turn: they never take the row of the closing line, the page turns first.
TEST_F(YearReportsTest, JustificationLinesStayAboveTheClosingRow) {
  Process("DISPENSA", "2026", 1, 1, D(2026, 3, 5), D(2026, 3, 25),
          {{"FULCRO", T("ART. 75, II DA LEI 14.133/2021")},
           {"RESPNOME", T("JOSÉ DA SILVA")},
           {"RESPCPF", T("12345678909")}});
  // An invitation without start date: two rows, the others three.
  Process("CONVITE", "2026", 99, 1, Value(), D(2026, 3, 25));
  std::string spools;
  for (int n = 1; n <= 16; ++n) {
    Process("CONVITE", "2026", n, 1, D(2026, 3, n), D(2026, 3, 25));
    if (n < 14) continue;
    spools += "==== " + std::to_string(n) + " invitations with a start\n" +
              Readable(Spool([] { RltPos(3); }));
  }
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_REPORT_GOLDENS) + "/rltpos_3_justification.txt",
      spools);
}

// Either movement alone makes a month's report: March has processes
// started and no contract signed; June a contract signed and nothing
// started.
TEST_F(YearReportsTest, RltmesMovementOfStartsOrSignaturesAlone) {
  YearData();
  std::string march;
  march = Spool([] { EXPECT_TRUE(RltMesFor(3, 2026)); });
  ExpectGolden("rltmes_3", march);
  Bid("CONVITE", "2026", 1, 2, "55666777000188", 500,
      {{"TIPO", T("OC")}, {"VIGEINI", D(2026, 6, 10)}});
  ExpectGolden("rltmes_6", Spool([] { EXPECT_TRUE(RltMesFor(6, 2026)); }));
}

// The parameter forms of the reports, whole screens (text and colours) as
// the clerk sees them on each field: frame, box, labels, defaults and the
// field's hint. Esc then leaves without output.
TEST_F(YearReportsTest, ParameterFormsOnEachField) {
  struct Case {
    const char* name;
    void (*report)();
    int fields;  // fields visited with Enter before the Esc
  };
  const Case kCases[] = {
      {"rltsimples", [] { RltSimples(); }, 2},
      {"rltmod", [] { RltMod(); }, 2},
      {"rltmodc", [] { RltModc(); }, 2},
      {"rltmes", [] { RltMes(); }, 2},
      {"rltaudi_1", [] { RltAudi(1); }, 5},
      {"rltaudi_2", [] { RltAudi(2); }, 1},
      {"rltaudi_3", [] { RltAudi(3); }, 1},
  };
  YearData();
  Settings({{"ANO", T("2025")}});  // RLTMODC starts on the settings' year
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    snapshots_.clear();
    term::TheKeyboard().Clear();
    for (int f = 0; f < c.fields; ++f) {
      Keys({term::kKeyF12});
      if (f + 1 < c.fields) Keys({term::kKeyEnter});
    }
    Keys({term::kKeyEsc});
    handed_ = 0;
    c.report();
    EXPECT_EQ(handed_, 0);
    EXPECT_FALSE(print::ThePrinterDevice().is_open());
    std::string pictures;
    for (const auto& s : snapshots_)
      pictures += ui::testing::ScreenPicture(s.rows, s.colours, s.screen_cols) +
                  "----\n";
    ui::testing::ExpectScreenGolden(std::string(VENDARIM_REPORT_GOLDENS) +
                                        "/form_" + c.name + ".screen.txt",
                                    pictures);
  }
}

}  // namespace
}  // namespace vendarim::reports
