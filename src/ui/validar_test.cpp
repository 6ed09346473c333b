#include "ui/validar.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "expr/compiler.h"
#include "ui/validation_test_util.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;
using expr::Value;

constexpr int kEnter = term::kKeyEnter;
constexpr int kEsc = term::kKeyEsc;
constexpr int kShot = term::kKeyF10;

class ValidarTest : public testing::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    MakeTable({{"001", "ALFA"}, {"002", "BETA"}, {"010", "GAMA"}});
    ASSERT_TRUE(areas().Use("CAD", "OUTRA").ok());  // another area selected
  }

  // VALIDAR over CD on a field holding `value` with `picture`.
  bool Run(const std::string& value, const std::string& picture, int order,
           bool allow_empty = true) {
    var_ = Value::Text(value);
    tui::Get get(3, 3, tui::BindValue(&var_), "CAMPO");
    get.SetPicture(picture);
    ValidarOptions options;
    options.alias = "CD";
    options.order = order;
    options.allow_empty = allow_empty;
    options.fields = {"CODIGO", "NOME"};
    options.titles = {"Código"_cp, "Nome"};
    return Validar(get, options);
  }

  Value var_;
};

TEST_F(ValidarTest, FoundCodes) {
  // The beginning of a longer key is found; the field keeps the trimmed code.
  EXPECT_TRUE(Run("AL        ", "@!", 1));
  EXPECT_EQ(var_.text(), "AL");
  // A digits-only picture compares the code zero-filled.
  EXPECT_TRUE(Run(" 10", "999", 2));
  EXPECT_EQ(var_.text(), "010");
  // The table stays selected, on the record found, in its former order.
  EXPECT_EQ(areas().Alias(), "CD");
  EXPECT_EQ(FieldText("NOME"), "GAMA                ");
  EXPECT_EQ(area().OrdNumber(), 1);
  EXPECT_EQ(term::TheScreen().GetColor().substr(0, 3), "W/B");
  EXPECT_EQ(backend_->PendingKeys(), 0);
}

TEST_F(ValidarTest, RefusedWithoutLookUp) {
  struct Case {
    const char* value;
    bool allow_empty;
    int answer;  // at "Deseja Pesquisar?"
  } cases[] = {
      {"          ", true, 'N'},  // "Não" refuses an empty field too
      {"          ", true, kEsc},
      {"ZETA      ", true, 'N'},
      {"ZETA      ", false, kEsc},
  };
  for (const Case& c : cases) {
    shots_.clear();
    Feed({kShot, c.answer});
    EXPECT_FALSE(Run(c.value, "@!", 1)) << c.value;
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_NE(shots_[0].find("Deseja Pesquisar?"), std::string::npos);
    // The field keeps its width, so the code can be typed again.
    EXPECT_EQ(var_.text().size(), 10u);
  }
}

TEST_F(ValidarTest, LookUpWindowTakesTheChosenKey) {
  std::string before = backend_->Dump();
  Feed({'S', kShot, term::kKeyDown, kEnter});
  EXPECT_TRUE(Run("ZETA      ", "@!", 1));
  EXPECT_EQ(var_.text(), "BETA");
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_NE(shots_[0].find("PESQUISA BANCO DE DADOS"), std::string::npos);
  EXPECT_NE(shots_[0].find("Busca Rápida"_cp), std::string::npos);
  EXPECT_NE(shots_[0].find("Código"_cp), std::string::npos);
  EXPECT_EQ(backend_->Dump(), before);  // the screen comes back
  EXPECT_EQ(area().OrdNumber(), 1);
}

