// The process editor on real tables: the edit counter between two
// workstations (a forked process loads and saves while this one edits),
// the counter's wrap, the numbers' canonical form, and the cascade delete
// with a related row held by another process.

#include "processes/altera.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dbf/dbf_test_util.h"
#include "peers/child.h"
#include "processes/cadastro_test_util.h"
#include "processes/consulta.h"
#include "runtime/record_test_util.h"
#include "term/key_script_check.h"

namespace vendarim::processes::testing {
namespace {

using namespace vendarim::literals;
using dbf::testing::Pipe;
using dbf::testing::WaitChild;

class AlteraTest : public CadastroTest {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    auto& interp = expr::Interpreter::Get();
    interp.names().SetPublic("XANO", Value::Text("2026"));
    RegisterAltera(interp.registry());
    RegisterConsultaHelpers(interp.registry());
    AddNamedUser("002", "BIA", "BIA SOUZA LIMA", "COMPRAS");
    AddProcess(Modality("DISPENSA"), "2026", 5);
    SetProcess({{"TIPO", Value::Text("MENOR PREÇO"_cp)},
                {"OBJETO", Value::Text("CANETAS")},
                {"PROCESSO", Value::Text("12342026")},
                {"SIGN", Value::Number(0)}});
  }
  // Changes fields of the process DISPENSA 005/2026 on the file.
  void SetProcess(std::vector<std::pair<std::string, Value>> fields) {
    dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
    ASSERT_TRUE(pro->SetOrder("PROC").ok());
    ASSERT_TRUE(pro->Seek(Value::Text(Key5())).ok());
    ASSERT_TRUE(pro->Found());
    ASSERT_TRUE(pro->Lock().ok());
    for (auto& [f, v] : fields) ASSERT_TRUE(pro->PutField(f, v).ok()) << f;
    ASSERT_TRUE(pro->Unlock().ok());
    ASSERT_TRUE(pro->Commit().ok());
  }
  static std::string Key5() { return Modality("DISPENSA") + "2026005 "; }
  static std::vector<int> KeyEntry() {
    return {term::kKeyEnter, '5', term::kKeyEnter, term::kKeyEnter,
            term::kKeyEnter};
  }
  void RunAltera(std::vector<int> keys) {
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    Altera();
    term::testing::ExpectEveryKeyRead();
  }
  Row Process() {
    for (auto& r : Live("PROCESSO"))
      if (r.Get("NUMERO").number() == 5) return r;
    ADD_FAILURE() << "no process";
    return {};
  }
};

TEST(AlteraCounter, WrapsAfter99) {
  EXPECT_EQ(NextSign(0), 1);
  EXPECT_EQ(NextSign(41), 42);
  EXPECT_EQ(NextSign(98), 99);
  EXPECT_EQ(NextSign(99), 0);
}

TEST(AlteraNumbers, OneCanonicalFormNeverCut) {
  struct Case {
    std::string stored, form, saved15;
  };
  for (const Case& c : std::vector<Case>{
           {"       12342026", " 12342026", "       12342026"},
           {"12342026", " 12342026", "       12342026"},
           {"     123452026", "123452026", "      123452026"},
           {"  1234567890123", "1234567890123", "  1234567890123"},
           {"", "         ", "               "}}) {
    EXPECT_EQ(FormNumber(c.stored), c.form) << c.stored;
    EXPECT_EQ(CanonicalNumber(c.form, 15), c.saved15) << c.stored;
  }
  // The form's "@R 99999/9999" text comes back without the slash.
  EXPECT_EQ(CanonicalNumber(" 1234/2026", 10), "  12342026");
}

// Both workstations load DISPENSA 005; the other one saves first; this
// one's "Sim" is refused naming the other's user, and nothing is written.
TEST_F(AlteraTest, EditCounterRefusesTheEarlierLoad) {
  int child_status = -1;
  term::TheKeyboard().SetKey(term::kKeyF11, [&](int) {
    testpeers::Child child;
    pid_t pid = child.Fork();
    if (pid == 0) {
      // The other workstation: tables of its own, user 002, load and save.
      (void)ui::TheWorkAreas().CloseAll();
      tui::SetErrorHandler([](const Status&) { _exit(3); });
      term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
      term::TheKeyboard().Clear();
      while (backend_->PendingKeys() > 0) term::TheKeyboard().Inkey();
      LogInAs("002");
      std::vector<int> keys = KeyEntry();
      keys.insert(keys.end(), {term::kKeyEsc, 'S', term::kKeyEsc});
      backend_->FeedKeys(keys);
      const int starved = backend_->starved_reads();
      Altera();
      (void)ui::TheWorkAreas().CloseAll();
      // The test's check of the key script does not run in this process.
      _exit(backend_->starved_reads() == starved ? 0 : 4);
    }
    child_status = WaitChild(pid);
  });
  // The users table stands on the logged-in user, as the main menu leaves
  // it: the refusal must find the other user itself.
  ASSERT_TRUE(ui::TheWorkAreas().Find("US")->SetOrder("CODIGO").ok());
  ASSERT_TRUE(
      ui::TheWorkAreas().Find("US")->Seek(Value::Text("001")).ok());
  std::vector<int> keys = KeyEntry();
  keys.insert(keys.end(), {term::kKeyF11, term::kKeyEsc, 'S', term::kKeyF12,
                           term::kKeyEnter});
  RunAltera(keys);
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  EXPECT_EQ(child_status, 0);
  ASSERT_EQ(snapshots_.size(), 1u);
  std::string expected = "O registro que você editou foi alterado por BIA "_cp;
  bool named = false;
  for (const auto& row : snapshots_[0].rows) {
    if (row.find(expected) != std::string::npos) named = true;
  }
  EXPECT_TRUE(named);
  EXPECT_TRUE(snapshots_[0].Shows(" NO "));
  Row p = Process();
  EXPECT_EQ(p.Get("SIGN").number(), 2);  // raised by both loads
  EXPECT_EQ(p.Get("LAST_USER").text(), "002");
  // The other's save wrote the canonical number; this one wrote nothing.
  EXPECT_EQ(p.Get("PROCESSO").text(), "       12342026");
}

// A counter at 99 wraps to 0 at the load and the process is saved.
// Without the change right, outside user "001", the editor refuses at
// once; the process key typed next loads nothing (the edit counter stays).
TEST_F(AlteraTest, WithoutTheChangeRightTheEditorSaysAccessDenied) {
  AddGroup("002", true, true, false, true, true);
  AddUser("003", "CAIO", "002");
  LogInAs("003");
  // Enter closes the alert; the box after it closes by itself and the
  // screen returns (an editor opened wrongly would find no key left).
  RunAltera({term::kKeyF12, term::kKeyEnter});
  ASSERT_GE(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("ACESSO NEGADO"));
  EXPECT_EQ(Process().Get("SIGN").number(), 0);
  EXPECT_EQ(Process().Get("OBJETO").text().substr(0, 8), "CANETAS ");
}

TEST_F(AlteraTest, CounterAt99WrapsAndSaves) {
  SetProcess({{"SIGN", Value::Number(99)}});
  std::vector<int> keys = KeyEntry();
  keys.insert(keys.end(), {term::kKeyEsc, 'S', term::kKeyEsc});
  RunAltera(keys);
  Row p = Process();
  EXPECT_EQ(p.Get("SIGN").number(), 0);
  EXPECT_EQ(p.Get("PROCESSO").text(), "       12342026");
  EXPECT_EQ(base::AllTrim(p.Get("OBJETO").text()), "CANETAS");
}

// Leaving ("Sai") after loading still leaves the user's stamp.
TEST_F(AlteraTest, LoadingStampsTheUser) {
  LogInAs("002");
  std::vector<int> keys = KeyEntry();
  keys.insert(keys.end(), {term::kKeyEsc, term::kKeyF12, 'S', term::kKeyEsc});
  RunAltera(keys);
  Row p = Process();
  EXPECT_EQ(p.Get("SIGN").number(), 1);
  EXPECT_EQ(p.Get("LAST_USER").text(), "002");
}

// The lots answer looks at the lots' own key tag even when a temporary
// lots order of another process is in force.
TEST_F(AlteraTest, LotsAnswerIgnoresAnEarlierPassOrder) {
  AddLot(Key5(), 1, "LOTE UM");
  AddProcess(Modality("DISPENSA"), "2026", 6);
  // While the key is read, another process's lots order is put in force,
  // as an earlier pass of a form leaves it.
  term::TheKeyboard().SetKey(term::kKeyF11, [](int) {
    ASSERT_TRUE(MakeLotsOrder(Modality("DISPENSA") + "2026006 "));
  });
  std::vector<int> keys = {term::kKeyF11};
  for (int k : KeyEntry()) keys.push_back(k);
  keys.insert(keys.end(), {term::kKeyF12, term::kKeyEsc, 'S', term::kKeyEsc});
  RunAltera(keys);
  term::TheKeyboard().SetKey(term::kKeyF11, nullptr);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(14, 71, 1), "S");
  EXPECT_EQ(snapshots_[0].Text(14, 58, 12), "LOTES? (S/N)");
}

