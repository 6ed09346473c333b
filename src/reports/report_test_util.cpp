/*
 * Fixture for the report tests. SetUp fixes the clock, keeps the printing system from reaching any
 * scheduler, registers the shell, work-area, print and report routines, and registers a capturing
 * DORVA last. That DORVA records how many spools were handed over and what the last one held.
 * Spool feeds the printer choice and returns the captured spool. RunToOwnPdf, PdfText and the page
 * checks run the real print engine instead and read the PDF back through pdftotext. Readable and
 * ExpectGolden turn a spool into comparable text and check it against the golden files.
 */
#include "reports/report_test_util.h"

#include <cups/cups.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>
#include <iostream>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/clock.h"
#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "shell/startup.h"
#include "runtime/vocabulary.h"
#include "print/device.h"
#include "print/engine.h"
#include "print/front_end.h"
#include "reports/reports.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::reports::testing {

using expr::Value;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The replacement reads the spool file named by the first argument, deletes it, and counts one
// handover; a missing argument makes the file name empty.
void RegisterCapture(int* handed, std::string* spool) {
  expr::Interpreter::Get().registry().Register(
      "DORVA", [handed, spool](expr::Args args) -> Result<Value> {
        std::string file =
            args.size() > 0 && args[0].is_text() ? args[0].text() : "";
        *spool = ReadAll(file);
        ::unlink(file.c_str());
        ++*handed;
        return Value();
      });
}

}  // namespace

Value ReportTest::T(const char* utf8) {
  return Value::Text(base::Utf8ToCp850(utf8));
}

void ReportTest::SetUp() {
  MenuFixture::SetUp();
  // The clock is fixed at 04/05/2026 and 10 * 3600 seconds, that is 10:00:00, so dates and times
  // in the reports do not change between runs.
  base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
  // The server is set both in the environment and through the CUPS call, and TearDown resets both.
  setenv("CUPS_SERVER", "127.0.0.1:9", 1);
  cupsSetServer("127.0.0.1:9");
  temp_ = dir_ + "/tmp/";
  mkdir(temp_.c_str(), 0700);
  auto& interp = expr::Interpreter::Get();
  interp.names().SetPublic("XTEMP", Value::Text(temp_));
  interp.names().SetPublic("XANO", Value::Text("2026"));
  runtime::BuildVocabularyLists(interp.names());
  auto& registry = interp.registry();
  shell::RegisterMainRoutines(registry);
  ui::TheWorkAreas().RegisterFunctions(registry);
  // Work-area temporary files go to the data folder `dir_`, while XTEMP points to `temp_`.
  ui::TheWorkAreas().set_temp_dir(dir_);
  print::RegisterPrintEngine(registry);
  print::RegisterPrintFrontEnd(registry);
  RegisterReports(registry);
  // This is registered after the print engine so the capturing DORVA replaces the engine's;
  // RunToOwnPdf relies on the same order in reverse.
  RegisterCapture(&handed_, &spool_);
}

void ReportTest::TearDown() {
  (void)print::ThePrinterDevice().Close();
  unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(temp_, ec);
  MenuFixture::TearDown();
}

void ReportTest::Settings(const Fields& fields) {
  ASSERT_TRUE(ui::AbreDbf("UNIDADE", "UG"));
  dbf::WorkArea* ug = ui::TheWorkAreas().Find("UG");
  ASSERT_TRUE(ug->GoTop().ok());
  // An empty UNIDADE gets a new record; otherwise the first record is locked before it is written.
  if (ug->Eof()) {
    ASSERT_TRUE(ug->Append().ok());
  } else {
    ASSERT_TRUE(ug->Lock(true).ok());
  }
  for (const auto& [name, value] : fields)
    ASSERT_TRUE(ug->PutField(name, value).ok()) << name;
  ASSERT_TRUE(ug->Unlock().ok());
  ASSERT_TRUE(ug->Commit().ok());
}

