#pragma once
// Fixture of the process screens' headless tests: a fresh data folder with
// users and groups, tables written from the catalogue's definitions, F10
// bound to a snapshot of the screen (text as UTF-8, and the colour of every
// cell), and a runner that feeds keys to a screen routine.
//
// Users: 001 supervisor (group 001, every right); 002 consults only; 003
// consults, inserts and changes; 004 consults and prints.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/date.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/vocabulary.h"
#include "schema/catalogue.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/browser_test_util.h"
#include "ui/record_helpers.h"
#include "ui/screen_golden_test_util.h"
#include "ui/tables.h"

namespace vendarim::processes::testing {

using Fields = std::map<std::string, expr::Value>;

inline expr::Value D(int y, int m, int d) {
  return expr::Value::FromDate(base::Date::FromYmd(y, m, d));
}
inline expr::Value T(const std::string &text) {
  return expr::Value::Text(text);
}
inline expr::Value N(double n) { return expr::Value::Number(n); }

// Writes `table` (catalogue structure and tags) with `rows`.
inline void WriteCatalogued(const std::string &dir, const char *table,
                            const std::vector<Fields> &rows) {
  const auto *def = schema::FindTable(table);
  ASSERT_NE(def, nullptr) << table;
  dbf::Structure s;
  for (const auto &f : def->fields) s.push_back({f.name, f.type, f.len, f.dec});
  std::vector<std::vector<expr::Value>> out;
  for (const Fields &r : rows) {
    std::vector<expr::Value> row(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      auto it = r.find(s[i].name);
      if (it != r.end()) row[i] = it->second;
    }
    out.push_back(row);
  }
  std::vector<std::pair<std::string, std::string>> tags;
  for (const auto &t : def->tags) tags.push_back({t.name, t.key});
  ui::testing::WriteTable(dir, table, s, out, tags);
}

// Each live row of `table` in the file, as `show` writes it.
inline std::vector<std::string> FileRows(
    const std::string &dir, const char *table,
    const std::function<std::string(dbf::WorkArea &)> &show) {
  dbf::WorkAreas areas;
  areas.set_default_dir(dir);
  EXPECT_TRUE(areas.Use(table, "X").ok());
  std::vector<std::string> out;
  dbf::WorkArea *a = areas.Current();
  for ((void)a->GoTop(); !a->Eof(); (void)a->Skip(1)) out.push_back(show(*a));
  (void)areas.CloseAll();
  return out;
}

class ScreenTest : public ui::testing::BrowserTest {
 protected:
  struct Shot {
    std::string text;                  // UTF-8, one line per row
    std::vector<std::string> colours;  // row by row
    int cols = 0;
  };

  void SetUp() override {
    BrowserTest::SetUp();
    ui::testing::WriteRights(dir_,
                             {{"001", "SUPERVISOR", "001"},
                              {"002", "ANA", "002"},
                              {"003", "BIA", "003"},
                              {"004", "CAIO", "004"}},
                             {{"001", true, true, true, true, true},
                              {"002", true, false, false, false, false},
                              {"003", true, true, true, false, false},
                              {"004", true, false, false, false, true}});
    ASSERT_TRUE(ui::AbreDbf(std::string(schema::kUsersTable), "US"));
    auto &interp = expr::Interpreter::Get();
    runtime::BuildVocabularyLists(interp.names());
    interp.names().SetPublic("XANO", expr::Value::Text("2026"));
    term::TheKeyboard().SetKey(term::kKeyF10, [this](int) {
      Shot s;
      s.text = backend_->DumpUtf8();
      s.cols = backend_->cols();
      for (int r = 0; r < backend_->rows(); ++r)
        for (int c = 0; c < backend_->cols(); ++c)
          s.colours.push_back(backend_->ColourAt(r, c));
      shots_.push_back(std::move(s));
    });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
    BrowserTest::TearDown();
  }

  // Feeds `keys` to `routine`; they type everything the clerk types up to
  // leaving.
  void Run(const std::function<void()> &routine, std::vector<int> keys) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    routine();
    term::testing::ExpectEveryKeyRead();
  }
  // Row `row` of snapshot `shot`, trailing blanks removed.
  std::string Row(size_t shot, int row) const {
    std::istringstream in(shots_.at(shot).text);
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line); ++i) {
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  std::string Colour(size_t shot, int row, int col) const {
    const Shot &s = shots_.at(shot);
    return s.colours.at(static_cast<size_t>(row) * s.cols + col);
  }
  bool Shows(size_t shot, const std::string &utf8) const {
    return shots_.at(shot).text.find(utf8) != std::string::npos;
  }
  // Snapshot `shot` whole, every row's text and every cell's colour, against
  // src/processes/goldens/<name>.txt (VENDARIM_UPDATE_GOLDENS=1 rewrites it).
  void ExpectShotGolden(size_t shot, const std::string &name) const {
    const Shot &s = shots_.at(shot);
    std::vector<std::string> rows;
    std::istringstream in(s.text);
    for (std::string line; std::getline(in, line);)
      rows.push_back(base::Utf8ToCp850(line));
    // The text ends at its last non-blank row; the colours hold every row.
    rows.resize(s.colours.size() / s.cols);
    ui::testing::ExpectScreenGolden(
        std::string(VENDARIM_SOURCE_DIR) + "/src/processes/goldens/" + name +
            ".txt",
        ui::testing::ScreenPicture(rows, s.colours, s.cols));
  }
  void Dump(size_t shot) const {
    std::printf("%s\n", shots_.at(shot).text.c_str());
  }

  std::vector<Shot> shots_;
};

}  // namespace vendarim::processes::testing
