#pragma once
// Fixture of the contract screens' tests: a fresh data folder with users in
// five groups, the contract tables written from the catalogue (tags with
// their FOR conditions), a headless terminal at 04/05/2026 10:00, the
// vocabulary lists, XANO 2026, and F10 bound to a screenshot.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "expr/value.h"
#include "ui/browser_test_util.h"

namespace vendarim::contracts::testing {

using Fields = std::map<std::string, expr::Value>;

expr::Value D(int y, int m, int d);
expr::Value T(const std::string& text);  // UTF-8 source text, as cp850
expr::Value N(double n);

// Writes `table` (catalogue structure) with `rows` and builds all its
// catalogue tags, FOR conditions evaluated now (the clock in force).
void Write(const std::string& dir, const char* table,
           const std::vector<Fields>& rows);
// Rebuilds the table's index file from the catalogue, as the daily rebuild
// does (the table must be closed).
void Reindex(const std::string& dir, const char* table);

class ContractsTest : public ui::testing::BrowserTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Two contracts: 001/26 (PE 012/26, works, guarantee demanded, 1.000,00,
  // two amendments, one guarantee, manager 004 and inspector 005) and
  // 002/26 (DL 003/26, material, 2.000,00, nothing else).
  void WriteContracts();
  // Runs a screen routine over the keys (Esc keys appended), typed two
  // seconds apart on the fixed clock, so a one-second message pause never
  // takes a key meant for the screen.
  void Run(void (*screen)(), std::vector<int> keys);
  // A screenshot's row (UTF-8, trailing blanks cut).
  std::string Row(size_t shot, int row) const;
  // `len` cells of a screenshot from (row, col), UTF-8.
  std::string At(size_t shot, int row, int col, int len) const;
  std::string ColourAt(size_t shot, int row, int col) const;
  // First row of a shot holding `text` (UTF-8), -1 when none.
  int Find(size_t shot, const std::string& text) const;
  void Dump(size_t shot) const;
  struct Shot {
    std::vector<std::string> rows;  // code page 850
    std::vector<std::vector<std::string>> colours;
  };
  std::vector<Shot> cells_;
  // Rows of a table read from the file in record order, deleted ones
  // skipped, as field -> value.
  std::vector<Fields> Read(const char* table);
  std::vector<std::string> shots_;
  std::vector<std::string> colours_;  // "row,col" colour probes per shot
};

// Keys of a typed text.
std::vector<int> Keys(const std::string& text);

}  // namespace vendarim::contracts::testing
