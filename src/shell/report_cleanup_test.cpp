// A report printed to the own "PDF" destination outlives the next start:
// the message names where it was kept, the start-up's clean-up of the
// temporary folder runs, and the PDF is still there and reads.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp850.h"
#include "expr/interpreter.h"
#include "os/files.h"
#include "peers/peer.h"
#include "print/engine.h"
#include "print/held_note_test_util.h"
#include "shell/startup.h"
#include "term/terminal.h"

namespace vendarim::shell {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testpeers::RunProgram;
using testpeers::TempDir;
using testpeers::WriteFileBytes;

class ReportCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = &term::InstallHeadless();
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600 + 61);
    expr::Interpreter::Get().Reset();
    auto& names = expr::Interpreter::Get().names();
    names.SetPublic("XTEMP", Value::Text(temp_.path() + "/"));
    names.SetPublic("XPATH", Value::Text(data_.path()));
    names.SetPublic("LSOMBRA", Value::Logical(true));
    print::RegisterPrintEngine(expr::Interpreter::Get().registry());
    setenv("CUPS_SERVER", "127.0.0.1:9", 1);  // no printers but our own
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    unsetenv("CUPS_SERVER");
    base::Clock::UseSystem();
    expr::Interpreter::Get().Reset();
  }

  TempDir temp_, data_;
  term::HeadlessBackend* backend_ = nullptr;
};

TEST_F(ReportCleanupTest, APdfReportOutlivesTheStartUpCleanUp) {
  // Work files an earlier run left, and files that are none of them.
  const std::vector<std::string> work = {"TEMP12.DBF", "TEMP12.CDX",
                                         "TELA7.DBF", "TEL9.STM"};
  const std::vector<std::string> others = {"TELABCDEFGH.PDF", "NOTAS.TXT"};
  for (const auto& f : work) WriteFileBytes(temp_ / f, "x");
  for (const auto& f : others) WriteFileBytes(temp_ / f, "x");

  print::PrintCall call;
  call.file = temp_ / "TEL5.STM";
  WriteFileBytes(call.file,
                 "[B]RELATÓRIO DE TESTE[\\B]\r\nLinha de texto do relatório"_cp);
  call.switch_text = "/P:PDF";
  call.mode = 0;
  // The note, read while it is held: it runs on over the rows above the
  // message bar when the path is longer than the bar.
  const std::string prefix = "Relatório gravado em "_cp;
  std::string note;
  backend_->WatchWaits([&](double) {
    if (note.empty()) note = print::testing::HeldNote(*backend_, prefix);
  });
  print::ImpTxt(call);
  backend_->WatchWaits(nullptr);

  ASSERT_EQ(note.rfind(prefix, 0), 0u) << base::Cp850ToUtf8(note);
  const std::string path = note.substr(prefix.size());
  EXPECT_EQ(path, data_ / "RELATORIOS/RELATORIO_DE_TESTE_2026-05-04_10-01-01.PDF");

  CleanTemporaryFiles(temp_.path() + "/");

  std::string text;
  ASSERT_EQ(RunProgram({"pdftotext", path, "-"}, &text), 0) << path;
  EXPECT_NE(text.find("Linha de texto do relatório"), std::string::npos) << text;
  for (const auto& f : work) EXPECT_FALSE(os::FileExists(temp_ / f)) << f;
  for (const auto& f : others) EXPECT_TRUE(os::FileExists(temp_ / f)) << f;
}

}  // namespace
}  // namespace vendarim::shell
