#pragma once
// Fixture of the report tests: a data folder made by the schema check with
// a supervisor logged in, a fixed clock (04/05/2026 10:00:00), no printer
// scheduler, the print front end, MAXPROW and the module's routines
// registered, and a DORVA that keeps the spool it is handed. Records are
// written through the record helpers so the index files follow.
//
// Goldens: Spool(...) runs a report and returns its spool; ExpectGolden
// compares it with reports/goldens/<name>.txt in the source tree, kept
// readable (code page 850 shown as UTF-8, CR LF as a line end, a page
// change as "<FF>", other control bytes as "<xx>"). Run the test with
// VENDARIM_UPDATE_GOLDENS=1 to write the goldens afresh, then review the
// difference with git. Goldens of printed pages (PdfPagesText) are kept as
// reports/goldens/<name>.pdf.txt and compared the same way.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/date.h"
#include "expr/value.h"
#include "shell/menu_test_util.h"

namespace vendarim::reports::testing {

using Fields = std::vector<std::pair<std::string, expr::Value>>;

class ReportTest : public shell::testing::MenuFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  static expr::Value D(int y, int m, int d) {
    return expr::Value::FromDate(base::Date::FromYmd(y, m, d));
  }
  static expr::Value T(const char* utf8);
  static expr::Value N(double n) { return expr::Value::Number(n); }

  // Sets fields of the settings record (UNIDADE).
  void Settings(const Fields& fields);
  // `base` with each field of `more` put in place of the one of its name,
  // or appended when `base` has none.
  static Fields Merged(Fields base, const Fields& more);
  // The settings fields of the public body the report tests print in their
  // letterhead (name, address, CNPJ, logo size), merged with `more`.
  static Fields Letterhead(const Fields& more);
  // Appends a record to `table` opened under `alias`.
  void Add(const std::string& table, const std::string& alias,
           const Fields& fields) {
    AddRecord(table, alias, fields);
  }

  // Runs `report` with the output sent to the default printer and returns
  // the spool it handed over ("" when nothing was handed over).
  std::string Spool(const std::function<void()>& report);
  // Runs `report` with the output sent to the screen through the engine's
  // own PDF destination, on a desktop whose opener does nothing: the PDF is
  // kept in the data folder's RELATORIOS.
  void RunToOwnPdf(const std::function<void()>& report);
  // As Spool, through the PDF destination of the print engine: returns the
  // text pdftotext reads from the PDF it wrote.
  std::string PdfText(const std::function<void()>& report);

  // Runs `report` to PDF (as PdfText) and checks every page: it holds a
  // line besides its footer "Página n", and it carries its own number, n
  // counting 1, 2, 3 ... Returns the number of pages.
  size_t ExpectNumberedPages(const std::string& name,
                             const std::function<void()>& report);
  // The pages a reader sees: `report` run to PDF (as PdfText), each page's
  // lines as pdftotext lays them out, trailing blanks cut, and "<FF>" where
  // a page ends.
  std::string PdfPagesText(const std::function<void()>& report);

  // The readable form of a spool.
  static std::string Readable(const std::string& spool);
  void ExpectGolden(const std::string& name, const std::string& spool);

  int handed_ = 0;
  std::string spool_;
  std::string temp_;
};

}  // namespace vendarim::reports::testing
