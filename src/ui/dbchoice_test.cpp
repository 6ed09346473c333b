#include "ui/dbchoice.h"

#include <gtest/gtest.h>

#include "ui/validation_test_util.h"

namespace vendarim::ui {
namespace {

using expr::Value;

constexpr int kShot = term::kKeyF10;

std::vector<std::pair<std::string, std::string>> Rows(int n) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 1; i <= n; ++i) {
    char code[4];
    snprintf(code, sizeof code, "%03d", i);
    rows.push_back({code, std::string("NOME ") + code});
  }
  return rows;
}

class DbChoiceTest : public testing::TableTest {
 protected:
  // The pick list of the print system's printer choice, over CD.
  int Choose() {
    return DbChoice(10, 10, 18, 65, "ESCOLHA:", {"COD   NOME"}, {"CODIGO+' \xB3 '+NOME"}, {"@!"});
  }
  // The scroll-bar column (right - 1) of a captured screen.
  static std::string BarColumn(const std::string& dump) {
    std::string out;
    size_t start = 0;
    for (int row = 0; row <= 18; ++row) {
      size_t end = dump.find('\n', start);
      std::string line = dump.substr(start, end - start);
      if (row >= 11) out += line.size() > 64 ? line[64] : ' ';
      start = end + 1;
    }
    return out;
  }
};

TEST_F(DbChoiceTest, FewRecordsShowNoScrollBar) {
  MakeTable(Rows(3));
  backend_->FeedKeys({kShot, term::kKeyEsc});
  EXPECT_EQ(Choose(), term::kKeyEsc);
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(BarColumn(shots_[0]).find(kArrowUp), std::string::npos);
  EXPECT_NE(shots_[0].find("ESCOLHA:"), std::string::npos);
  EXPECT_NE(shots_[0].find("002 \xB3 NOME 002"), std::string::npos) << shots_[0];
}

TEST_F(DbChoiceTest, LastRecordPutsTheThumbAtTheBottom) {
  // 40 records, two of them deleted: hidden from the rows, counted in the
  // total.
  MakeTable(Rows(40), {5, 20});
  backend_->FeedKeys({kShot, term::kKeyCtrlPgDn, kShot, term::kKeyCtrlPgUp, kShot, term::kKeyEsc});
  EXPECT_EQ(Choose(), term::kKeyEsc);
  ASSERT_EQ(shots_.size(), 3u);
  // Rows 11 to 17: up arrow, track 12-16, down arrow.
  std::string top = BarColumn(shots_[0]);
  std::string bottom = BarColumn(shots_[1]);
  EXPECT_EQ(top[0], kArrowUp);
  EXPECT_EQ(top[6], kArrowDown);
  EXPECT_EQ(top[1], kThumb);
  EXPECT_EQ(bottom[5], kThumb);
  EXPECT_EQ(bottom.substr(1, 4), "    ");
  EXPECT_EQ(BarColumn(shots_[2])[1], kThumb);
  EXPECT_EQ(backend_->ColourAt(12, 64), "N+/W*");
  // Esc leaves the area on the highlighted record all the same.
  EXPECT_EQ(FieldText("CODIGO"), "001");
}

// Row by row to either end across many deleted records (hidden, counted in
// the total): the first and the last record pin the counter, so the thumb
// ends at the top and at the bottom of the track.
TEST_F(DbChoiceTest, TheEndsPinTheCounterWhateverWasSkipped) {
  std::vector<int> deleted;
  for (int i = 21; i <= 39; ++i) deleted.push_back(i);
  MakeTable(Rows(40), deleted);
  std::vector<int> keys(25, term::kKeyDown);
  keys.push_back(kShot);
  keys.push_back(term::kKeyCtrlPgDn);
  keys.insert(keys.end(), 20, term::kKeyUp);
  keys.insert(keys.end(), {kShot, term::kKeyEsc});
  backend_->FeedKeys(keys);
  EXPECT_EQ(Choose(), term::kKeyEsc);
  ASSERT_EQ(shots_.size(), 2u);
  auto bar = [](int k) {
    // Rows 11 to 18: the arrows, the track between, the window's edge.
    std::string b = std::string(1, kArrowUp) + "     " + std::string(1, kArrowDown) + "\xC4";
    b[1 + k] = kThumb;
    return b;
  };
  EXPECT_EQ(BarColumn(shots_[0]), bar(4));  // on 040, 21 records down
  EXPECT_EQ(BarColumn(shots_[1]), bar(0));  // on 001, 20 records up from 040
  EXPECT_EQ(FieldText("CODIGO"), "001");
}

