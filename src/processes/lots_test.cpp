// The lots browse of the process forms: numbering of INSLOT, the cell edit
// of EDITARLIC with its definition drop-down, the temporary order over one
// process's lots, and the removal of lots that an abandoned form leaves.

#include <dirent.h>
#include <gtest/gtest.h>

#include "processes/cadastro_test_util.h"
#include "term/key_script_check.h"

namespace vendarim::processes::testing {
namespace {

using namespace vendarim::literals;
using term::kKeyDown;
using term::kKeyEnter;
using term::kKeyEsc;
using term::kKeyF12;
using term::kKeyIns;
using term::kKeyRight;

class LotsTest : public CadastroTest {
 protected:
  void SetUp() override {
    CadastroTest::SetUp();
    OpenProcessTables();
    ASSERT_TRUE(term::TheScreen().SetMode(43, 80).ok());
    frame_ = std::make_unique<expr::Names::PrivateFrame>(
        expr::Interpreter::Get().names());
    frame_->Declare("CLICITA", Value::Text(Modality("PREGÃO ELETRÔNICO")));
    frame_->Declare("CANO", Value::Text("2026"));
    frame_->Declare("CNUMERO", Value::Text("  7"));
    frame_->Declare("CCOMPL", Value::Text(" "));
    key_ = FormProcessKey();
    other_ = ProcessKey(Modality("PREGÃO ELETRÔNICO"), "2026", 8, " ");
  }
  void TearDown() override {
    frame_.reset();
    CadastroTest::TearDown();
  }
  // Runs the lots browse of the opening form over key_.
  void Browse(std::vector<int> keys) {
    ASSERT_TRUE(MakeLotsOrder(key_));
    term::TheKeyboard().Clear();
    backend_->FeedKeys(keys);
    ShowLots(/*opening=*/true, /*interactive=*/true);
    term::testing::ExpectEveryKeyRead();
  }
  // (lot number, description) of the live lots of a key, in record order.
  std::vector<std::pair<int, std::string>> LotsOf(const std::string& key) {
    std::vector<std::pair<int, std::string>> out;
    for (const Row& r : Live("LOTES")) {
      std::string k = ProcessKey(
          r.Get("MODALIDADE").text(), r.Get("ANO").text(),
          static_cast<int>(r.Get("NUMERO").number()), r.Get("COMPL").text());
      if (k == key)
        out.push_back({static_cast<int>(r.Get("ITEMLOTE").number()),
                       base::AllTrim(r.Get("DESCRICAO").text())});
    }
    return out;
  }
  int TempBags() {
    int n = 0;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("TEMP", 0) == 0) ++n;
    closedir(d);
    return n;
  }