// The responsible's CPF of a direct contracting passes the same check as
// in the opening form: wrong check digits are refused with the CPF alert,
// and Esc after the refusal keeps the stored CPF.
TEST_F(AlteraTest, ResponsibleCpfMustPassItsCheckDigits) {
  AddActivity(3, "INFORMATICA", 7, "SUPRIMENTOS");
  struct Case {
    const char* typed;
    bool refused;
  };
  for (const Case& c : {Case{"12398224725", true}, Case{"52998224725", false}}) {
    SCOPED_TRACE(c.typed);
    snapshots_.clear();
    SetProcess({{"SRP", Value::Text("N")},
                {"IMEDIATA", Value::Text("S")},
                {"GRUPO", Value::Number(3)},
                {"SUBGRUPO", Value::Number(7)},
                {"RESPCPF", Value::Text(std::string(11, ' '))}});
    std::vector<int> keys = KeyEntry();
    // Every field of the form up to the CPF, the last one.
    for (int i = 0; i < 25; ++i) keys.push_back(term::kKeyEnter);
    for (char d : std::string(c.typed)) keys.push_back(d);
    keys.insert(keys.end(), {term::kKeyEnter, term::kKeyF12});
    if (c.refused) keys.insert(keys.end(), {term::kKeyEnter, term::kKeyEsc});
    keys.insert(keys.end(), {'S', term::kKeyEsc});
    RunAltera(keys);
    ASSERT_FALSE(snapshots_.empty());
    EXPECT_EQ(snapshots_[0].Shows("Digite um CPF válido!"_cp), c.refused);
    EXPECT_EQ(Process().Get("RESPCPF").text(),
              c.refused ? std::string(11, ' ') : std::string(c.typed));
  }
}

