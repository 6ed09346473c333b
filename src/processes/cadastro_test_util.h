#pragma once
// Fixture of the process-opening tests: the menu tests' data folder (made
// by the schema check, supervisor logged in, F12 takes a snapshot of the
// screen) with the vocabulary lists, the opening's routines registered and
// helpers that write processes, lots, heads and users through the record
// helpers, so the index files follow.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "shell/menu_test_util.h"
#include "shell/startup.h"
#include "runtime/vocabulary.h"
#include "processes/cadastro.h"
#include "processes/lots.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/screen_golden_test_util.h"
#include "ui/tables.h"
#include "ui/validar.h"

namespace vendarim::processes::testing {

using expr::Value;

class CadastroTest : public shell::testing::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    auto& interp = expr::Interpreter::Get();
    runtime::BuildVocabularyLists(interp.names());
    shell::RegisterMainRoutines(interp.registry());
    ui::RegisterBrowser(interp.registry());
    ui::RegisterValidation(interp.registry());
    ui::TheWorkAreas().RegisterFunctions(interp.registry());
    RegisterCadastro(interp.registry());
    ui::TheWorkAreas().set_temp_dir(dir_);
    tui::SetErrorHandler(
        [](const Status& s) { ADD_FAILURE() << s.ToString(); });
  }

  // The data folder goes with the test.
  void TearDown() override {
    std::string dir = dir_;
    MenuFixture::TearDown();
    std::filesystem::remove_all(dir);
  }

  // The tables the opening form opens, under their aliases.
  void OpenProcessTables() {
    ASSERT_TRUE(ui::AbreDbf("RESPONSA", "RSP"));
    ASSERT_TRUE(ui::TheWorkAreas().Find("RSP")->SetOrder("POSSE").ok());
    ASSERT_TRUE(ui::AbreDbf("POSICAO", "POS"));
    ASSERT_TRUE(ui::AbreDbf("LOTES", "LT"));
    ASSERT_TRUE(ui::AbreDbf("PROCESSO", "PRO"));
  }

  static std::string Modality(const char* utf8) {
    std::string m = base::Utf8ToCp850(utf8);
    m.resize(20, ' ');
    return m;
  }

  void AddProcess(const std::string& modality, const std::string& year,
                  int number, const std::string& compl_ = " ",
                  bool deleted = false) {
    AddRecord("PROCESSO", "PRO",
              {{"MODALIDADE", Value::Text(modality)},
               {"ANO", Value::Text(year)},
               {"NUMERO", Value::Number(number)},
               {"COMPL", Value::Text(compl_)}});
    if (deleted) {
      dbf::WorkArea* a = ui::TheWorkAreas().Find("PRO");
      ASSERT_TRUE(a->Lock().ok());
      ASSERT_TRUE(a->Delete().ok());
      ASSERT_TRUE(a->Unlock().ok());
    }
  }

  void AddLot(const std::string& key, int item, const std::string& text) {
    AddRecord("LOTES", "LT",
              {{"MODALIDADE", Value::Text(key.substr(0, 20))},
               {"ANO", Value::Text(key.substr(20, 4))},
               {"NUMERO", Value::Number(std::stoi(key.substr(24, 3)))},
               {"COMPL", Value::Text(key.substr(27, 1))},
               {"ITEMLOTE", Value::Number(item)},
               {"DESCRICAO", Value::Text(text)}});
  }

  // An activity group with one subgroup.
  void AddActivity(int group, const std::string& name, int subgroup,
                   const std::string& subname) {
    AddRecord(
        "GRUPOS", "GRP",
        {{"GRUPO", Value::Number(group)}, {"NOMEGRP", Value::Text(name)}});
    AddRecord("SUBGRUPO", "SGR",
              {{"GRUPO", Value::Number(group)},
               {"SUBGRUPO", Value::Number(subgroup)},
               {"NOMESGRP", Value::Text(subname)}});
  }

  void AddHead(const std::string& name, const std::string& cpf,
               base::Date start, base::Date end = base::Date()) {
    AddRecord("RESPONSA", "RSP",
              {{"NOME", Value::Text(name)},
               {"CPF", Value::Text(cpf)},
               {"POSSE", Value::FromDate(start)},
               {"SAIDA", Value::FromDate(end)}});
    ASSERT_TRUE(ui::TheWorkAreas().Find("RSP")->SetOrder("POSSE").ok());
  }

  // A user with a full name and a sector.
  void AddNamedUser(const std::string& code, const std::string& login,
                    const std::string& name, const std::string& sector) {
    AddRecord(std::string(schema::kUsersTable), "US",
              {{"CODIGO", Value::Text(code)},
               {"USUARIO", Value::Text(login)},
               {"NOME", Value::Text(name)},
               {"LOTACAO", Value::Text(sector)},
               {"GRUPO", Value::Text("001")},
               {"ATIVO", Value::Logical(true)}});
  }

  // Sets a field of the user with `code`.
  void SetUserField(const std::string& code, const char* field,
                    const std::string& value) {
    dbf::WorkArea* us = ui::TheWorkAreas().Find("US");
    ASSERT_TRUE(us->SetOrder("CODIGO").ok());
    ASSERT_TRUE(us->Seek(Value::Text(code)).ok());
    ASSERT_TRUE(us->Found());
    ASSERT_TRUE(us->Lock().ok());
    ASSERT_TRUE(us->PutField(field, Value::Text(value)).ok());
    ASSERT_TRUE(us->Unlock().ok());
  }

  // Live records of a table, in record order, as rows of values by name.
  std::vector<Row> Live(const std::string& table) {
    std::vector<Row> out;
    for (auto& r : ReadTable(table))
      if (!r.deleted) out.push_back(r);
    return out;
  }

  // Runs the opening form with `keys`, which type everything the clerk
  // types up to leaving.
  void RunCadastro(std::vector<int> keys) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    Cadastro();
    term::testing::ExpectEveryKeyRead();
  }

  // Key codes of a text typed in code page 850.
  static std::vector<int> Type(const std::string& utf8) {
    std::vector<int> out;
    for (unsigned char c : base::Utf8ToCp850(utf8)) out.push_back(c);
    return out;
  }
};

// The whole snapshot, the text and the colour of every cell, against the
// golden `name` in src/processes/testdata/screens.
inline void ExpectScreenGolden(const shell::testing::Snapshot& s,
                               const std::string& name) {
  ui::testing::ExpectScreenGolden(
      std::string(VENDARIM_SOURCE_DIR) + "/src/processes/testdata/screens/" +
          name + ".txt",
      ui::testing::ScreenPicture(s.rows, s.colours, s.screen_cols));
}

inline std::vector<int> operator+(std::vector<int> a,
                                  const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace vendarim::processes::testing
