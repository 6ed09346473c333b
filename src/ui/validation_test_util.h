#pragma once
// A data folder with one indexed table CAD (CODIGO C3, NOME C20; tags NOME
// and CODIGO) open under the alias CD, on the headless terminal with the
// fixed clock; F10 copies the screen while the program waits for a key.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "dbf/table.h"
#include "expr/interpreter.h"
#include "runtime/startup_names_test_util.h"
#include "term/keys.h"
#include "term/sound.h"
#include "term/terminal.h"
#include "ui/tables.h"

namespace vendarim::ui::testing {

// The rows of a screen dump, one string each, without their line ends.
inline std::vector<std::string> DumpRows(const std::string& dump) {
  std::vector<std::string> rows;
  for (size_t start = 0; start < dump.size();) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    rows.push_back(dump.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = VENDARIM_BINARY_DIR "/test-data";
    mkdir(base.c_str(), 0777);
    std::string tmpl = base + "/validation-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    backend_ = &term::InstallHeadless();
    term::SetSoundForTests(true);
    base::Clock::SetFixed(base::Date::FromYmd(2026, 5, 4), 10 * 3600);
    expr::Interpreter::Get().Reset();
    startup_names_.emplace();
    startup_names_->LogIn("001", "2026");
    areas().set_default_dir(dir_);
    areas().set_temp_dir(dir_ + "/");
    areas().set_hide_deleted(true);
    term::TheKeyboard().SetKey(term::kKeyF10, [this](int) { shots_.push_back(backend_->Dump()); });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
    (void)areas().CloseAll();
    base::Clock::UseSystem();
    startup_names_.reset();
    expr::Interpreter::Get().Reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  static dbf::WorkAreas& areas() { return TheWorkAreas(); }

  // Creates CAD with the rows (code, name), rows listed in `deleted`
  // marked deleted, and opens it under CD in NOME order.
  void MakeTable(const std::vector<std::pair<std::string, std::string>>& rows,
                 const std::vector<int>& deleted = {}) {
    ASSERT_TRUE(
        dbf::Table::Create(dir_ + "/CAD.DBF", {{"CODIGO", 'C', 3, 0}, {"NOME", 'C', 20, 0}}).ok());
    ASSERT_TRUE(areas().Use("CAD", "CD").ok());
    dbf::WorkArea& a = *areas().Current();
    ASSERT_TRUE(a.OrdCreate({.tag = "NOME", .key = "NOME"}).ok());
    ASSERT_TRUE(a.OrdCreate({.tag = "CODIGO", .key = "CODIGO"}).ok());
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_TRUE(a.Append().ok());
      ASSERT_TRUE(a.PutField("CODIGO", expr::Value::Text(rows[i].first)).ok());
      ASSERT_TRUE(a.PutField("NOME", expr::Value::Text(rows[i].second)).ok());
      for (int d : deleted) {
        if (d == static_cast<int>(i)) {
          ASSERT_TRUE(a.Delete().ok());
        }
      }
    }
    ASSERT_TRUE(a.Unlock().ok());
    ASSERT_TRUE(a.Commit().ok());
    ASSERT_TRUE(a.SetOrder(1).ok());
    ASSERT_TRUE(a.GoTop().ok());
  }
  dbf::WorkArea& area() { return *areas().Find("CD"); }
  std::string FieldText(const char* name) { return area().GetField(name)->text(); }

  void Feed(const std::vector<int>& keys) { backend_->FeedKeys(keys); }
  void Type(const std::string& text) { backend_->FeedText(text); }

  std::string dir_;
  term::HeadlessBackend* backend_ = nullptr;
  std::vector<std::string> shots_;
  // The names the start-up and the login leave (user 001, year 2026).
  std::optional<runtime::testing::StartupNames> startup_names_;
};

}  // namespace vendarim::ui::testing