// Confirming every field of the form unchanged saves the record as it was
// loaded: each field the form shows comes back as the table held it; only
// the edit counter and the user's stamp move on.
TEST_F(AlteraTest, EveryFieldConfirmedUnchangedSavesTheRecordAsLoaded) {
  AddActivity(3, "INFORMATICA", 7, "SUPRIMENTOS");
  SetProcess({{"PROCESSO", Value::Text("       12342026")},
              {"PROTOCOLO", Value::Text("  55552025")},
              {"REQUERENTE", Value::Text("ALMOXARIFADO")},
              {"PREEMPENHO", Value::Text("2026NE0007")},
              {"PI", Value::Text("PI0001")},
              {"ND", Value::Text("339030")},
              {"PIPPS", Value::Text("PS0002")},
              {"NDPPS", Value::Text("339039")},
              {"FULCRO", Value::Text("ART. 75, II")},
              {"RESPNOME", Value::Text("MARIA DA SILVA")},
              {"RESPCPF", Value::Text("52998224725")},
              {"SRP", Value::Text("N")},
              {"IMEDIATA", Value::Text("S")},
              {"GRUPO", Value::Number(3)},
              {"SUBGRUPO", Value::Number(7)}});
  LogInAs("002");
  auto is_ours = [](const runtime::testing::StoredRecord& r) {
    for (size_t i = 0; i < r.fields.size(); ++i)
      if (r.fields[i].name == "NUMERO") return r.values[i].number() == 5;
    return false;
  };
  runtime::testing::ExpectedRecord expected;
  for (const auto& r : runtime::testing::LiveRecords(dir_, "PROCESSO")) {
    if (!is_ours(r)) continue;
    for (size_t i = 0; i < r.fields.size(); ++i)
      expected.emplace_back(r.fields[i].name, r.values[i]);
  }
  ASSERT_FALSE(expected.empty());
  std::vector<int> keys = KeyEntry();
  // Every field of the form, the responsible's CPF the last one.
  for (int i = 0; i < 26; ++i) keys.push_back(term::kKeyEnter);
  keys.insert(keys.end(), {term::kKeyF12, 'S', term::kKeyEsc});
  RunAltera(keys);
  // The form as the confirmation finds it: the responsible's row shows
  // what was loaded.
  ASSERT_FALSE(snapshots_.empty());
  EXPECT_EQ(snapshots_[0].Text(33, 0, 80),
            "│ Responsável: "_cp + std::string("MARIA DA SILVA") +
                std::string(19, ' ') + "  CPF........: 529.982.247-25  " +
                "│"_cp);
  int saved = 0;
  for (const auto& r : runtime::testing::LiveRecords(dir_, "PROCESSO")) {
    if (!is_ours(r)) continue;
    ++saved;
    EXPECT_TRUE(runtime::testing::RecordIs(
        r, runtime::testing::Joined(expected, {{"SIGN", 1},
                                               {"LAST_USER", "002"}})));
  }
  EXPECT_EQ(saved, 1);
}

