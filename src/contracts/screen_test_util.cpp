/*
 * Provides test helpers and a fixture for driving the contracts screens against DBF tables in a
 * test directory. Write builds a table from the schema catalogue's structure and tags out of rows
 * given as field maps. SetUp writes the users, rights and interpreter state the routines expect,
 * and binds F10 to take a screenshot. Run feeds a key script and runs a screen. Row, At, ColourAt
 * and Find then read the screenshots that F10 presses made during the run, indexed by shot. Read
 * gives back a table's live rows so a test can check what a screen stored.
 */
#include "contracts/screen_test_util.h"

#include <cstdio>
#include <sstream>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "contracts/routines.h"
#include "dbf/table.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "runtime/vocabulary.h"
#include "reports/lic.h"
#include "schema/catalogue.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::contracts::testing {

using expr::Value;

// Value builders for rows. T converts UTF-8 to CP850 so accented test text matches the stored
// bytes; N gives width 15 with 2 decimals.
Value D(int y, int m, int d) {
  return Value::FromDate(base::Date::FromYmd(y, m, d));
}
Value T(const std::string& text) {
  return Value::Text(base::Utf8ToCp850(text));
}
Value N(double n) { return Value::Number(n, 15, 2); }

namespace {

// The table must be listed in the schema catalogue.
dbf::Structure StructureFor(const char* table) {
  const auto* def = schema::FindTable(table);
  dbf::Structure s;
  for (const auto& f : def->fields) s.push_back({f.name, f.type, f.len, f.dec});
  return s;
}

// Opens the table exclusively in a free area, creates every catalogue tag with its key and FOR
// condition, then closes it and reselects the previous area. A failed ASSERT returns from this
// helper only.
void BuildTags(const std::string& dir, const char* table) {
  const auto* def = schema::FindTable(table);
  dbf::WorkAreas& areas = ui::TheWorkAreas();
  int selected = areas.selected();
  areas.SelectNumber(areas.FreeArea());
  ASSERT_TRUE(areas
                  .Use(dir + "/" + table, "WRITER__",
                       {.exclusive = true, .new_area = false})
                  .ok());
  dbf::WorkArea* a = areas.Current();
  for (const auto& t : def->tags) {
    dbf::OrderSpec spec;
    spec.tag = t.name;
    spec.key = t.key;
    spec.for_cond = t.for_cond;
    Status st = a->OrdCreate(spec);
    ASSERT_TRUE(st.ok()) << st.ToString();
  }
  ASSERT_TRUE(areas.Close("WRITER__").ok());
  areas.SelectNumber(selected);
}

}  // namespace

// Fields absent from a row keep an empty Value, and map keys that are not in the structure are
// ignored. The old index, data and memo files are removed first, so each call rebuilds the table
// from scratch.
void Write(const std::string& dir, const char* table,
           const std::vector<Fields>& rows) {
  dbf::Structure s = StructureFor(table);
  std::vector<std::vector<Value>> out;
  for (const Fields& r : rows) {
    std::vector<Value> row(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      auto it = r.find(s[i].name);
      if (it != r.end()) row[i] = it->second;
    }
    out.push_back(row);
  }
  std::remove((dir + "/" + table + ".CDX").c_str());
  std::remove((dir + "/" + table + ".DBF").c_str());
  std::remove((dir + "/" + table + ".FPT").c_str());
  ui::testing::WriteTable(dir, table, s, out, {});
  BuildTags(dir, table);
}

// Removes only the index file, keeping the data, and rebuilds every tag from the catalogue.
void Reindex(const std::string& dir, const char* table) {
  std::remove((dir + "/" + table + ".CDX").c_str());
  BuildTags(dir, table);
}

std::vector<int> Keys(const std::string& text) {
  std::vector<int> k;
  // Iterating as unsigned char turns CP850 bytes above 127 into positive key codes.
  for (unsigned char c : base::Utf8ToCp850(text)) k.push_back(c);
  return k;
}

