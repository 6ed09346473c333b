#pragma once
// Fixture of the browser tests: a fresh data folder with the users and
// groups tables, a headless terminal, a fixed clock and the program's
// routines registered; helpers to write tables and to run a browse over a
// scripted keyboard.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dbf/structure.h"
#include "expr/value.h"
#include "runtime/startup_names_test_util.h"
#include "term/backend.h"
#include "ui/navegar.h"

namespace vendarim::ui::testing {

struct Group {
  std::string code;
  bool consultar, inserir, alterar, excluir, imprimir;
};
struct User {
  std::string code;
  std::string login;
  std::string group;
};

// Creates the users table and GRUPOUS with their tags in `dir`.
void WriteRights(const std::string& dir, const std::vector<User>& users,
                 const std::vector<Group>& groups);
// Creates `name`.DBF in `dir` with `rows` (values by field position) and,
// when `tags` is not empty, its .CDX with tags {name, key}.
void WriteTable(
    const std::string& dir, const std::string& name,
    const dbf::Structure& fields,
    const std::vector<std::vector<expr::Value>>& rows,
    const std::vector<std::pair<std::string, std::string>>& tags = {});

// Sets up the process's program state on `dir` (headless terminal, fixed
// clock, sound off, routines registered, XOPERADOR = user).
term::HeadlessBackend& SetUpProgram(const std::string& dir,
                                    const std::string& user);

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs NAVEGAR over the current work area with the keys, which type
  // everything the clerk types up to leaving.
  void Browse(const NavegarArgs& args, std::vector<int> keys);
  void Login(const std::string& user);
  // Live (not deleted) records of the current work area.
  int LiveCount();
  std::string Text(const char* field);

  std::string dir_;
  term::HeadlessBackend* backend_ = nullptr;
  // The names the start-up and the login leave (user 002, year 2026).
  std::optional<runtime::testing::StartupNames> startup_names_;
};

}  // namespace vendarim::ui::testing