// The edit form's windows, labels and stored values where the opening
// form's layout puts them, the confirmation line and its buttons.
TEST_F(AlteraTest, FormLayout) {
  SetProcess({{"PROTOCOLO", Value::Text("  55552025")},
              {"REQUERENTE", Value::Text("ALMOXARIFADO")},
              {"SRP", Value::Text("N")},
              {"IMEDIATA", Value::Text("S")}});
  std::vector<int> keys = KeyEntry();
  keys.insert(keys.end(), {term::kKeyF12, term::kKeyEsc, term::kKeyF12,
                           term::kKeyEsc, term::kKeyEsc});
  RunAltera(keys);
  ASSERT_EQ(snapshots_.size(), 2u);
  const auto& f = snapshots_[0];
  struct Cell {
    int row, col;
    const char* text;
  };
  for (const Cell& c : std::vector<Cell>{
           {4, 15, "Início: "},
           {4, 33, "SRP? N"},
           {4, 66, "Imediata? S"},
           {7, 2, "Nº  1234/2026"},
           {7, 21, "Protocolo  5555/2025"},
           {7, 42, "Requerente: ALMOXARIFADO"},
           {10, 2, "Pré-empenho:"},
           {10, 28, "PI:"},
           {10, 43, "ND:"},
           {13, 2, "Descrição: CANETAS"},
           {14, 2, "Valor estimado: R$"},
           {14, 35, "Qtd."},
           {14, 58, "LOTES? (S/N) N"},
           {24, 2, "Grupo........:"},
           {25, 2, "Especialidade:"},
           {28, 2, "[ ] Proposta/Participação"},
           {29, 2, "[ ] Contrato"},
       }) {
    std::string want = base::Utf8ToCp850(c.text);
    EXPECT_EQ(f.Text(c.row, c.col, want.size()), want) << c.text;
  }
  for (const char* title : {"PROCESSO ADMINISTRATIVO", "DOTAÇÃO ORÇAMENTÁRIA",
                            "OBJETO", "ESPECIALIDADE", "EXIGÊNCIA DE GARANTIA",
                            "FUNDAMENTAÇÃO DA DISPENSA"}) {
    EXPECT_TRUE(f.Shows(base::Utf8ToCp850(title))) << title;
  }
  EXPECT_EQ(f.screen_rows, 43);
  const auto& confirm = snapshots_[1];
  EXPECT_EQ(confirm.Text(42, 0, 80),
            " Sim=Grava. Não=Corrige novamente. Deleta=apaga licitação. "
            "Sai=sai do cadastro. "_cp);
  EXPECT_EQ(confirm.Colour(42, 0), "W+/BG");
  EXPECT_TRUE(confirm.Shows("CONFIRMA DADOS?"));
  EXPECT_TRUE(confirm.Shows("Sim"));
  EXPECT_TRUE(confirm.Shows("Deleta"));
  EXPECT_TRUE(confirm.Shows("Sai"));
}

// The edit form as the clerk leaves the activity group for the subgroup:
// the whole screen, text and colours, with the code and name the group's
// check wrote again in the form's colour.
TEST_F(AlteraTest, FormAfterTheGroupCheck) {
  AddActivity(3, "INFORMATICA", 7, "SUPRIMENTOS");
  SetProcess({{"SRP", Value::Text("N")},
              {"IMEDIATA", Value::Text("S")},
              {"GRUPO", Value::Number(3)},
              {"SUBGRUPO", Value::Number(7)}});
  std::vector<int> keys = KeyEntry();
  // Every field up to the group, then past it.
  keys.insert(keys.end(), 20, term::kKeyEnter);
  keys.insert(keys.end(), {term::kKeyF12, term::kKeyEsc, term::kKeyEsc,
                           term::kKeyEsc});
  RunAltera(keys);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(24, 2, 29), "Grupo........:  3 INFORMATICA");
  ExpectScreenGolden(snapshots_[0], "altera_after_group");
  EXPECT_EQ(Process().Get("SIGN").number(), 1);
}

