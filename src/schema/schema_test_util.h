#pragma once
// Helpers of the schema tests: a fresh data folder per test with the
// program's state set up as at start-up (headless terminal, fixed clock,
// CVERSAO, empty XOPERADOR), tables written record by record through the
// file layer, and Debian's Python reader on the folder.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dbf/dbf_test_util.h"
#include "dbf/structure.h"
#include "expr/value.h"
#include "runtime/startup_names_test_util.h"
#include "term/backend.h"

namespace vendarim::schema::testing {

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Path of a file in the data folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  bool Exists(const std::string& name) const;
  // Sorted names of the files in the data folder (the maintenance hold's
  // file left out).
  std::vector<std::string> Files() const;

  // Creates `name`.DBF with `fields` and appends the rows (values by field
  // position; nil leaves a field blank); rows listed in `deleted` (0-based)
  // are marked deleted. Memo fields take text.
  void WriteTable(const std::string& name, const dbf::Structure& fields,
                  const std::vector<std::vector<expr::Value>>& rows,
                  const std::vector<int>& deleted = {});
  // Every record of a table (deleted ones included) as values by field name.
  struct Row {
    bool deleted;
    std::vector<std::pair<std::string, expr::Value>> values;
    expr::Value Get(const std::string& field) const;
  };
  std::vector<Row> ReadTable(const std::string& name);
  dbf::Structure StructureOf(const std::string& name);
  // Sets VERSAODBF of the settings record.
  void SetDataVersion(double version);
  // The whole content of a file.
  std::string Bytes(const std::string& name) const;

  std::string dir_;
  term::HeadlessBackend* backend_ = nullptr;
  // The start-up's names (before login, as the schema check meets them).
  std::optional<runtime::testing::StartupNames> startup_names_;
};

// Runs /usr/bin/python3 on `script`; its output, or "ERROR: " and the output.
using dbf::testing::RunPython;

}  // namespace vendarim::schema::testing
