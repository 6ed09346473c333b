// The progress history on real tables through the headless screen: key
// entry, the DATAS window, the priority notice, the history browse, INSPOS
// with the stage lists, SITUACAO's locked write, and the temporary order
// that lives exactly as long as a pass.

#include "processes/posicao.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include "base/clock.h"
#include "base/cp850.h"
#include "base/date.h"
#include "dbf/dbf_test_util.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"
#include "peers/child.h"
#include "runtime/vocabulary.h"
#include "print/front_end.h"
#include "reports/reports.h"
#include "schema/catalogue.h"
#include "term/key_script_check.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "tui/read.h"
#include "ui/browser_test_util.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::processes {
namespace {

using namespace vendarim::literals;
using expr::Value;
using Fields = std::map<std::string, Value>;

Value D(int y, int m, int d) {
  return Value::FromDate(base::Date::FromYmd(y, m, d));
}

void Write(const std::string &dir, const char *table,
           const std::vector<Fields> &rows) {
  const auto *def = schema::FindTable(table);
  dbf::Structure s;
  for (const auto &f : def->fields)
    s.push_back({f.name, f.type, f.len, f.dec});
  std::vector<std::vector<Value>> out;
  for (const Fields &r : rows) {
    std::vector<Value> row(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      auto it = r.find(s[i].name);
      if (it != r.end())
        row[i] = it->second;
    }
    out.push_back(row);
  }
  std::vector<std::pair<std::string, std::string>> tags;
  for (const auto &t : def->tags)
    tags.push_back({t.name, t.key});
  ui::testing::WriteTable(dir, table, s, out, tags);
}

class PosicaoTest : public ui::testing::BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // 001 supervisor; 002 consults only; 003 inserts and changes.
    ui::testing::WriteRights(dir_,
                             {{"001", "SUPERVISOR", "001"},
                              {"002", "ANA", "002"},
                              {"003", "BIA", "003"}},
                             {{"001", true, true, true, true, true},
                              {"002", true, false, false, false, false},
                              {"003", true, true, true, false, false}});
    ASSERT_TRUE(ui::AbreDbf(std::string(schema::kUsersTable), "US"));
    Write(dir_, "UNIDADE", {{{"ANO", Value::Text("2026")}}});
    Write(dir_, "PROCESSO",
          {{{"MODALIDADE", Value::Text("DISPENSA")},
            {"ANO", Value::Text("2026")},
            {"NUMERO", Value::Number(7)},
            {"OBJETO", Value::Text("COMPRA DE CANETAS AZUIS")},
            {"INICIO", D(2026, 3, 2)}},
           {{"MODALIDADE", Value::Text("CONVITE")},
            {"ANO", Value::Text("2026")},
            {"NUMERO", Value::Number(3)},
            {"COMPL", Value::Text("A")},
            {"OBJETO", Value::Text("REFORMA DA ESCOLA")},
            {"INICIO", D(2026, 4, 1)},
            {"PRIORIDADE", Value::Text("0")}}});
    Write(dir_, "POSICAO",
          {{{"MODALIDADE", Value::Text("DISPENSA")},
            {"ANO", Value::Text("2026")},
            {"NUMERO", Value::Number(7)},
            // Stored before the opening's row of the same day: the hour
            // puts it after.
            {"DATA", D(2026, 3, 2)},
            {"HORA", Value::Text("10:30")},
            {"HISTORICO", Value::Text("ACOSTAR DOCUMENTOS PENDENTES")},
            {"LUGAR", Value::Text("COMPRAS")}},
           {{"MODALIDADE", Value::Text("DISPENSA")},
            {"ANO", Value::Text("2026")},
            {"NUMERO", Value::Number(7)},
            {"DATA", D(2026, 3, 2)},
            {"HORA", Value::Text("09:00")},
            {"HISTORICO", Value::Text("AUTUAÇÃO DO PROCESSO LICITATÓRIO."_cp)}},
           {{"MODALIDADE", Value::Text("CONVITE")},
            {"ANO", Value::Text("2026")},
            {"NUMERO", Value::Number(3)},
            {"COMPL", Value::Text("A")},
            {"DATA", D(2026, 4, 1)},
            {"HORA", Value::Text("08:00")},
            {"HISTORICO", Value::Text("DE OUTRO PROCESSO")}}});
    auto &interp = expr::Interpreter::Get();
    runtime::BuildVocabularyLists(interp.names());
    interp.names().SetPublic("XANO", Value::Text("2026"));
    RegisterPosicao(interp.registry());
    term::TheKeyboard().SetKey(
        term::kKeyF10, [this](int) { shots_.push_back(backend_->DumpUtf8()); });
  }
  void TearDown() override {
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
    BrowserTest::TearDown();
  }
  void Run(std::vector<int> keys) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    Posicao();
    term::testing::ExpectEveryKeyRead();
  }
  std::string Row(size_t shot, int row) {
    std::istringstream in(shots_.at(shot));
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line); ++i) {
    }
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    return line;
  }
  void Dump(size_t shot) {
    for (int r = 0; r < 43; ++r)
      std::printf("%2d|%s|\n", r, Row(shot, r).c_str());
  }
  // Temporary index files in the data folder (the tests' temporary one).
  int TempBags() {
    int n = 0;
    DIR *d = opendir(dir_.c_str());
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name.rfind("TEMP", 0) == 0 && name.size() > 4 &&
          name.substr(name.size() - 4) == ".CDX")
        ++n;
    }
    closedir(d);
    return n;
  }
  // The progress rows of a process key prefix, "dd/mm/yy hh:mm HISTORICO
  // | LUGAR", in record order, read from the file.
  std::vector<std::string> Rows(const std::string &modality) {
    dbf::WorkAreas areas;
    areas.set_default_dir(dir_);
    EXPECT_TRUE(areas.Use("POSICAO", "P2").ok());
    dbf::WorkArea *a = areas.Current();
    std::vector<std::string> out;
    for ((void)a->GoTop(); !a->Eof(); (void)a->Skip(1)) {
      if (a->GetField("MODALIDADE")->text().rfind(modality, 0) != 0)
        continue;
      auto trim = [](std::string t) {
        while (!t.empty() && t.back() == ' ')
          t.pop_back();
        return t;
      };
      out.push_back(base::Dtoc(a->GetField("DATA")->date()) + " " +
                    a->GetField("HORA")->text() + " " +
                    trim(a->GetField("HISTORICO")->text()) + " | " +
                    trim(a->GetField("LUGAR")->text()));
    }
    (void)areas.CloseAll();
    return out;
  }
  std::vector<std::string> shots_;
};