// A key without a process is refused with "NÃO EXISTE!" and asked again:
// the number typed next opens that process.
TEST_F(AlteraTest, AMissingKeyIsAskedAgain) {
  std::vector<int> keys = {term::kKeyEnter, '7', term::kKeyEnter,
                           term::kKeyEnter, term::kKeyEnter, term::kKeyF12,
                           term::kKeyEnter, term::kKeyEnter, term::kKeyCtrlY,
                           '5', term::kKeyEnter, term::kKeyEnter,
                           term::kKeyEnter, term::kKeyEsc, 'S', term::kKeyEsc};
  RunAltera(keys);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("NÃO EXISTE!"_cp));
  EXPECT_EQ(Process().Get("SIGN").number(), 1);
  EXPECT_EQ(term::TheScreen().Rows(), 25);
}

// A PREGÃO's proposal guarantee cannot be entered: the space typed on
// the first box reached checks the contract guarantee.
TEST_F(AlteraTest, APregaoSkipsTheProposalGuarantee) {
  AddActivity(1, "MATERIAL DE CONSUMO", 1, "PAPELARIA");
  AddProcess(Modality("PREGÃO ELETRÔNICO"), "2026", 9);
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  ASSERT_TRUE(pro->Lock().ok());
  for (auto& [f, v] : std::vector<std::pair<std::string, Value>>{
           {"SRP", Value::Text("N")}, {"IMEDIATA", Value::Text("N")},
           {"GRUPO", Value::Number(1)}, {"SUBGRUPO", Value::Number(1)},
           {"TIPO", Value::Text("MENOR PREÇO"_cp)}, {"SIGN", Value::Number(0)}})
    ASSERT_TRUE(pro->PutField(f, v).ok()) << f;
  ASSERT_TRUE(pro->Unlock().ok());
  ASSERT_TRUE(pro->Commit().ok());
  std::vector<int> keys = {'P', 'P', term::kKeyEnter, '9', term::kKeyEnter,
                           term::kKeyEnter, term::kKeyEnter};
  // Every field up to the guarantees as loaded, then a space on the box
  // the cursor reaches.
  keys.insert(keys.end(), 21, term::kKeyEnter);
  // The space, Enter past the last field, "Sim", Esc at the key entry.
  keys.insert(keys.end(), {' ', term::kKeyF12, term::kKeyEnter,
                           term::kKeyEnter, term::kKeyEsc});
  RunAltera(keys);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_EQ(snapshots_[0].Text(28, 2, 3), "[ ]");
  EXPECT_EQ(snapshots_[0].Text(29, 2, 3), "[X]");
  Row p;
  for (auto& r : Live("PROCESSO"))
    if (r.Get("NUMERO").number() == 9) p = r;
  EXPECT_FALSE(p.Get("GRTPROP").logical());
  EXPECT_TRUE(p.Get("GRTCTR").logical());
  EXPECT_EQ(p.Get("SIGN").number(), 1);
}

class CascadeTest : public AlteraTest {
 protected:
  void SetUp() override {
    AlteraTest::SetUp();
    std::string m = Modality("DISPENSA");
    AddLot(Key5(), 1, "LOTE UM");
    auto row = [&](const char* file, const char* alias, const char* compl_,
                   std::vector<std::pair<std::string, Value>> more = {}) {
      std::vector<std::pair<std::string, Value>> f = {
          {"MODALIDADE", Value::Text(m)},
          {"ANO", Value::Text("2026")},
          {"NUMERO", Value::Number(5)},
          {"COMPL", Value::Text(compl_)}};
      f.insert(f.end(), more.begin(), more.end());
      AddRecord(file, alias, f);
    };
    row("EMPRESAS", "EMP", " ", {{"CNPJ", Value::Text("11222333000181")}});
    row("EMPRESAS", "EMP", " ", {{"CNPJ", Value::Text("11444777000161")}});
    row("POSICAO", "POS", " ");
    row("COMISSAO", "COM", " ");
    row("PEDIDO", "PED", " ");
    row("PEDIDO", "PED", "A");  // belongs to 005A
    row("CADLIC", "LIC", " ");
  }
  int Count(const char* table) { return static_cast<int>(Live(table).size()); }
};

