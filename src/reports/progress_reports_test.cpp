#include "reports/progress_reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "expr/interpreter.h"
#include "print/device.h"
#include "print/report_context.h"
#include "reports/letterhead.h"
#include "reports/prnsit.h"
#include "reports/progress_fixture.h"
#include "reports/report_fields.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::reports {
namespace {

using expr::Value;
using testing::Fields;
using testing::ProgressReportsTest;

TEST_F(ProgressReportsTest, LetterheadsActOnTheReportsCounters) {
  // CAB: name beside the logo, both phones even when empty; CABECALHO: the
  // footer of the page that ends, the name one row lower, no fax.
  expr::Interpreter::Get().names().SetPublic("LL", N(33));
  std::string spool = Spool([] {
    print::ReportContext ctx;
    ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
    Cab(ctx);
    EXPECT_EQ(ctx.ll(), 6);
    Cabecalho(ctx);  // NPAG 0: no footer, page 1
    EXPECT_EQ(ctx.npag(), 1);
    EXPECT_EQ(ctx.ll(), 8);
    ctx.set_ll(20);
    Cabecalho(ctx);
    EXPECT_EQ(ctx.npag(), 2);
    EXPECT_EQ(ctx.ll(), 8);
  });
  EXPECT_EQ(expr::Interpreter::Get().names().Number("LL"), 33);
  ExpectGolden("letterheads", spool);
}

// The state registration: CAB always writes " IE " and the trimmed
// registration, empty or not; CABECALHO writes " IE " only with a
// registration to follow it.
TEST_F(ProgressReportsTest, LetterheadsWithAndWithoutAStateRegistration) {
  struct Case {
    const char* ie;
    const char* cab;        // CAB's row 5, up to its closing markup
    const char* cabecalho;  // CABECALHO's row 6, whole
  };
  const Case kCases[] = {
      {"ISENTO", "                          CNPJ 12.345.678/0001-99 IE ISENTO[COURIER]",
       "                         CNPJ 12.345.678/0001-99 IE ISENTO"},
      {"  123  ", "                          CNPJ 12.345.678/0001-99 IE 123[COURIER]",
       "                         CNPJ 12.345.678/0001-99 IE 123"},
      {"", "                          CNPJ 12.345.678/0001-99 IE [COURIER]",
       "                         CNPJ 12.345.678/0001-99"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("IE \"") + c.ie + "\"");
    Settings({{"IE", T(c.ie)}});
    std::string out = Readable(Spool([] {
      print::ReportContext ctx;
      ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
      Cabecalho(ctx);
      Cab(ctx);
    }));
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.find("CNPJ 12.345.678/0001-99") != std::string::npos)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0], c.cabecalho);
    EXPECT_EQ(lines[1].substr(0, lines[1].find("[COURIER]") + 9), c.cab);
  }
}

TEST_F(ProgressReportsTest, RltposEachMode) {
  OpenData();
  for (int mode : {1, 2, 3}) {
    std::string spool = Spool([mode] { RltPos(mode); });
    ExpectGolden("rltpos_" + std::to_string(mode), spool);
  }
}

TEST_F(ProgressReportsTest, RltpossByDateAndByLocation) {
  OpenData();
  for (int mode : {2, 5}) {
    std::string spool = Spool([mode] { RltPoss(mode); });
    ExpectGolden("rltposs_" + std::to_string(mode), spool);
  }
}

TEST_F(ProgressReportsTest, RltsconcTotals) {
  OpenData();
  std::string spool = Spool([] { RltSconc(); });
  ExpectGolden("rltsconc", spool);
}

// The concluded processes are those with a status other than in progress:
// a process without a status (0) is not one of them, winners or not.
TEST_F(ProgressReportsTest, ConcludedReportsLeaveOutAProcessWithoutStatus) {
  OpenData();
  Process("CONVITE", 27, 0, {{"DRESULTADO", D(2026, 4, 28)}});
  Bid("CONVITE", 27, 1, "11222333000144", 999);
  const std::function<void()> reports[] = {[] { RltPos(3); },
                                           [] { RltSconc(); }};
  for (const auto& report : reports) {
    std::string out = Readable(Spool(report));
    EXPECT_NE(out.find("LOTE 20"), std::string::npos) << out;
    EXPECT_EQ(out.find("LOTE 27"), std::string::npos) << out;
  }
}

TEST_F(ProgressReportsTest, PrnsitHistoryOfTheCurrentProcess) {
  OpenData();
  OnFirstConvite();
  dbf::WorkArea* pos = ui::TheWorkAreas().Find("POS");
  ASSERT_TRUE(pos->GoTop().ok());
  ASSERT_TRUE(pos->Skip(3).ok());
  uint32_t at = pos->RecNo();
  std::string spool = Spool([] { Prnsit(); });
  EXPECT_EQ(pos->RecNo(), at);
  ExpectGolden("prnsit", spool);
}

TEST_F(ProgressReportsTest, DayCountsAreBlankWhenADateIsEmpty) {
  EXPECT_EQ(DaysBetween(base::Date(), base::Date::FromYmd(2026, 1, 2)), "   ");
  EXPECT_EQ(DaysBetween(base::Date::FromYmd(2026, 1, 2), base::Date()), "   ");
  EXPECT_EQ(DaysBetween(base::Date::FromYmd(2026, 1, 2),
                        base::Date::FromYmd(2026, 2, 1)),
            "030");
}

TEST_F(ProgressReportsTest, AReportLeftAtTheOutputWindowStillClosesIt) {
  OpenData();
  OnFirstConvite();
  // Esc in the output window: every report runs to its end and its output
  // is closed; nothing is handed over and no spool stays behind.
  const std::function<void()> reports[] = {
      [] { RltPos(1); },  [] { RltPos(2); },  [] { RltPos(3); },
      [] { RltPoss(2); }, [] { RltPoss(5); }, [] { RltSconc(); },
      [] { Prnsit(); }};
  for (const auto& report : reports) {
    handed_ = 0;
    term::TheKeyboard().Clear();
    backend_->FeedKeys({term::kKeyEsc});
    report();
    term::testing::ExpectEveryKeyRead();
    EXPECT_EQ(handed_, 0);
    EXPECT_FALSE(print::ThePrinterDevice().is_open());
    EXPECT_TRUE(std::filesystem::is_empty(temp_));
  }
}

TEST_F(ProgressReportsTest, RltpossWithoutOpenProcessesPrintsNothing) {
  Process("CONVITE", 1, 1);
  term::TheKeyboard().Clear();
  backend_->FeedKeys({term::kKeyEnter});
  RltPoss(2);
  EXPECT_EQ(handed_, 0);
  EXPECT_FALSE(print::ThePrinterDevice().is_open());
}

}  // namespace
}  // namespace vendarim::reports