void ContractsTest::SetUp() {
  BrowserTest::SetUp();
  // 001 supervisor (group 001, all rights); 002 consults only; 003 inserts
  // and changes; 004 inserts only; 005 consults only (inspector of 00126);
  // 006 has every right in group 006 but is no supervisor.
  ui::testing::WriteRights(dir_,
                           {{"001", "SUPERVISOR", "001"},
                            {"002", "ANA", "002"},
                            {"003", "BIA", "003"},
                            {"004", "CAIO", "004"},
                            {"005", "DINA", "002"},
                            {"006", "EDU", "006"}},
                           {{"001", true, true, true, true, true},
                            {"002", true, false, false, false, false},
                            {"003", true, true, true, false, false},
                            {"004", true, true, false, false, false},
                            {"006", true, true, true, true, true}});
  {
    // Names, registrations and workplaces of the users.
    dbf::WorkAreas& areas = ui::TheWorkAreas();
    // Users get their names in record order, for example the first gets M100 and SETOR 1. The
    // names array holds six entries, so the table must have at most six records.
    areas.SelectNumber(areas.FreeArea());
    ASSERT_TRUE(areas
                    .Use(dir_ + "/" + std::string(schema::kUsersTable), "W__",
                         {.exclusive = true, .new_area = false})
                    .ok());
    dbf::WorkArea* a = areas.Current();
    const char* names[] = {"SUPERVISOR DO SISTEMA", "ANA MARIA SOUZA",
                           "BEATRIZ LIMA",          "CAIO PRADO",
                           "DINA FISCAL",           "EDUARDO COSTA"};
    int i = 0;
    for ((void)a->GoTop(); !a->Eof(); (void)a->Skip(1), ++i) {
      ASSERT_TRUE(a->Lock(true).ok());
      ASSERT_TRUE(a->PutField("NOME", Value::Text(names[i])).ok());
      ASSERT_TRUE(
          a->PutField("MATRICULA", Value::Text("M" + std::to_string(100 + i)))
              .ok());
      ASSERT_TRUE(
          a->PutField("LOTACAO", Value::Text("SETOR " + std::to_string(i + 1)))
              .ok());
      ASSERT_TRUE(a->Unlock().ok());
    }
    ASSERT_TRUE(areas.Close("W__").ok());
  }
  // The users area is opened under US once its fields are filled, for the routines that look names
  // up there.
  ASSERT_TRUE(ui::AbreDbf(std::string(schema::kUsersTable), "US"));
  auto& interp = expr::Interpreter::Get();
  runtime::BuildVocabularyLists(interp.names());
  interp.names().SetPublic("XANO", Value::Text("2026"));
  RegisterContracts(interp.registry());
  reports::RegisterLic(interp.registry());
  // USER is registered only when absent. It maps "001" to SUPERVISOR and anything else to
  // INEXISTENTE.
  if (!interp.registry().Contains("USER")) {
    interp.registry().Register("USER", [](expr::Args a) -> Result<Value> {
      const Value& v = expr::Arg(a, 0);
      return Value::Text(v.is_text() && v.text() == "001" ? "SUPERVISOR"
                                                          : "INEXISTENTE");
    });
  }
  // Each F10 press stores both a UTF-8 dump and the per-cell text and colours. This keeps shots_
  // and cells_ at the same index for the same shot.
  term::TheKeyboard().SetKey(term::kKeyF10, [this](int) {
    shots_.push_back(backend_->DumpUtf8());
    Shot shot;
    for (int r = 0; r < backend_->rows(); ++r) {
      shot.rows.push_back(backend_->Text(r));
      std::vector<std::string> colours;
      for (int c = 0; c < backend_->cols(); ++c)
        colours.push_back(backend_->ColourAt(r, c));
      shot.colours.push_back(colours);
    }
    cells_.push_back(shot);
  });
}