TEST_F(CascadeTest, LockedRowKeepsTheProcessUntilASecondTry) {
  // Another workstation holds the second participant row.
  Pipe ready, release;
  testpeers::Child holder_guard;
  pid_t holder = holder_guard.Fork();
  if (holder == 0) {
    (void)ui::TheWorkAreas().CloseAll();
    dbf::WorkAreas other;
    other.set_default_dir(dir_);
    if (!other.Use("EMPRESAS", "X").ok()) _exit(2);
    dbf::WorkArea* x = other.Current();
    if (!x->GoTo(2).ok() || !x->Lock().ok()) _exit(3);
    ready.Send();
    release.Receive();
    (void)x->Unlock();
    _exit(0);
  }
  ASSERT_EQ(ready.Receive(), 'x');
  std::vector<int> keys = KeyEntry();
  keys.insert(keys.end(), {term::kKeyEsc, 'D', 'S', term::kKeyF12,
                           term::kKeyEnter, term::kKeyEsc});
  RunAltera(keys);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("EMPRESAS (1)"));
  EXPECT_EQ(Count("PROCESSO"), 1);
  EXPECT_EQ(Count("EMPRESAS"), 1);
  EXPECT_EQ(Count("LOTES"), 0);
  EXPECT_EQ(Count("POSICAO"), 0);
  // The interested companies go only with the process record.
  EXPECT_EQ(Count("CADLIC"), 1);
  EXPECT_EQ(Count("COMISSAO"), 0);
  ASSERT_EQ(Count("PEDIDO"), 1);
  EXPECT_EQ(Live("PEDIDO")[0].Get("COMPL").text(), "A");
  release.Send();
  EXPECT_EQ(WaitChild(holder), 0);
  // The second try finishes.
  snapshots_.clear();
  keys = KeyEntry();
  keys.insert(keys.end(),
              {term::kKeyEsc, 'D', 'S', term::kKeyF12, term::kKeyEsc});
  RunAltera(keys);
  EXPECT_EQ(Count("PROCESSO"), 0);
  EXPECT_EQ(Count("EMPRESAS"), 0);
  EXPECT_EQ(Count("CADLIC"), 0);
  EXPECT_EQ(Count("PEDIDO"), 1);
}

// The interested companies of a number are shared by its complements:
// deleting 005 keeps them for 005A; deleting 005A, the last process of
// the number, removes them.
TEST_F(CascadeTest, InterestedCompaniesGoWithTheLastProcessOfTheNumber) {
  AddProcess(Modality("DISPENSA"), "2026", 5, "A");
  std::vector<int> keys = KeyEntry();
  keys.insert(keys.end(), {term::kKeyEsc, 'D', 'S', term::kKeyEsc});
  RunAltera(keys);
  EXPECT_EQ(Count("PROCESSO"), 1);
  EXPECT_EQ(Count("CADLIC"), 1);
  keys = {term::kKeyEnter, '5', term::kKeyEnter, 'a', term::kKeyEnter,
          term::kKeyEnter, term::kKeyEsc, 'D', 'S'};
  keys.push_back(term::kKeyEsc);
  RunAltera(keys);
  EXPECT_EQ(Count("PROCESSO"), 0);
  EXPECT_EQ(Count("CADLIC"), 0);
}

TEST_F(CascadeTest, DeleteNeedsTheDeleteRight) {
  AddGroup("002", true, true, true, false, true);
  AddUser("003", "CAIO", "002");
  LogInAs("003");
  std::vector<int> keys = KeyEntry();
  keys.insert(keys.end(), {term::kKeyEsc, 'D', term::kKeyF12, term::kKeyEnter,
                           term::kKeyEsc});
  RunAltera(keys);
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows("ACESSO NEGADO"));
  EXPECT_EQ(Count("PROCESSO"), 1);
  EXPECT_EQ(Count("EMPRESAS"), 2);
  EXPECT_EQ(Count("LOTES"), 1);
}

}  // namespace
}  // namespace vendarim::processes::testing