// The look-up window as a whole: the raised box over rows 7 to 21, columns
// 5 to 75 with its title, the sunken browse box over rows 8 to 17, the
// "Busca Rápida" box over rows 18 to 20 with its title at the right, the
// browse of the fields under their titles over rows 9 to 16, columns 8 to
// 72; every cell's text and colour.
TEST_F(ValidarTest, LookUpWindowLayout) {
  std::vector<std::string> colours;  // of rows 7 to 21, columns 5 to 75
  term::TheKeyboard().SetKey(kShot, [this, &colours](int) {
    shots_.push_back(backend_->Dump());
    for (int r = 7; r <= 21; ++r) {
      for (int c = 5; c <= 75; ++c) colours.push_back(backend_->ColourAt(r, c));
    }
  });
  Feed({'S', kShot, kEsc});
  Run("ZETA      ", "@!", 1);
  ASSERT_EQ(shots_.size(), 1u);
  std::vector<std::string> rows = testing::DumpRows(shots_[0]);
  ASSERT_GE(rows.size(), 22u);
  auto line = [](char left, char fill, char right, int width) {
    return std::string(1, left) + std::string(width - 2, fill) + std::string(1, right);
  };
  const char kTl = '\xda', kTr = '\xbf', kBl = '\xc0', kBr = '\xd9', kH = '\xc4', kV = '\xb3';
  std::vector<std::string> want(15);
  want[0] = line(kTl, kH, kTr, 71).replace(2, 23, "PESQUISA BANCO DE DADOS");
  want[1] = kV + line(kTl, kH, kTr, 69) + kV;
  for (int r = 2; r <= 9; ++r) want[r] = kV + line(kV, ' ', kV, 69) + kV;
  want[10] = kV + line(kBl, kH, kBr, 69) + kV;
  want[11] = kV + line(kTl, kH, kTr, 69).replace(53, 14, " Busca Rápida "_cp) + kV;
  want[12] = kV + line(kV, ' ', kV, 69) + kV;
  want[13] = kV + line(kBl, kH, kBr, 69) + kV;
  want[14] = line(kBl, kH, kBr, 71);
  // The browse's own rows: the headings (no separator line under them)
  // and the records, columns apart by a blank.
  auto cells = [](const std::string& a, const std::string& b) {
    std::string row = a + " " + b;
    return row + std::string(65 - row.size(), ' ');
  };
  want[2].replace(3, 65, cells("C\xa2" "digo", "Nome                "));
  want[3].replace(3, 65, cells("001   ", "ALFA                "));
  want[4].replace(3, 65, cells("002   ", "BETA                "));
  want[5].replace(3, 65, cells("010   ", "GAMA                "));
  for (int r = 0; r < 15; ++r) {
    EXPECT_EQ(rows[7 + r].substr(5, 71), want[r]) << "row " << 7 + r;
  }

  // Each box is cleared in its light colour "B+/B", its bottom and right
  // edges (from the bottom-right corner) in the dark "N/B"; both titles in
  // "W/B"; the browse in "W+/B" with the current cell, the first code, in
  // "N/W".
  std::vector<std::string> want_colours(15 * 71);
  auto at = [&](int r, int c) -> std::string& {
    return want_colours[(r - 7) * 71 + (c - 5)];
  };
  auto box = [&](int t, int l, int b, int r) {
    for (int y = t; y <= b; ++y) {
      for (int x = l; x <= r; ++x) at(y, x) = "B+/B";
    }
    for (int x = l + 1; x <= r; ++x) at(b, x) = "N/B";
    for (int y = t + 1; y <= b; ++y) at(y, r) = "N/B";
  };
  box(7, 5, 21, 75);
  box(8, 6, 17, 74);
  box(18, 6, 20, 74);
  for (int c = 7; c <= 29; ++c) at(7, c) = "W/B";    // PESQUISA BANCO DE DADOS
  for (int c = 59; c <= 72; ++c) at(18, c) = "W/B";  // " Busca Rápida "
  for (int r = 9; r <= 16; ++r) {
    for (int c = 8; c <= 72; ++c) at(r, c) = c <= 13 && r == 10 ? "N/W" : "W+/B";
  }
  ASSERT_EQ(colours.size(), want_colours.size());
  for (int r = 0; r < 15; ++r) {
    std::vector<std::string> got(colours.begin() + r * 71, colours.begin() + (r + 1) * 71);
    std::vector<std::string> want_row(want_colours.begin() + r * 71,
                                      want_colours.begin() + (r + 1) * 71);
    EXPECT_EQ(got, want_row) << "colours of row " << 7 + r;
  }
}