Fields ReportTest::Merged(Fields base, const Fields& more) {
  for (const auto& m : more) {
    bool replaced = false;
    // Every entry of `base` with the name is replaced. Example: base {NOME=a, UF=b} merged with
    // {UF=c, ANO=d} gives {NOME=a, UF=c, ANO=d}.
    for (auto& e : base)
      if (e.first == m.first) e.second = m.second, replaced = true;
    if (!replaced) base.push_back(m);
  }
  return base;
}

Fields ReportTest::Letterhead(const Fields& more) {
  return Merged({{"NOME", T("PREFEITURA MUNICIPAL DE VENDARIM")},
                 {"FILIAL", T("SECRETARIA DE ADMINISTRAÇÃO")},
                 {"ENDERECO", T("RUA DAS FLORES, 100")},
                 {"BAIRRO", T("CENTRO")},
                 {"CIDADE", T("VENDARIM")},
                 {"UF", T("SP")},
                 {"CEP", T("12345678")},
                 {"TELEFONE", T("(11) 3333-4444")},
                 {"CNPJ", T("12345678000199")},
                 {"IE", T("ISENTO")},
                 {"LOGOW", N(40)},
                 {"LOGOH", N(20)}},
                more);
}

std::string ReportTest::Spool(const std::function<void()>& report) {
  handed_ = 0;
  spool_.clear();
  term::TheKeyboard().Clear();
  // '2' answers the output choice with the printer; ExpectEveryKeyRead then checks that the report
  // consumed it.
  backend_->FeedKeys({'2'});
  report();
  term::testing::ExpectEveryKeyRead();
  EXPECT_EQ(handed_, 1);
  EXPECT_FALSE(print::ThePrinterDevice().is_open());
  return spool_;
}

void ReportTest::RunToOwnPdf(const std::function<void()>& report) {
  auto& registry = expr::Interpreter::Get().registry();
  print::RegisterPrintEngine(registry);  // the real DORVA
  // A desktop whose opener does nothing: the PDF is only kept, in the data
  // folder's RELATORIOS (without a desktop the report would go to the
  // screen viewer).
  const std::string bin = temp_ + "bin";
  mkdir(bin.c_str(), 0700);
  {
    // The fake opener comes first on PATH, and DISPLAY is set, so the engine finds a desktop and
    // keeps the PDF without opening a viewer.
    std::ofstream script(bin + "/xdg-open");
    script << "#!/bin/sh\nexit 0\n";
  }
  chmod((bin + "/xdg-open").c_str(), 0700);
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  setenv("DISPLAY", ":0", 1);
  unsetenv("WAYLAND_DISPLAY");
  // The data folder is the tables' own, where the PDF is kept.
  expr::Names& names = expr::Interpreter::Get().names();
  const expr::Value data = names.Get("XPATH");
  names.SetPublic("XPATH", expr::Value::Text(dir_));
  term::TheKeyboard().Clear();
  backend_->FeedKeys({'1'});
  report();
  term::testing::ExpectEveryKeyRead();
  names.SetPublic("XPATH", data);
  setenv("PATH", path.c_str(), 1);
  unsetenv("DISPLAY");
  std::filesystem::remove_all(bin);
  RegisterCapture(&handed_, &spool_);
}

std::string ReportTest::PdfText(const std::function<void()>& report) {
  RunToOwnPdf(report);
  std::string pdf;
  std::error_code none;
  // The error_code makes a missing RELATORIOS folder yield no entries instead of throwing; if
  // several PDFs exist, the last one the iteration reaches is used.
  for (auto& e : std::filesystem::directory_iterator(Path("RELATORIOS"), none)) {
    if (e.path().extension() == ".PDF") pdf = e.path().string();
  }
  EXPECT_FALSE(pdf.empty()) << "no PDF written";
  if (pdf.empty()) return "";
  std::string txt = temp_ + "out.txt";
  // `-layout` keeps the column positions, which PdfPagesText and the goldens depend on.
  std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::string text = ReadAll(txt);
  ::unlink(txt.c_str());
  ::unlink(pdf.c_str());
  return text;
}