TEST_F(DbChoiceTest, EnterTakesTheHighlightedRecord) {
  MakeTable(Rows(12), {1});
  backend_->FeedKeys({term::kKeyDown, term::kKeyDown, term::kKeyEnter});
  EXPECT_EQ(Choose(), term::kKeyEnter);
  EXPECT_EQ(FieldText("CODIGO"), "004");  // 002 is deleted
}

TEST_F(DbChoiceTest, ABrowseContextUnderneathIsLeftAlone) {
  MakeTable(Rows(3));
  auto& names = expr::Interpreter::Get().names();
  expr::Names::PrivateFrame outer(names);
  outer.Declare("ACAMPOS", Value::Text("outer"));
  outer.Declare("CPSQ", Value::Text("AB"));
  backend_->FeedKeys({term::kKeyEsc});
  Choose();
  EXPECT_EQ(names.Text("ACAMPOS"), "outer");
  EXPECT_EQ(names.Text("CPSQ"), "AB");
}

TEST_F(DbChoiceTest, SkipTbStopsAtBothEnds) {
  MakeTable(Rows(5), {2});
  long position = 1;
  EXPECT_EQ(SkipTb(area(), 10, &position), 3);  // 4 visible records
  EXPECT_EQ(position, 4);
  EXPECT_FALSE(area().Eof());
  EXPECT_EQ(SkipTb(area(), 0, &position), 0);
  EXPECT_EQ(SkipTb(area(), -2, &position), -2);
  EXPECT_EQ(SkipTb(area(), -10, &position), -1);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(FieldText("CODIGO"), "001");
}

TEST_F(DbChoiceTest, SkipTbOnAnEmptyTable) {
  MakeTable({});
  long position = 1;
  EXPECT_EQ(SkipTb(area(), 3, &position), 0);
  EXPECT_EQ(SkipTb(area(), -3, &position), 0);
  EXPECT_EQ(position, 1);
}

TEST_F(DbChoiceTest, ThumbRowFollowsThePosition) {
  MakeTable(Rows(3));
  ASSERT_TRUE(area().Skip(1).ok());  // neither end
  auto& names = expr::Interpreter::Get().names();
  struct Case {
    long position, total;
    int row;
  } cases[] = {
      {50, 100, 10},   // h = 8: k = 4
      {1, 100, 6},     // the first position
      {100, 100, 14},  // the last
      {51, 100, 10},   // 4.08 rounds to 4
      {57, 100, 11},   // 4.56 rounds to 5
      {1, 11, 6},      // 0.73 would round to 1: the first position is row 6
      {9, 11, 13},     // 6.55 rounds to 7
      {12, 11, 14},    // beyond the total: the bottom
  };
  for (const Case& c : cases) {
    Rolagem(5, 15, 70, c.position, c.total);
    EXPECT_EQ(static_cast<int>(names.Number("YPOS")), c.row) << c.position;
    EXPECT_EQ(backend_->Char(c.row, 70), kThumb);
  }
  // At the beginning of the table the thumb is at the top, past its end at
  // the bottom, whatever the position says.
  ASSERT_TRUE(area().GoTop().ok());
  ASSERT_TRUE(area().Skip(-1).ok());
  ASSERT_TRUE(area().Bof());
  Rolagem(5, 15, 70, 50, 100);
  EXPECT_EQ(static_cast<int>(names.Number("YPOS")), 6);
  ASSERT_TRUE(area().GoBottom().ok());
  ASSERT_TRUE(area().Skip(1).ok());
  ASSERT_TRUE(area().Eof());
  Rolagem(5, 15, 70, 50, 100);
  EXPECT_EQ(static_cast<int>(names.Number("YPOS")), 14);
}

