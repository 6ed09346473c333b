#pragma once
// The print front end on the headless terminal: a temporary current folder
// and XTEMP of the test's own, no printer scheduler (CUPS_SERVER points at
// a closed port), RELATORIO, LERTEXTO and TROCAPRN registered, and a DORVA
// that keeps what it was handed (the arguments and the spool bytes) and
// deletes the spool as the engine does (running `at_handover_` first). F10
// runs `probe_` while the program waits for a key.

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "expr/interpreter.h"
#include "runtime/startup_names_test_util.h"
#include "peers/peer.h"
#include "print/device.h"
#include "print/front_end.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace vendarim::print::testing {

struct Handed {
  std::vector<expr::Value> args;
  std::string bytes;
};

class PrintScreenTest : public ::testing::Test {
 protected:
  // The key that runs `probe_` (a "shot" of the screen as it stands).
  static constexpr int kShot = term::kKeyF10;

  void SetUp() override {
    backend_ = &term::InstallHeadless();
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
    expr::Interpreter::Get().Reset();
    startup_names_.emplace();
    startup_names_->LogIn("001", "2026");
    // No scheduler answers on the discard port: no printers.
    setenv("CUPS_SERVER", "127.0.0.1:9", 1);
    cupsSetServer("127.0.0.1:9");
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    temp_ = dir_.path() + "/tmp/";
    mkdir(temp_.c_str(), 0700);
    names().SetPublic("XTEMP", expr::Value::Text(temp_));
    auto& registry = expr::Interpreter::Get().registry();
    RegisterPrintFrontEnd(registry);
    registry.Register("DORVA", [this](expr::Args args) -> Result<expr::Value> {
      Handed h;
      h.args.assign(args.begin(), args.end());
      std::string file =
          args.size() > 0 && args[0].is_text() ? args[0].text() : "";
      h.bytes = testpeers::ReadFileBytes(file);
      if (at_handover_) at_handover_();
      ::unlink(file.c_str());
      handed_.push_back(std::move(h));
      return expr::Value();
    });
    term::TheKeyboard().SetKey(kShot, [this](int) {
      ++shots_;
      if (probe_) probe_();
    });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(kShot, nullptr);
    (void)ThePrinterDevice().Close();
    std::filesystem::current_path(old_cwd_);
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    base::Clock::UseSystem();
    startup_names_.reset();
    expr::Interpreter::Get().Reset();
  }

  static expr::Names& names() { return expr::Interpreter::Get().names(); }

  static expr::Value Call(std::vector<expr::Value> args) {
    auto r = Relatorio(expr::Args(args.data(), args.size()));
    EXPECT_TRUE(r.ok()) << r.status().ToString();
    return r.ok() ? *r : expr::Value();
  }
  // RELATORIO(1, , , , 4), as every report opens its output.
  static int Open() {
    expr::Value v =
        Call({expr::Value::Number(1), {}, {}, {}, expr::Value::Number(4)});
    return v.is_number() ? static_cast<int>(v.number()) : -1;
  }
  static void Close(bool landscape = false) {
    Call({expr::Value::Number(0), expr::Value::Logical(landscape)});
  }
  // A small report: two rows, a page change, a row of the new page.
  static void WriteReport() {
    PrinterDevice& d = ThePrinterDevice();
    d.Say(0, 0, "[B]Linha 1[\\B]");
    d.Say(1, 2, "Linha 2");
    d.Say(0, 0, "Pagina 2");
  }
  static constexpr const char* kReportBytes =
      "[B]Linha 1[\\B]\r\n  Linha 2\f\rPagina 2";

  // Files left in the test's XTEMP.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(temp_)) {
      out.push_back(e.path().filename().string());
    }
    return out;
  }

  void Feed(const std::vector<int>& keys) { backend_->FeedKeys(keys); }
  void Type(const std::string& text) { backend_->FeedText(text); }

  testpeers::TempDir dir_;
  std::filesystem::path old_cwd_;
  std::string temp_;
  term::HeadlessBackend* backend_ = nullptr;
  std::vector<Handed> handed_;
  std::function<void()> probe_;
  // Runs when DORVA is called: the screen as the engine finds it.
  std::function<void()> at_handover_;
  int shots_ = 0;
  // The names the start-up and the login leave (user 001, year 2026).
  std::optional<runtime::testing::StartupNames> startup_names_;
};

}  // namespace vendarim::print::testing