  std::unique_ptr<expr::Names::PrivateFrame> frame_;
  std::string key_, other_;
};

TEST_F(LotsTest, TheFirstLotOfAProcessIsNumberOne) {
  AddLot(other_, 4, "OUTRO PROCESSO");
  Browse({kKeyIns, kKeyEnter, 'P', 'A', 'P', 'E', 'L', kKeyEnter, kKeyEsc,
          term::kKeyEsc});
  using L = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(LotsOf(key_), (L{{1, "PAPEL"}}));
  EXPECT_EQ(LotsOf(other_), (L{{4, "OUTRO PROCESSO"}}));
}

TEST_F(LotsTest, InsertTakesTheLastLotNumberPlusOneAndWalksTheColumns) {
  AddLot(key_, 1, "A");
  AddLot(key_, 5, "C");
  AddLot(key_, 2, "B");
  AddLot(other_, 9, "OUTRO");
  // Lot number kept, description, quantity 12, estimate 3,45, definition
  // by the drop-down (Down picks SERVIÇO), PI, then Esc at ND.
  Browse({kKeyIns, kKeyEnter, 'P',       'A',     'P',          'E',
          'L',     kKeyEnter, '1',       '2',     kKeyEnter,    '3',
          '4',     '5',       kKeyEnter, ' ',     kKeyDown,     kKeyEnter,
          'x',     '9',       kKeyEnter, kKeyEsc, term::kKeyEsc});
  using L = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(LotsOf(key_), (L{{1, "A"}, {5, "C"}, {2, "B"}, {6, "PAPEL"}}));
  const Row& added = Live("LOTES").back();
  EXPECT_EQ(added.Get("QUANTIDADE").number(), 12);
  EXPECT_DOUBLE_EQ(added.Get("ESTIMADO").number(), 3.45);
  EXPECT_EQ(added.Get("DEFINICAO").text(), "SERVIÇO "_cp);
  EXPECT_EQ(added.Get("PI").text(), "X9        ");
  EXPECT_EQ(added.Get("LAST_USER").text(), "001");
}

// A new lot carries the form's complement: it belongs to 007A, not to the
// 007 beside it.
TEST_F(LotsTest, ANewLotCarriesTheComplementOfTheForm) {
  const std::string plain = key_;
  AddLot(plain, 1, "SEM COMPLEMENTO");
  expr::Interpreter::Get().names().Assign("CCOMPL", Value::Text("A"));
  key_ = FormProcessKey();
  Browse({kKeyIns, kKeyEnter, 'C', 'O', 'M', kKeyEnter, kKeyEsc, kKeyEsc});
  using L = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(LotsOf(key_), (L{{1, "COM"}}));
  EXPECT_EQ(LotsOf(plain), (L{{1, "SEM COMPLEMENTO"}}));
}

TEST_F(LotsTest, TheLotNumberIsTheFirstCellOfTheWalkAndCanBeChanged) {
  AddLot(key_, 3, "A");
  // The number is typed from the right: Backspace drops the proposed 4.
  Browse({kKeyIns, term::kKeyBackspace, '2', '0', kKeyEnter, kKeyEsc,
          term::kKeyEsc});
  using L = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(LotsOf(key_), (L{{3, "A"}, {20, ""}}));
}

TEST_F(LotsTest, InsertRefusesAfterLot999) {
  AddLot(key_, 999, "ULTIMO");
  Browse({kKeyIns, kKeyF12, kKeyEnter, term::kKeyEsc});
  using L = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(LotsOf(key_), (L{{999, "ULTIMO"}}));
  ASSERT_EQ(snapshots_.size(), 1u);
  EXPECT_TRUE(snapshots_[0].Shows(
      "Este processo já tem o lote 999, o último possível!"_cp));
}

TEST_F(LotsTest, EnterOnTheDefinitionOpensTheListAtTheCell) {
  AddLot(key_, 1, "A");
  Browse({kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyEnter, ' ', kKeyF12,
          kKeyDown, kKeyDown, kKeyEnter, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  // The browse's cell row and column of the definition; the list opens on
  // the rows below it, 10 columns wide.
  int row = 18, col = -1;
  for (int c = 0; c < 80; ++c) {
    if (s.Text(row + 2, c, 8) == "MATERIAL") {
      col = c;
      break;
    }
  }
  ASSERT_GE(col, 0) << s.rows[row + 2];
  EXPECT_EQ(s.Text(row + 3, col, 8), "SERVIÇO "_cp);
  EXPECT_EQ(s.Text(row + 4, col, 8), "OBRA    ");
  EXPECT_EQ(base::AllTrim(s.Text(42, 0, 80)),
            "USE O CURSOR CIMA/BAIXO E <ENTER>. <ESPAÇO> ABRE LISTA"_cp);
  EXPECT_EQ(s.Colour(42, 0), "W+/BG");
  EXPECT_EQ(Live("LOTES")[0].Get("DEFINICAO").text(), "OBRA    ");
}

// Enter on a cell shows that column's hint on the message bar in bright
// white on cyan while the cell is edited.
TEST_F(LotsTest, EnterShowsTheColumnsHintWhileTheCellIsEdited) {
  AddLot(key_, 1, "A");
  Browse({kKeyRight, kKeyEnter, kKeyF12, kKeyEsc, term::kKeyEsc});
  ASSERT_EQ(snapshots_.size(), 1u);
  const auto& s = snapshots_[0];
  EXPECT_EQ(base::AllTrim(s.Text(42, 0, 80)), "Descrição do objeto desse lote"_cp);
  EXPECT_EQ(s.Colour(42, 0), "W+/BG");
  EXPECT_EQ(s.Colour(42, 79), "W+/BG");
}

TEST_F(LotsTest, EnterAndEscRewritesTheSameValueAndStampsTheRecord) {
  AddLot(key_, 1, "PAPEL");
  SetUserField("001", "NOME", "SUPERVISOR");
  {
    dbf::WorkArea* lt = ui::TheWorkAreas().Find("LT");
    ASSERT_TRUE(lt->Lock().ok());
    ASSERT_TRUE(lt->PutField("LAST_USER", Value::Text("777")).ok());
    ASSERT_TRUE(lt->PutField("MUDANCA", Value::FromDate(base::Date())).ok());
    ASSERT_TRUE(lt->Unlock().ok());
  }
  Browse({kKeyRight, kKeyEnter, 'X', kKeyEsc, term::kKeyEsc});
  Row r = Live("LOTES")[0];
  EXPECT_EQ(base::AllTrim(r.Get("DESCRICAO").text()), "PAPEL");
  EXPECT_EQ(r.Get("LAST_USER").text(), "001");
  EXPECT_EQ(r.Get("MUDANCA").date(), base::Date::FromYmd(2026, 5, 4));
}

TEST_F(LotsTest, TheBrowseShowsOnlyTheProcessLotsInLotOrder) {
  AddLot(key_, 2, "SEGUNDO");
  AddLot(other_, 1, "DE OUTRO PROCESSO");
  AddLot(key_, 1, "PRIMEIRO");
  ASSERT_TRUE(MakeLotsOrder(key_));
  ShowLots(/*opening=*/true, /*interactive=*/false);
  auto text = [&](int row) { return backend_->Text(row).substr(0, 80); };
  // clang-format off
  const char* golden[] = {
      " ┌─Lotes da licitação─────────────────────────────────────────────────────────┐ ",
      " │Lote   Descrição do objeto         Qtd.         R$ ESTIMADO    DEFINIÇÃO    │ ",
      " │─────┼───────────────────────────┼────────────┼──────────────┼──────────    ┤ ",
      " │  1  │ PRIMEIRO                  │          0 │         0,00 │              │ ",
      " │  2  │ SEGUNDO                   │          0 │         0,00 │              │ ",
      " │     │                           │            │              │              │ ",
      " └─────┴───────────────────────────┴────────────┴──────────────┴──────────    ┘ ",
  };
  // clang-format on
  for (int r = 15; r <= 21; ++r) {
    if (getenv("VENDARIM_DUMP"))
      std::printf("%s\n", base::Cp850ToUtf8(text(r)).c_str());
    EXPECT_EQ(text(r), base::Utf8ToCp850(golden[r - 15])) << "row " << r;
  }
}

TEST_F(LotsTest, TheOrderKeepsItsKeyAndGoesWithTheFormPass) {
  AddLot(key_, 1, "A");
  AddLot(other_, 1, "B");
  ASSERT_TRUE(MakeLotsOrder(key_));
  EXPECT_EQ(TempBags(), 1);
  dbf::WorkArea* lt = ui::TheWorkAreas().Find("LT");
  // The form's variables change; the order still holds the key it was
  // made for, and writers of other processes' lots never read them.
  expr::Interpreter::Get().names().Assign("CNUMERO", Value::Text(""));
  AddLot(other_, 2, "C");
  AddLot(key_, 2, "D");
  ASSERT_TRUE(ui::TheWorkAreas().SelectAlias("LT").ok());
  // The helper's ABREDBF put the table's first tag back in control.
  ASSERT_TRUE(lt->SetOrder(lt->OrdCount()).ok());
  EXPECT_NE(lt->OrdFor().find(key_), std::string::npos) << lt->OrdFor();
  EXPECT_EQ(lt->OrdKeyCount().value(), 2u);
  ReleaseLotsOrder();
  lt = ui::TheWorkAreas().Find("LT");
  ASSERT_NE(lt, nullptr);
  EXPECT_EQ(lt->OrdName(), "LOTES");
  EXPECT_EQ(lt->OrdFor(), "");
  EXPECT_EQ(TempBags(), 0);
}

TEST_F(LotsTest, DiscardRemovesTheLotsOfAKeyNoProcessHas) {
  AddLot(key_, 1, "A");
  AddLot(key_, 2, "B");
  AddLot(other_, 1, "C");
  EXPECT_EQ(DiscardLots(key_), 2);
  EXPECT_TRUE(LotsOf(key_).empty());
  EXPECT_EQ(LotsOf(other_).size(), 1u);
}

TEST_F(LotsTest, DiscardKeepsASavedProcessLotsButNotTheOnesThisFormAdded) {
  AddProcess(Modality("PREGÃO ELETRÔNICO"), "2026", 7);
  AddLot(key_, 1, "DO PROCESSO SALVO");
  ForgetNewLots();
  Browse({kKeyIns, kKeyEnter, 'N', 'O', 'V', 'O', kKeyEnter, kKeyEsc,
          term::kKeyEsc});
  ASSERT_EQ(NewLots().size(), 1u);
  EXPECT_EQ(DiscardLots(key_), 1);
  using L = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(LotsOf(key_), (L{{1, "DO PROCESSO SALVO"}}));
}

// When PRO cannot be searched by process key (open without its index
// file), the key counts as saved: only the lots this form added go, the
// stored ones are never removed on a guess.
TEST_F(LotsTest, DiscardRemovesNoStoredLotWhenTheProcessesCannotBeSearched) {
  AddLot(key_, 1, "GRAVADO ANTES");
  ForgetNewLots();
  Browse({kKeyIns, kKeyEnter, 'N', 'O', 'V', 'O', kKeyEnter, kKeyEsc,
          term::kKeyEsc});
  ASSERT_EQ(NewLots().size(), 1u);
  dbf::WorkArea* pro = ui::TheWorkAreas().Find("PRO");
  ASSERT_NE(pro, nullptr);
  ASSERT_TRUE(pro->OrdBagClose(pro->OrdBag(1)).ok());
  ASSERT_EQ(pro->OrdCount(), 0);
  EXPECT_EQ(DiscardLots(key_), 1);
  using L = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(LotsOf(key_), (L{{1, "GRAVADO ANTES"}}));
}

TEST(ProcessKeyRules, KeyPartsArePaddedAndTheNumberHasThreeDigits) {
  struct Case {
    const char *modality, *year;
    int number;
    const char* complement;
    std::string key;
  };
  const std::string dispensa = "DISPENSA" + std::string(12, ' ');
  for (const Case& c : std::vector<Case>{
           {"DISPENSA", "2026", 7, " ", dispensa + "2026007 "},
           {"DISPENSA", "2026", 12, "A", dispensa + "2026012A"},
           {"DISPENSA            X", "26", 999, "", dispensa + "26  999 "},
           {"DISPENSA", "2026", 1000, "AB", dispensa + "2026999A"},
           {"DISPENSA", "2026", -3, " ", dispensa + "2026000 "}}) {
    EXPECT_EQ(ProcessKey(c.modality, c.year, c.number, c.complement), c.key)
        << c.modality << "|" << c.number;
  }
}

TEST(ProcessKeyRules, DirectContractingByTheFirstFourLetters) {
  // Modalities as the tables hold them: padded to 20 characters.
  auto Modality = [](const char* utf8) {
    std::string m = base::Utf8ToCp850(utf8);
    m.resize(20, ' ');
    return m;
  };
  for (const char* m : {"DISPENSA", "INEXIGIBILIDADE", "DISPENSA ELETRONICA"})
    EXPECT_TRUE(DirectContracting(Modality(m))) << m;
  for (const char* m : {"CONVITE", "PREGÃO ELETRÔNICO", "DIS", "", "INE"})
    EXPECT_FALSE(DirectContracting(Modality(m))) << m;
}

}  // namespace
}  // namespace vendarim::processes::testing