// Contract 00126 has a process demanding guarantees, one amendment and one apostille, one
// guarantee, and a manager (004) and an inspector (005). Contract 00226 has none of these and no
// company name on its winner row. SOCIOS and ESTAGIO are written empty so the screens find them.
void ContractsTest::WriteContracts() {
  Write(dir_, "PROCESSO",
        {{{"MODALIDADE", T("PREGÃO ELETRÔNICO")},
          {"ANO", T("2026")},
          {"NUMERO", Value::Number(12)},
          {"OBJETO", T("CONSTRUÇÃO DA CRECHE MUNICIPAL DO BAIRRO NOVO, COM "
                       "MURO E QUADRA")},
          {"DEFINICAO", T("OBRA")},
          {"SESSAO", D(2026, 1, 5)},
          {"GRTCTR", Value::Logical(true)}},
         {{"MODALIDADE", T("DISPENSA")},
          {"ANO", T("2026")},
          {"NUMERO", Value::Number(3)},
          {"OBJETO", T("PAPEL A4")},
          {"DEFINICAO", T("MATERIAL")},
          {"SESSAO", D(2026, 2, 2)}}});
  Write(dir_, "EMPRESAS",
        {{{"MODALIDADE", T("PREGÃO ELETRÔNICO")},
          {"ANO", T("2026")},
          {"NUMERO", Value::Number(12)},
          {"CTR", T("00126")},
          {"CNPJ", T("11222333000181")},
          {"EMPRESA", T("CONSTRUTORA ALFA LTDA")},
          {"ITEMLOTE", Value::Number(1)},
          {"CONTRATADO", N(1000)},
          {"VIGEINI", D(2026, 1, 10)},
          {"VIGEFIM", D(2026, 12, 31)}},
         {{"MODALIDADE", T("DISPENSA")},
          {"ANO", T("2026")},
          {"NUMERO", Value::Number(3)},
          {"CTR", T("00226")},
          {"CNPJ", T("99888777000166")},
          {"ITEMLOTE", Value::Number(1)},
          {"CONTRATADO", N(2000)},
          {"VIGEINI", D(2026, 2, 10)},
          {"VIGEFIM", D(2026, 8, 10)}}});
  Write(dir_, "CADASTRO",
        {{{"CNPJ", T("99888777000166")}, {"RAZAO", T("PAPELARIA BETA LTDA")}},
         {{"CNPJ", T("11222333000181")}, {"RAZAO", T("ALFA REGISTRO")}}});
  Write(dir_, "TERMOS",
        {{{"CTR", T("00126")},
          {"TA", T("00126")},
          {"TOUA", T("T")},
          {"DATA", D(2026, 3, 1)},
          {"TIPO", T("A")},
          {"VALOR", N(100)},
          {"ATUALIZADO", N(1100)}},
         {{"CTR", T("00126")},
          {"TOUA", T("A")},
          {"DATA", D(2026, 4, 1)},
          {"TIPO", T("P")},
          {"PRAZO", D(2027, 3, 31)}}});
  Write(dir_, "GARANTIA",
        {{{"CTR", T("00126")},
          {"MODALIDADE", T("SEGURO GARANTIA")},
          {"VALOR", N(50)},
          {"EMISSAO", D(2026, 1, 15)},
          {"INICIO", D(2026, 1, 15)},
          {"FIM", D(2027, 1, 15)}}});
  // 004 manages 00126 (group: insert only), 005 inspects it (consult only).
  Write(dir_, "GESTAO",
        {{{"CODIGO", T("004")},
          {"CTR", T("00126")},
          {"GESTAO", T("G")},
          {"INICIO", D(2026, 1, 10)},
          {"NOMEACAO", T("PORTARIA 1")}},
         {{"CODIGO", T("005")},
          {"CTR", T("00126")},
          {"GESTAO", T("F")},
          {"INICIO", D(2026, 1, 11)},
          {"FIM", D(2026, 12, 31)}}});
  Write(dir_, "SOCIOS", {});
  Write(dir_, "ESTAGIO", {});
}

// The F10 handler captures this fixture, so it is cleared before the base teardown.
void ContractsTest::TearDown() {
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  BrowserTest::TearDown();
}

void ContractsTest::Run(void (*screen)(), std::vector<int> keys) {
  term::TheKeyboard().Clear();
  double at = base::Clock::Seconds();
  // Keys are stamped two seconds apart after the current clock, in script order. Afterwards, every
  // fed key must have been read.
  for (int k : keys) backend_->FeedKeyAt(at += 2, k);
  screen();
  term::testing::ExpectEveryKeyRead();
}

// The shot is read line by line up to `row`, and trailing blanks are dropped.
std::string ContractsTest::Row(size_t shot, int row) const {
  std::istringstream in(shots_.at(shot));
  std::string line;
  for (int i = 0; i <= row && std::getline(in, line); ++i) {
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string ContractsTest::At(size_t shot, int row, int col, int len) const {
  const std::string& line = cells_.at(shot).rows.at(row);
  // A column past the row's end gives "". substr clips `len` at the row's end, and the result is
  // converted back to UTF-8.
  if (col >= static_cast<int>(line.size())) return "";
  return base::Cp850ToUtf8(line.substr(col, len));
}

std::string ContractsTest::ColourAt(size_t shot, int row, int col) const {
  return cells_.at(shot).colours.at(row).at(col);
}

// Returns the first row containing the text, or -1 when no row does.
int ContractsTest::Find(size_t shot, const std::string& text) const {
  const std::string cp = base::Utf8ToCp850(text);
  const auto& rows = cells_.at(shot).rows;
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].find(cp) != std::string::npos) return static_cast<int>(r);
  return -1;
}

void ContractsTest::Dump(size_t shot) const {
  // Prints 43 rows, each numbered and framed by bars, for inspecting a shot by hand.
  for (int r = 0; r < 43; ++r)
    std::printf("%2d|%s|\n", r, Row(shot, r).c_str());
}

std::vector<Fields> ContractsTest::Read(const char* table) {
  // A separate WorkAreas opened on the test directory leaves the shared areas and their selection
  // untouched. Deleted records are skipped.
  dbf::WorkAreas areas;
  areas.set_default_dir(dir_);
  EXPECT_TRUE(areas.Use(table, "R__").ok());
  dbf::WorkArea* a = areas.Current();
  std::vector<Fields> out;
  for ((void)a->GoTop(); !a->Eof(); (void)a->Skip(1)) {
    if (a->record().deleted()) continue;
    Fields f;
    for (const auto& field : a->structure())
      f[field.name] = *a->GetField(field.name);
    out.push_back(f);
  }
  (void)areas.CloseAll();
  return out;
}

}  // namespace vendarim::contracts::testing