namespace {

// The pages of pdftotext's text (a form feed ends each page).
std::vector<std::string> PdfPages(const std::string& text) {
  std::vector<std::string> pages;
  size_t from = 0;
  while (from < text.size()) {
    // A form feed at the very end adds no empty page, while two in a row do: "a\f\fb\f" gives "a",
    // "" and "b".
    size_t ff = text.find('\f', from);
    if (ff == std::string::npos) ff = text.size();
    pages.push_back(text.substr(from, ff - from));
    from = ff + 1;
  }
  return pages;
}

// The numbers n of the "Página n" on a page, in the order they stand.
std::vector<int> PageNumbers(const std::string& page) {
  std::vector<int> numbers;
  const std::string word = "Página ";
  for (size_t at = page.find(word); at != std::string::npos;
       at = page.find(word, at + 1)) {
    // atoi reads the digits that follow the word, so "Página 12" gives 12.
    numbers.push_back(std::atoi(page.c_str() + at + word.size()));
  }
  return numbers;
}

// Whether the page has a line that is neither blank nor its footer.
bool HoldsData(const std::string& page) {
  size_t from = 0;
  while (from < page.size()) {
    size_t end = page.find('\n', from);
    if (end == std::string::npos) end = page.size();
    std::string line = page.substr(from, end - from);
    // A line that holds only the footer does not count as data.
    if (line.find_first_not_of(" \t\r") != std::string::npos &&
        line.find("Página ") == std::string::npos)
      return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

size_t ReportTest::ExpectNumberedPages(const std::string& name,
                                       const std::function<void()>& report) {
  SCOPED_TRACE(name);
  std::vector<std::string> pages = PdfPages(PdfText(report));
  if (std::getenv("SHOW_PAGES")) {
    for (size_t i = 0; i < pages.size(); ++i)
      std::cerr << "==== " << name << " page " << i + 1 << "\n" << pages[i];
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_TRUE(HoldsData(pages[i])) << "page " << i + 1 << ":\n" << pages[i];
    // Each page must hold exactly one footer, and its number must equal the page's position.
    EXPECT_EQ(PageNumbers(pages[i]), std::vector<int>{static_cast<int>(i) + 1})
        << "page " << i + 1 << ":\n" << pages[i];
  }
  return pages.size();
}

std::string ReportTest::PdfPagesText(const std::function<void()>& report) {
  std::string out;
  for (const std::string& page : PdfPages(PdfText(report))) {
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
      // For a line of only blanks, npos + 1 wraps to 0, so the whole line is erased.
      line.erase(line.find_last_not_of(" \t\r") + 1);
      out += line + "\n";
    }
    out += "<FF>\n";
  }
  return out;
}

std::string ReportTest::Readable(const std::string& spool) {
  std::string out;
  for (size_t i = 0; i < spool.size(); ++i) {
    unsigned char c = spool[i];
    // Only CR followed by LF becomes a line end; a lone CR shows as "<0D>" and a lone LF as
    // "<0A>".
    if (c == '\r' && i + 1 < spool.size() && spool[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if (c == '\f') {
      out += "<FF>";
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", c);
      out += buf;
    } else {
      // Each byte is converted on its own, since every code page 850 character is one byte.
      out += base::Cp850ToUtf8(std::string(1, static_cast<char>(c)));
    }
  }
  // A final line end is always present, so both the spool text and the golden end the same way.
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

void ReportTest::ExpectGolden(const std::string& name,
                              const std::string& spool) {
  std::string path = std::string(VENDARIM_REPORT_GOLDENS) + "/" + name + ".txt";
  std::string text = Readable(spool);
  const char* update = std::getenv("VENDARIM_UPDATE_GOLDENS");
  // In update mode the golden is only written, with no comparison.
  if (update != nullptr && *update == '1') {
    // Written beside and renamed: a golden is either old or new.
    std::string tmp = path + ".new";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << text;
    }
    std::filesystem::rename(tmp, path);
    return;
  }
  std::string golden = ReadAll(path);
  EXPECT_EQ(text, golden) << "golden " << path
                          << " (VENDARIM_UPDATE_GOLDENS=1 rewrites it)";
}

}  // namespace vendarim::reports::testing
