#pragma once
// Fixture of the users module's screen tests: the users, groups and access
// tables in a fresh data folder, opened as the main menu leaves them (US
// related to GU on GRUPO), the module's routines registered; a key script
// runner that keeps shots of the screen taken on F10, and read-backs of
// whole rows of a table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "schema/catalogue.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/browser_test_util.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"
#include "users/users_screen.h"

namespace vendarim::users::testing {

// The rights tables of `dir` written and opened as the users screens find
// them (users related to their groups, the access log beside), and the
// screens registered.
inline void OpenRightsTables(const std::string& dir,
                             const std::vector<ui::testing::User>& users,
                             const std::vector<ui::testing::Group>& groups) {
  ui::testing::WriteRights(dir, users, groups);
  dbf::Structure ac;
  for (const auto& f : schema::FindTable("ACESSO")->fields) {
    ac.push_back({f.name, f.type, f.len, f.dec});
  }
  ui::testing::WriteTable(dir, "ACESSO", ac, {}, {{"CODISEC", "CODIGO+SECAO"}});
  ASSERT_TRUE(ui::AbreDbf("GRUPOUS", "GU"));
  ASSERT_TRUE(ui::AbreDbf("ACESSO", "AC"));
  ASSERT_TRUE(ui::AbreDbf(std::string(schema::kUsersTable), "US"));
  ASSERT_TRUE(ui::TheWorkAreas().Current()->SetRelation("GU", "GRUPO").ok());
  RegisterUsersScreens(expr::Interpreter::Get().registry());
}

class UsersScreenTest : public ui::testing::BrowserTest {
 protected:
  static constexpr int kShot = term::kKeyF10;

  void Open(const std::vector<ui::testing::User>& users,
            const std::vector<ui::testing::Group>& groups) {
    OpenRightsTables(dir_, users, groups);
    if (HasFatalFailure()) return;
    term::TheKeyboard().SetKey(kShot, [this](int) {
      shots_.push_back(backend_->Dump());
      shot_colours_.emplace_back();
      for (int r = 0; r < backend_->rows(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < backend_->cols(); ++c)
          row.push_back(backend_->ColourAt(r, c));
        shot_colours_.back().push_back(row);
      }
      shot_cursors_.emplace_back(backend_->cursor_row(),
                                 backend_->cursor_col());
    });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(kShot, nullptr);
    BrowserTest::TearDown();
  }
  // Runs a screen over the keys, which type everything the clerk types up
  // to leaving it: none may be left unread.
  void Run(void (*screen)(), const std::vector<int>& keys) {
    shots_.clear();
    shot_colours_.clear();
    shot_cursors_.clear();
    backend_->FeedKeys(keys);
    screen();
    EXPECT_EQ(backend_->PendingKeys(), 0);
    term::TheKeyboard().Clear();
  }
  // Row `row` of shot `n`, `len` cells from `col` (code page 850).
  std::string ShotText(size_t n, int row, int col, int len) const {
    std::vector<std::string> lines;
    std::string rest = shots_.at(n);
    for (size_t nl; (nl = rest.find('\n')) != std::string::npos;) {
      lines.push_back(rest.substr(0, nl));
      rest.erase(0, nl + 1);
    }
    lines.push_back(rest);
    std::string line = row < static_cast<int>(lines.size()) ? lines[row] : "";
    line.resize(backend_->cols(), ' ');
    return line.substr(col, len);
  }
  // One row of a table, every field as text (logicals "T"/"F", numbers
  // and dates as the table stores them), by record number.
  std::vector<std::string> Row(const char* alias, uint32_t recno) {
    dbf::WorkArea* a = ui::TheWorkAreas().Find(alias);
    std::vector<std::string> out;
    uint32_t keep = a->RecNo();
    EXPECT_TRUE(a->GoTo(recno).ok());
    const auto& fields = a->table().structure();
    for (size_t i = 0; i < fields.size(); ++i) {
      auto v = a->GetField(static_cast<int>(i));
      if (!v.ok()) {
        out.push_back("?");
      } else if (v->is_logical()) {
        out.push_back(v->logical() ? "T" : "F");
      } else if (v->is_text()) {
        out.push_back(v->text());
      } else {
        out.push_back(v->Describe());
      }
    }
    EXPECT_TRUE(a->GoTo(keep).ok());
    return out;
  }

  // Stores `values` in record `recno` of a table, under its lock.
  void Put(const char* alias, uint32_t recno,
           const std::vector<std::pair<std::string, expr::Value>>& values) {
    dbf::WorkArea* a = ui::TheWorkAreas().Find(alias);
    uint32_t keep = a->RecNo();
    ASSERT_TRUE(a->GoTo(recno).ok());
    ASSERT_TRUE(a->Lock().ok());
    for (const auto& [field, value] : values)
      ASSERT_TRUE(a->PutField(field, value).ok()) << field;
    ASSERT_TRUE(a->Unlock().ok());
    ASSERT_TRUE(a->Commit().ok());
    ASSERT_TRUE(a->GoTo(keep).ok());
  }

  std::vector<std::string> shots_;
  std::vector<std::vector<std::vector<std::string>>> shot_colours_;
  std::vector<std::pair<int, int>> shot_cursors_;
};

}  // namespace vendarim::users::testing