// The key of DISPENSA 007/2026: the list stays on its first entry.
std::vector<int> Dispensa7() {
  return {term::kKeyEnter, '7', term::kKeyEnter, term::kKeyEnter,
          term::kKeyEnter};
}

TEST_F(PosicaoTest, KeyEntryAndHistoryGolden) {
  Login("001");
  std::vector<int> keys = {term::kKeyF10};
  for (int k : Dispensa7())
    keys.push_back(k);
  keys.push_back(term::kKeyF10);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(Row(0, 2), "┌─────┤ PROCESSO LICITATÓRIO ├─────┐");
  EXPECT_EQ(Row(0, 3), "│ ModalidadeDISPENSA              \x1F│");
  EXPECT_EQ(Row(0, 4), "│Nº   0  /2026                     │");
  EXPECT_EQ(Row(0, 42),
            "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA");
  // DISPENSA with the change right: the object beside the key, the
  // history from row 6, oldest first, only this process's rows.
  EXPECT_EQ(Row(1, 2), "┌─────┤ PROCESSO LICITATÓRIO ├─────┐┌────────────────┤ "
                       "OBJETO ├────────────────┐");
  EXPECT_NE(Row(1, 3).find("││COMPRA DE CANETAS AZUIS                   │"),
            std::string::npos);
  EXPECT_EQ(Row(1, 6), "┌─Andamento do Processo──────────────────────────────"
                       "──────────────────────────┐");
  EXPECT_EQ(Row(1, 7), "│DATA       HORA    SITUAÇÃO/POSIÇÃO/ANDAMENTO        "
                       "      LUGAR              │");
  EXPECT_EQ(Row(1, 9), "│02/03/26 │ 09:00 │ AUTUAÇÃO DO PROCESSO LICITATÓRIO."
                       "     │                    │");
  EXPECT_EQ(Row(1, 10), "│02/03/26 │ 10:30 │ ACOSTAR DOCUMENTOS PENDENTES    "
                        "      │ COMPRAS            │");
  EXPECT_EQ(Row(1, 11), "│         │       │                                 "
                        "      │                    │");
  EXPECT_EQ(Row(1, 40).rfind("└──", 0), 0u);
  EXPECT_EQ(Row(1, 41), " Insere Deleta     <┘Edita F2Imprime F3Filtro "
                        "F4Ordem F5Congela/Desc. Esc Saída");
  // The screen is back to 25 rows when it ends.
  EXPECT_EQ(term::TheScreen().Rows(), 25);
}