// The pick list, its scroll bar and its skip routine as evaluated text calls
// them, with every argument in its place.
TEST_F(DbChoiceTest, RoutinesUnderTheirNamesTakeTheirArgumentsInOrder) {
  MakeTable(Rows(12), {1});
  expr::Registry& registry = expr::Interpreter::Get().registry();
  RegisterDbChoice(registry);
  auto& names = expr::Interpreter::Get().names();

  // ROLAGEM(t, -, b, c, -, position, total, -).
  ASSERT_TRUE(area().Skip(1).ok());
  std::vector<Value> bar = {Value::Number(5),  Value::Number(1),   Value::Number(15),
                            Value::Number(70), Value::Number(2),   Value::Number(57),
                            Value::Number(100), Value::Number(3)};
  ASSERT_TRUE(registry.Call("ROLAGEM", bar).ok());
  EXPECT_EQ(static_cast<int>(names.Number("YPOS")), 11);
  std::string column;
  for (int row = 5; row <= 15; ++row) column += backend_->Char(row, 70);
  EXPECT_EQ(column, std::string(1, kArrowUp) + "     " + std::string(1, kThumb) + "   " +
                        std::string(1, kArrowDown));

  // SKIPTB(n, {position}): the records skipped, the position moved in place.
  ASSERT_TRUE(area().GoTop().ok());
  Value position = Value::ArrayOf({Value::Number(1)});
  std::vector<Value> skip = {Value::Number(3), position};
  Result<Value> moved = registry.Call("SKIPTB", skip);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->number(), 3);
  EXPECT_EQ(position.array()[0].number(), 4);
  EXPECT_EQ(FieldText("CODIGO"), "005");  // 002 is deleted

  // DBCHOICE(top, left, bottom, right, title, -, -, titles, columns,
  // pictures, actions, -).
  ASSERT_TRUE(area().GoTop().ok());
  backend_->FeedKeys({term::kKeyDown, kShot, term::kKeyEnter});
  std::vector<Value> pick = {
      Value::Number(10), Value::Number(10), Value::Number(18), Value::Number(65),
      Value::Text("ESCOLHA:"), Value(), Value(),
      Value::ArrayOf({Value::Text("COD   NOME")}),
      Value::ArrayOf({Value::Text("CODIGO+' \xB3 '+NOME")}),
      Value::ArrayOf({Value::Text("@!")}), Value::ArrayOf({}), Value()};
  Result<Value> key = registry.Call("DBCHOICE", pick);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(key->number(), term::kKeyEnter);
  EXPECT_EQ(FieldText("CODIGO"), "003");
  ASSERT_EQ(shots_.size(), 1u);
  std::vector<std::string> rows = testing::DumpRows(shots_[0]);
  ASSERT_GE(rows.size(), 19u);
  // The window over rows 10 to 18, columns 10 to 65, its title on top; the
  // browse from column 12 with the heading and the rows.
  EXPECT_EQ(rows[10].substr(10, 56).find("ESCOLHA:"), 24u) << rows[10];  // 21 lines, "┤ "
  EXPECT_EQ(rows[10][10], '\xDA');
  EXPECT_EQ(rows[18][65], '\xD9');
  EXPECT_EQ(rows[11].substr(12, 10), "COD   NOME");
  EXPECT_EQ(rows[12].substr(12, 14), "001 \xB3 NOME 001");
  EXPECT_EQ(rows[13].substr(12, 14), "003 \xB3 NOME 003");
}

}  // namespace
}  // namespace vendarim::ui