// Leaving the look-up window with Esc chooses nothing: the field stays as
// it was (neither trimmed nor zero-filled) and the answer is whether the
// caller allows a field without a key, for an empty field and for a code
// that was not found alike.
TEST_F(ValidarTest, EscInTheLookUpWindowGivesAllowEmpty) {
  struct Case {
    const char* value;
    const char* picture;
    int order;
    bool allow_empty;
  } cases[] = {
      {"ZETA      ", "@!", 1, true},  {"ZETA      ", "@!", 1, false},
      {"          ", "@!", 1, true},  {"          ", "@!", 1, false},
      {" 77", "999", 2, true},        {" 77", "999", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + (c.allow_empty ? " allowed" : " not allowed"));
    Feed({'S', kEsc});
    EXPECT_EQ(Run(c.value, c.picture, c.order, c.allow_empty), c.allow_empty);
    EXPECT_EQ(var_.text(), c.value);  // unchanged
    EXPECT_EQ(area().OrdNumber(), 1);
    EXPECT_EQ(backend_->PendingKeys(), 0);
  }
}

TEST_F(ValidarTest, QuickSearchIsCaseSensitive) {
  // "G" finds GAMA; "a" then finds no key (they are upper case): the search
  // text is cleared and the search area shows the key where the seek
  // ended, blank past the end; "B" then finds BETA.
  Feed({'S', 'G', kShot, 'a', kShot, 'B', kShot, kEnter});
  EXPECT_TRUE(Run("ZETA      ", "@!", 1));
  EXPECT_EQ(var_.text(), "BETA");
  ASSERT_EQ(shots_.size(), 3u);
  auto row19 = [](const std::string& dump) {
    size_t start = 0;
    for (int i = 0; i < 19; ++i) start = dump.find('\n', start) + 1;
    return dump.substr(start, dump.find('\n', start) - start);
  };
  EXPECT_NE(row19(shots_[0]).find("GAMA"), std::string::npos) << row19(shots_[0]);
  EXPECT_EQ(row19(shots_[1]).substr(13, 20), std::string(20, ' ')) << row19(shots_[1]);
  EXPECT_NE(row19(shots_[2]).find("BETA"), std::string::npos) << shots_[1] << shots_[2];
}

// The quick search called by text in a work area with no table: Enter and
// Esc still end the browse.
TEST_F(ValidarTest, QuickSearchEndsOnEnterOrEscWithoutATable) {
  RegisterValidation(expr::Interpreter::Get().registry());
  areas().SelectNumber(areas().FreeArea());
  for (int key : {kEnter, kEsc}) {
    SCOPED_TRACE(key);
    Feed({key});
    ASSERT_EQ(term::TheKeyboard().Inkey(), key);
    auto r = expr::Evaluate("FPESQ(4, 1)");
    ASSERT_TRUE(r.ok()) << r.status().ToString();
    EXPECT_EQ(r->number(), 0);
  }
}

TEST_F(ValidarTest, NumericFieldOnANumericKey) {
  ASSERT_TRUE(area().OrdCreate({.tag = "NUM", .key = "VAL(CODIGO)"}).ok());
  Value var = Value::Number(10, 3, 0);
  tui::Get get(3, 3, tui::BindValue(&var), "NUMERO");
  get.SetPicture("999");
  ValidarOptions options;
  options.alias = "CD";
  options.order = 3;
  EXPECT_TRUE(Validar(get, options));
  ASSERT_TRUE(var.is_number());
  EXPECT_EQ(var.number(), 10);
  EXPECT_EQ(FieldText("NOME"), "GAMA                ");
  // Not found, looked up: the chosen record's key comes back as a number.
  var = Value::Number(7, 3, 0);
  Feed({'S', term::kKeyDown, kEnter});
  EXPECT_TRUE(Validar(get, options));
  ASSERT_TRUE(var.is_number());
  EXPECT_EQ(var.number(), 2);
}

TEST_F(ValidarTest, RegisteredRoutineTakesTheActiveField) {
  RegisterValidation(expr::Interpreter::Get().registry());
  Value var = Value::Text("BE        ");
  auto get = std::make_shared<tui::Get>(3, 3, tui::BindValue(&var), "CAMPO");
  get->SetPicture("@!");
  std::vector<Value> args = {get->AsObject(), Value(), Value::Text("CD"), Value::Number(1)};
  auto r = expr::Interpreter::Get().registry().Call("VALIDAR", args);
  ASSERT_TRUE(r.ok()) << r.status().ToString();
  EXPECT_TRUE(r->logical());
  EXPECT_EQ(var.text(), "BE");
  args[2] = Value::Text("NADA");
  EXPECT_FALSE(expr::Interpreter::Get().registry().Call("VALIDAR", args).ok());
}

}  // namespace
}  // namespace vendarim::ui