// CONVITE 003A: the third modality, the complement fills its field.
std::vector<int> Convite3A() {
  return {term::kKeyDown,  term::kKeyDown,
          term::kKeyEnter, '3',
          term::kKeyEnter, 'a',
          term::kKeyEnter};
}

TEST_F(PosicaoTest, DatesWindowWritesTheProcessThenThePriorityShows) {
  Login("003");
  std::vector<int> keys = Convite3A();
  for (int k :
       std::vector<int>{'0', '1', '0', '4', '2', '6', term::kKeyEnter, '1', '5',
                        '0', '4', '2', '6', '1', '4', '3', '0'})
    keys.push_back(k);
  keys.insert(keys.end(), {term::kKeyF10, term::kKeyEnter, term::kKeyF10,
                           term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(shots_.size(), 2u);
  // The priority notice over the window, then the history from row 9.
  EXPECT_NE(shots_[0].find("Este processo tem prioridade 0"),
            std::string::npos);
  EXPECT_NE(shots_[0].find("Dê a devida celeridade!"), std::string::npos);
  EXPECT_NE(shots_[0].find("PRIORIDADE"), std::string::npos);
  EXPECT_EQ(Row(1, 3), "│ ModalidadeCONVITE               \x1F││      "
                       "PUBLICAÇÃO DOU 01/04/26 E   /  /    │");
  EXPECT_EQ(Row(1, 4), "│Nº   3A /2026                     ││      SESSÃO "
                       "15/04/26 HORA 14:30          │");
  EXPECT_EQ(Row(1, 7), "│ REFORMA DA ESCOLA                                  "
                       "                          │");
  EXPECT_EQ(Row(1, 9).rfind("┌─Andamento do Processo", 0), 0u);
  EXPECT_EQ(Row(1, 12).rfind("│01/04/26 │ 08:00 │ DE OUTRO PROCESSO", 0), 0u);
  EXPECT_EQ(Row(1, 42), "                  Data da movimentação ou estágio do "
                        "processo");
  // Written under the process's lock and committed: another open reads it.
  dbf::WorkAreas areas;
  areas.set_default_dir(dir_);
  ASSERT_TRUE(areas.Use("PROCESSO", "P2").ok());
  ASSERT_TRUE(areas.Current()->GoTo(2).ok());
  EXPECT_EQ(areas.Current()->GetField("PUBLICACAO")->date(),
            base::Date::FromYmd(2026, 4, 1));
  EXPECT_TRUE(areas.Current()->GetField("PUBLICACA2")->date().empty());
  EXPECT_EQ(areas.Current()->GetField("SESSAO")->date(),
            base::Date::FromYmd(2026, 4, 15));
  EXPECT_EQ(areas.Current()->GetField("SESSAOHORA")->text(), "14:30");
  (void)areas.CloseAll();
}

// Esc in the dates window leaves the screen: the key after it is never
// read, nothing is written and the screen is back to 25 rows.
TEST_F(PosicaoTest, EscInTheDatesWindowLeavesTheScreen) {
  Login("003");
  std::vector<int> keys = Convite3A();
  keys.insert(keys.end(), {'0', '1', '0', '4', '2', '6', term::kKeyEsc,
                           term::kKeyF10});
  term::TheKeyboard().Clear();
  backend_->FeedKeys(keys);
  backend_->KeysMeantToStay({term::kKeyF10});
  Posicao();
  EXPECT_EQ(backend_->PendingKeys(), 1);  // the F10 after the Esc
  EXPECT_TRUE(shots_.empty());
  EXPECT_EQ(term::TheScreen().Rows(), 25);
  dbf::WorkAreas areas;
  areas.set_default_dir(dir_);
  ASSERT_TRUE(areas.Use("PROCESSO", "P2").ok());
  ASSERT_TRUE(areas.Current()->GoTo(2).ok());
  EXPECT_TRUE(areas.Current()->GetField("PUBLICACAO")->date().empty());
  (void)areas.CloseAll();
  term::testing::ExpectEveryKeyRead();
}

TEST_F(PosicaoTest, ConsultOnlyUserSeesNoDatesAndCannotInsert) {
  Login("002");
  std::vector<int> keys = Convite3A();
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyIns, term::kKeyF10,
                           term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(shots_[0].find("DATAS"), std::string::npos);
  EXPECT_NE(Row(0, 2).find("┤ OBJETO ├"), std::string::npos);
  EXPECT_NE(Row(0, 3).find("││REFORMA DA ESCOLA"), std::string::npos);
  EXPECT_EQ(Rows("CONVITE").size(), 1u);
  // A DISPENSA without the change right: the history from row 9 as well.
  keys = Dispensa7();
  keys.insert(keys.end(), {term::kKeyF10, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(Row(1, 6), "");
  EXPECT_EQ(Row(1, 9).rfind("┌─Andamento do Processo", 0), 0u);
}

TEST_F(PosicaoTest, NewRowWalksTheCellsWithTheStageList) {
  Login("003");
  std::vector<int> keys = Dispensa7();
  // Ins: date and hour kept, the stage list (DISPENSA: 14 stages), the
  // second stage, a sector, then Esc ends the walk.
  keys.insert(keys.end(),
              {term::kKeyIns, term::kKeyEnter, term::kKeyEnter, term::kKeySpace,
               term::kKeyF10, term::kKeyDown, term::kKeyEnter});
  for (char c : std::string("juridico"))
    keys.push_back(c);
  keys.insert(keys.end(),
              {term::kKeyEnter, term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  EXPECT_EQ(Rows("DISPENSA"),
            (std::vector<std::string>{
                "02/03/26 10:30 ACOSTAR DOCUMENTOS PENDENTES | COMPRAS",
                "02/03/26 09:00 AUTUAÇÃO DO PROCESSO LICITATÓRIO. | "_cp,
                "04/05/26 10:00 CORRIGIR PROCESSO ADMINISTRATIVO | JURIDICO"}));
  ASSERT_EQ(shots_.size(), 1u);
  // The list field stands one column left of the history cell of the new
  // row (row 11); opened, it shows the 14 stages of direct contracting.
  EXPECT_EQ(Row(0, 11), "│04/05/26 │ 10:00 │CORRIGIR TERMO DE REFERÊNCIA     "
                        "                   \x1F       │");
  EXPECT_EQ(Row(0, 13), "│         │       ││CORRIGIR TERMO DE REFERÊNCIA   "
                        "                    │       │");
  EXPECT_EQ(Row(0, 26), "│         │       ││PROCESSO CONCLUSO E ARQUIVADO  "
                        "                    │       │");
  EXPECT_EQ(Row(0, 27).rfind("│         │       │└───", 0), 0u);
}

// A new row of a process with a complement carries the whole key: it is
// CONVITE 003A's, not CONVITE 003's.
TEST_F(PosicaoTest, NewRowCarriesTheProcessComplement) {
  Login("003");
  std::vector<int> keys = Convite3A();
  // The dates window filled, the priority notice passed; Ins, date and
  // hour kept, Esc at the history cell.
  for (int k : std::vector<int>{'0', '1', '0', '4', '2', '6', term::kKeyEnter,
                                '1', '5', '0', '4', '2', '6', '1', '4', '3',
                                '0', term::kKeyEnter, term::kKeyIns,
                                term::kKeyEnter, term::kKeyEnter,
                                term::kKeyEsc, term::kKeyEsc, term::kKeyEsc,
                                term::kKeyEsc, term::kKeyEsc})
    keys.push_back(k);
  Run(keys);
  dbf::WorkAreas areas;
  areas.set_default_dir(dir_);
  ASSERT_TRUE(areas.Use("POSICAO", "P2").ok());
  dbf::WorkArea *a = areas.Current();
  std::vector<std::string> compl_;
  for ((void)a->GoTop(); !a->Eof(); (void)a->Skip(1)) {
    if (a->GetField("MODALIDADE")->text().rfind("CONVITE", 0) == 0)
      compl_.push_back(a->GetField("COMPL")->text());
  }
  (void)areas.CloseAll();
  EXPECT_EQ(compl_, (std::vector<std::string>{"A", "A"}));
}

TEST_F(PosicaoTest, StageTypedByHandAndEscLeavesItUnchanged) {
  Login("003");
  // The history cell of the first row: Esc at the list, the text typed.
  std::vector<int> keys = Dispensa7();
  keys.insert(keys.end(), {term::kKeyRight, term::kKeyRight, term::kKeyEnter,
                           term::kKeyEsc, term::kKeyCtrlY});
  for (char c : std::string("parado"))
    keys.push_back(c);
  keys.push_back(term::kKeyEnter);
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  EXPECT_EQ(Rows("DISPENSA")[1], "02/03/26 09:00 PARADO | ");
  keys = Dispensa7();
  keys.insert(keys.end(),
              {term::kKeyRight, term::kKeyRight, term::kKeyEnter, term::kKeyEsc,
               'x', term::kKeyEsc, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  EXPECT_EQ(Rows("DISPENSA")[1], "02/03/26 09:00 PARADO | ");
}

TEST_F(PosicaoTest, StageIsWrittenOnlyUnderTheRowsLock) {
  Login("003");
  dbf::testing::Pipe locked, done;
  testpeers::Child holder_guard;
  pid_t holder = holder_guard.Fork();
  if (holder == 0) {
    dbf::WorkAreas areas;
    areas.set_default_dir(dir_);
    if (!areas.Use("POSICAO", "P2").ok())
      _exit(2);
    if (!areas.Current()->LockRecord(2, true).ok())
      _exit(3);
    locked.Send();
    done.Receive();
    _exit(0);
  }
  ASSERT_EQ(locked.Receive(), 'x');
  // The first stage is picked; the row stays locked by the other
  // workstation and Esc at the in-use box gives up. The box comes after the
  // retries and waits a few seconds after its key, all of which would take
  // keys typed ahead: the clerk's keys come as the screen asks for them.
  // Esc then leaves the history and the process window.
  std::vector<int> keys = Dispensa7();
  keys.insert(keys.end(), {term::kKeyRight, term::kKeyRight, term::kKeyEnter,
                           term::kKeyEnter});
  term::TheKeyboard().Clear();
  backend_->FeedKeys(keys);
  double now = base::Clock::Seconds();
  backend_->FeedKeyAt(now + 3, term::kKeyEsc);
  backend_->FeedKeyAt(now + 10, term::kKeyEsc);
  backend_->FeedKeyAt(now + 11, term::kKeyEsc);
  Posicao();
  EXPECT_EQ(backend_->PendingKeys(), 0);
  done.Send();
  EXPECT_EQ(dbf::testing::WaitChild(holder), 0);
  EXPECT_EQ(Rows("DISPENSA")[1],
            "02/03/26 09:00 AUTUAÇÃO DO PROCESSO LICITATÓRIO. | "_cp);
}

TEST_F(PosicaoTest, TemporaryOrderLivesOnlyForItsPass) {
  Login("001");
  std::vector<int> bags_seen;
  term::TheKeyboard().SetKey(term::kKeyF9,
                             [&](int) { bags_seen.push_back(TempBags()); });
  std::vector<int> keys = Dispensa7();
  keys.insert(keys.end(), {term::kKeyF9, term::kKeyEsc, term::kKeyF9});
  // A second pass over another process.
  for (int k : Convite3A())
    keys.push_back(k);
  keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEnter, term::kKeyEnter,
                           term::kKeyEnter, term::kKeyEnter, term::kKeyF9,
                           term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  term::TheKeyboard().SetKey(term::kKeyF9, nullptr);
  EXPECT_EQ(bags_seen, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(TempBags(), 0);
  EXPECT_EQ(ui::TheWorkAreas().Find("POS")->OrdCount(), 1);
  // A later writer of the table is not held by the closed order.
  dbf::WorkArea *pos = ui::TheWorkAreas().Find("POS");
  ASSERT_TRUE(pos->GoTop().ok());
  ASSERT_TRUE(pos->Lock(true).ok());
  ASSERT_TRUE(pos->PutField("LUGAR", Value::Text("ARQUIVO")).ok());
  ASSERT_TRUE(pos->Unlock().ok());
}

TEST_F(PosicaoTest, F2PrintsTheHistoryOfTheProcess) {
  Login("001");
  // The print front end with a DORVA that keeps the spool, and the history
  // report; no printer scheduler answers.
  setenv("CUPS_SERVER", "127.0.0.1:9", 1);
  std::string temp = dir_ + "/tmp/";
  mkdir(temp.c_str(), 0700);
  auto &interp = expr::Interpreter::Get();
  interp.names().SetPublic("XTEMP", Value::Text(temp));
  print::RegisterPrintFrontEnd(interp.registry());
  reports::RegisterReports(interp.registry());
  std::string spool;
  interp.registry().Register("DORVA", [&spool](expr::Args a) {
    std::string file = a.size() > 0 && a[0].is_text() ? a[0].text() : "";
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    spool = ss.str();
    ::unlink(file.c_str());
    return Result<Value>(Value());
  });
  std::vector<int> keys = Dispensa7();
  keys.insert(keys.end(), {term::kKeyF2, '2', term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  unsetenv("CUPS_SERVER");
  EXPECT_NE(spool.find("HISTÓRICO DO PROCESSO DE DISPENSA 007/2026"_cp),
            std::string::npos);
  EXPECT_NE(spool.find("ACOSTAR DOCUMENTOS PENDENTES"), std::string::npos);
  EXPECT_NE(spool.find("FINAL DO RELATÓRIO."_cp), std::string::npos);
  rmdir(temp.c_str());
}

// The history shows the rows of the process's whole key only: rows of the
// same number under another modality or another year stay out.
TEST_F(PosicaoTest, HistoryHoldsOnlyTheRowsOfTheWholeKey) {
  {
    dbf::WorkAreas areas;
    areas.set_default_dir(dir_);
    ASSERT_TRUE(areas.Use("POSICAO", "P2").ok());
    dbf::WorkArea *a = areas.Current();
    for (auto [modality, year] :
         {std::pair{"CONVITE", "2026"}, {"DISPENSA", "2025"}}) {
      ASSERT_TRUE(a->Append(true).ok());
      ASSERT_TRUE(a->PutField("MODALIDADE", Value::Text(modality)).ok());
      ASSERT_TRUE(a->PutField("ANO", Value::Text(year)).ok());
      ASSERT_TRUE(a->PutField("NUMERO", Value::Number(7)).ok());
      ASSERT_TRUE(a->PutField("DATA", D(2026, 3, 3)).ok());
      ASSERT_TRUE(a->PutField("HORA", Value::Text("11:00")).ok());
      ASSERT_TRUE(
          a->PutField("HISTORICO", Value::Text("DE OUTRA CHAVE")).ok());
      ASSERT_TRUE(a->Unlock().ok());
    }
    (void)areas.CloseAll();
  }
  Login("001");
  std::vector<int> keys = Dispensa7();
  keys.insert(keys.end(), {term::kKeyF10, term::kKeyEsc, term::kKeyEsc});
  Run(keys);
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(Row(0, 9), "│02/03/26 │ 09:00 │ AUTUAÇÃO DO PROCESSO LICITATÓRIO."
                       "     │                    │");
  EXPECT_EQ(Row(0, 10), "│02/03/26 │ 10:30 │ ACOSTAR DOCUMENTOS PENDENTES    "
                        "      │ COMPRAS            │");
  EXPECT_EQ(Row(0, 11), "│         │       │                                 "
                        "      │                    │");
}

// The key entry's modality list in its colours: the caption with its hot
// letter, the current modality with the focus.
TEST_F(PosicaoTest, ModalityListInItsColours) {
  Login("001");
  std::vector<std::string> colours;
  term::TheKeyboard().SetKey(term::kKeyF11, [&](int) {
    for (int c : {2, 3, 12})
      colours.push_back(backend_->ColourAt(3, c));
  });
  Run({term::kKeyF11, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  EXPECT_EQ(colours, (std::vector<std::string>{"GR+/W", "W+/W", "W/N"}));
}

} // namespace
} // namespace vendarim::processes
