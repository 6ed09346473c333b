// The generic browser over real tables, driven through the headless screen:
// movement, quick search, filter builder, order chooser, frozen columns,
// the default actions under every combination of rights, and the nested
// browser.

#include "ui/navegar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/cp850.h"
#include "dbf/work_areas.h"
#include "expr/compiler.h"
#include "expr/interpreter.h"
#include "runtime/record_test_util.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "runtime/record_test_util.h"
#include "ui/browser_test_util.h"
#include "ui/screen_golden_test_util.h"
#include "ui/editing.h"
#include "ui/record_helpers.h"
#include "ui/screen_golden_test_util.h"
#include "ui/tables.h"

namespace vendarim::ui {
namespace {

using namespace vendarim::literals;
using expr::Value;
using testing::BrowserTest;

constexpr int kRows = 10000;

expr::Names& Names() { return expr::Interpreter::Get().names(); }

// Compares a whole screen (testing::ScreenPictureOf) with the golden `name`
// in src/ui/goldens.
void ExpectScreen(const std::string& picture, const std::string& name) {
  testing::ExpectScreenGolden(std::string(VENDARIM_UI_GOLDENS) + "/" + name + ".txt", picture);
}

class NavegarTest : public BrowserTest {
 protected:
  // ITENS: 10,000 rows in code order; every 1000th name holds a quote.
  // Written once and copied into each test's folder.
  void WriteItens() {
    static std::string made;
    if (made.empty()) {
      char tmpl[] = "/tmp/vnd-itens-XXXXXX";
      made = mkdtemp(tmpl);
      std::vector<std::vector<Value>> rows;
      rows.reserve(kRows);
      char code[16], name[40];
      for (int i = 1; i <= kRows; ++i) {
        std::snprintf(code, sizeof code, "%06d", i);
        if (i % 1000 == 0) {
          std::snprintf(name, sizeof name, "D'AVILA %05d", i);
        } else {
          std::snprintf(name, sizeof name, "ITEM %05d", (i * 7919) % kRows);
        }
        rows.push_back(
            {Value::Text(code), Value::Text(name),
             Value::Number(i * 1.5, 12, 2),
             Value::FromDate(base::Date::FromYmd(2026, 1, 1) + (i % 365))});
      }
      testing::WriteTable(made, "ITENS",
                          {{"CODIGO", 'C', 6, 0},
                           {"NOME", 'C', 30, 0},
                           {"VALOR", 'N', 12, 2},
                           {"DATA", 'D', 8, 0}},
                          rows, {{"CODIGO", "CODIGO"}, {"NOME", "NOME"}});
      std::atexit([] { std::system(("rm -rf '" + made + "'").c_str()); });
    }
    ASSERT_EQ(
        std::system(("cp '" + made + "'/ITENS.* '" + dir_ + "'/").c_str()), 0);
    ASSERT_TRUE(AbreDbf("ITENS", "IT"));
  }
  NavegarArgs Itens() {
    NavegarArgs a;
    a.top = 2, a.left = 0, a.bottom = 21, a.right = 79;
    a.title = "ITENS";
    a.titles = {"CODIGO", "NOME", "VALOR", "DATA"};
    a.columns = {"CODIGO", "NOME", "VALOR", "DATA"};
    a.pictures = {"", "@!", "@E 999,999,999.99", ""};
    return a;
  }
  // A print routine that remembers what the browser context says when F2
  // is pressed.
  struct Seen {
    std::string code;
    double total = -1;
    std::string order_key;
    int freeze = -1;
    int col = -1;
    std::string cpsq;
  };
  Value Spy(Seen* seen) {
    return MakeAction([this, seen](expr::Args a) {
      seen->code = Text("CODIGO");
      seen->total = Names().Number("NTOTAL");
      seen->order_key = TheWorkAreas().Current()->OrdKey();
      tui::Browse* b = BrowseOf(expr::Arg(a, 0));
      seen->freeze = b ? b->freeze() : -1;
      seen->col = b ? b->col_pos() : -1;
      seen->cpsq = Names().Text("CPSQ");
    });
  }
};

TEST_F(NavegarTest, MovesThroughTenThousandRows) {
  WriteItens();
  struct Case {
    std::vector<int> keys;
    std::string code;
  };
  const std::vector<Case> cases = {
      {{term::kKeyDown, term::kKeyDown}, "000003"},
      {{term::kKeyDown, term::kKeyUp, term::kKeyUp}, "000001"},
      {{term::kKeyCtrlPgDn}, "010000"},
      {{term::kKeyCtrlPgDn, term::kKeyUp}, "009999"},
      {{term::kKeyCtrlPgDn, term::kKeyCtrlPgUp, term::kKeyDown}, "000002"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(TheWorkAreas().Current()->GoTop().ok());
    std::vector<int> keys = c.keys;
    keys.push_back(term::kKeyEsc);
    Browse(Itens(), keys);
    EXPECT_EQ(Text("CODIGO"), c.code);
  }
  // A page down moves by the rows the window shows.
  ASSERT_TRUE(TheWorkAreas().Current()->GoTop().ok());
  Seen seen;
  NavegarArgs a = Itens();
  a.print_routine = Spy(&seen);
  Browse(a, {term::kKeyPgDn, term::kKeyF2, term::kKeyEsc});
  EXPECT_GT(seen.code, "000010");
  EXPECT_EQ(seen.total, kRows);
  // The first data row shows the first record; the key line is drawn.
  EXPECT_NE(backend_->Text(22).find("Esc"), std::string::npos);
  EXPECT_NE(backend_->Text(22).find("Imprime"), std::string::npos);
}

TEST_F(NavegarTest, QuickSearchPositionsAndClearsWhenNothingMatches) {
  WriteItens();
  Seen seen;
  NavegarArgs a = Itens();
  a.print_routine = Spy(&seen);
  Browse(a, {'0', '0', '5', term::kKeyF2, term::kKeyEsc});
  EXPECT_EQ(seen.code, "005000");
  EXPECT_EQ(seen.cpsq, "005");
  EXPECT_EQ(backend_->Text(21 - 2, 3, 3), "005");
  // X after 005: no key starts with 005X, the browse stands on the next key
  // and the search text is cleared.
  Browse(a, {'0', '0', '5', 'X', term::kKeyF2, term::kKeyEsc});
  EXPECT_EQ(seen.code, "006000");
  EXPECT_EQ(seen.cpsq, "");
  // Backspace drops the last character and seeks again.
  Browse(a, {'0', '0', '5', '7', term::kKeyF2, term::kKeyEsc});
  EXPECT_EQ(seen.code, "005700");
  Browse(a, {'0', '0', '5', '7', term::kKeyBackspace, term::kKeyF2,
             term::kKeyEsc});
  EXPECT_EQ(seen.code, "005000");
  EXPECT_EQ(seen.cpsq, "005");
}

TEST_F(NavegarTest, FilterConditionsQuoteTypedTextAsLiterals) {
  struct Case {
    char type;
    std::string op1;
    Value v1;
    std::string op2;
    Value v2;
    std::string want;
  };
  const std::vector<Case> cases = {
      {'C', "CONTEM", Value::Text("abc "), "", Value(), "'ABC'$OBJETO"},
      {'C', "CONTEM", Value::Text("d'avila"), "", Value(),
       "\"D'AVILA\"$OBJETO"},
      {'C', "CONTEM", Value::Text("a'b\"c"), "", Value(),
       "('A'+CHR(39)+'B\"C')$OBJETO"},
      {'C', "VAZIO", Value(), "", Value(), "EMPTY(OBJETO)"},
      {'C', "NAOVAZIO", Value(), "", Value(), "!EMPTY(OBJETO)"},
      {'N', ">", Value::Number(100), "<=", Value::Number(0),
       "OBJETO>100 .AND. OBJETO<=0"},
      {'N', "#", Value::Number(7), "", Value(), "OBJETO#7"},
      {'N', "=", Value::Number(5), ">=", Value::Number(2), "OBJETO=5 .AND. OBJETO>=2"},
      {'N', "<", Value::Number(12), "#", Value::Number(0), "OBJETO<12 .AND. OBJETO#0"},
      {'D', "=", Value::FromDate(base::Date::FromYmd(2026, 1, 31)), "", Value(),
       "DTOS(OBJETO)='20260131'"},
      {'D', "<=", Value::FromDate(base::Date::FromYmd(2026, 1, 31)), ">",
       Value::FromDate(base::Date::FromYmd(2025, 12, 1)),
       "DTOS(OBJETO)<='20260131' .AND. DTOS(OBJETO)>'20251201'"},
      {'D', ">=", Value::FromDate(base::Date::FromYmd(2026, 5, 4)), "<",
       Value::FromDate(base::Date()), "DTOS(OBJETO)>='20260504'"},
      {'N', "DROP", Value::Number(1), "", Value(), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilterCondition("OBJETO", c.type, c.op1, c.v1, c.op2, c.v2),
              c.want);
  }
  // No expression, no condition.
  EXPECT_EQ(FilterCondition("", 'C', "CONTEM", Value::Text("abc")), "");
  EXPECT_EQ(FilterCondition("", 'N', ">", Value::Number(5)), "");
  // Whatever is typed, the condition is a literal test: it compiles, and an
  // attempt to smuggle code in only looks for that text.
  expr::Names::PrivateFrame frame(Names());
  frame.Declare("OBJETO", Value::Text("NOTHING HERE"));
  for (std::string typed : {"') .OR. .T. .OR. ('", "\") .OR. .T. .OR. (\"",
                            "'+\"+') .OR. .T. .OR. ('\"", "X'Y\"Z"}) {
    std::string cond =
        FilterCondition("OBJETO", 'C', "CONTEM", Value::Text(typed));
    auto r = expr::Evaluate(cond);
    ASSERT_TRUE(r.ok()) << cond;
    EXPECT_FALSE(r->logical()) << cond;
    frame.Declare("OBJETO", Value::Text("<<" + base::Upper(typed) + ">>"));
    r = expr::Evaluate(cond);
    ASSERT_TRUE(r.ok()) << cond;
    EXPECT_TRUE(r->logical()) << cond;
    frame.Declare("OBJETO", Value::Text("NOTHING HERE"));
  }
}

TEST_F(NavegarTest, FilterBuilderNarrowsToAValueWithAQuote) {
  WriteItens();
  Seen seen;
  NavegarArgs a = Itens();
  a.print_routine = Spy(&seen);
  std::vector<int> keys = {term::kKeyF3,   term::kKeyDown,
                           term::kKeyDown, term::kKeyEnter,   // NOME
                           term::kKeyDown, term::kKeyEnter};  // Contém
  for (char c : std::string("d'avila")) keys.push_back(c);
  keys.push_back(term::kKeyEnter);
  keys.push_back(term::kKeyF2);
  keys.push_back(term::kKeyEsc);
  Browse(a, keys);
  EXPECT_EQ(seen.total, 10);
  EXPECT_EQ(seen.order_key, "UPPER(NOME)");
  EXPECT_EQ(seen.code, "001000");
  // The order in force at the start is back.
  EXPECT_EQ(TheWorkAreas().Current()->OrdName(), "CODIGO");
}

// The sixth comparison, "diferente", keeps every record but those equal to
// the value typed.
TEST_F(NavegarTest, FilterBuilderDifferentFromANumber) {
  WriteItens();
  Seen seen;
  NavegarArgs a = Itens();
  a.print_routine = Spy(&seen);
  // The key line (row 22) names the field while the comparisons are
  // chosen; the comparisons' list opens downwards from the field (row 19)
  // to the last row.
  std::vector<std::string> key_lines;
  std::vector<std::string> lists;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
    key_lines.push_back(backend_->Text(22));
    std::string list;
    for (int row = 14; row <= 24; ++row) list += backend_->Text(row, 22, 11) + "|";
    lists.push_back(list);
  });
  std::vector<int> keys = {term::kKeyF3, term::kKeyDown, term::kKeyDown, term::kKeyDown,
                           term::kKeyEnter,  // VALOR
                           ' ', term::kKeyF10, ' '};
  for (int i = 0; i < 6; ++i) keys.push_back(term::kKeyDown);
  keys.push_back(term::kKeyEnter);  // diferente
  keys.insert(keys.end(), {'3', term::kKeyEnter, term::kKeyF10, term::kKeyEsc, term::kKeyDown,
                           term::kKeyF2, term::kKeyEsc});
  Browse(a, keys);
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  auto centred = [](const std::string& text) {
    const size_t left = (80 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
  };
  ASSERT_EQ(key_lines.size(), 2u);
  // Columns 22 to 32 of the key line hold the open list.
  const std::string choose = centred("ESCOLHA: Campo VALOR seja =, >, >=, <, <= ou diferente de");
  EXPECT_EQ(key_lines[0].substr(0, 22) + key_lines[0].substr(33),
            choose.substr(0, 22) + choose.substr(33));
  EXPECT_EQ(key_lines[1], centred("FILTRO: VALOR # 3 e... insira um valor ou tecle [ESC]"));
  // Rows 14 to 24 at columns 22 to 32 while the list is open: the list's
  // frame from row 20 to row 24 and its first three entries.
  std::vector<std::string> rows;
  for (size_t start = 0; start < lists[0].size();) {
    size_t end = lists[0].find('|', start);
    rows.push_back(lists[0].substr(start, end - start).substr(0, 4));
    start = end + 1;
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "    ", "\xc4\xc4\xc4\xc4", "\xc4\xc4\xc4\xc4", "\xc4\xc4\xc4\xc4",
                      "Cond", "    ", "\xda\xc4\xc4\xc4", "\xb3=  ", "\xb3>  ", "\xb3>= ",
                      "\xc0\xc4\xc4\xc4"}));
  EXPECT_EQ(seen.total, kRows - 1);
  EXPECT_EQ(seen.order_key, "VALOR");
  EXPECT_EQ(seen.code, "000003");  // 000002 holds 3.00
}

// Without the quick-search box the browse and its scroll bar take the whole
// inside of the window: the bar in column r - 1 from row t + 1 to b - 1.
TEST_F(NavegarTest, CompactLayoutScrollBar) {
  WriteItens();
  NavegarArgs a = Itens();
  a.no_search = true;
  struct Case {
    std::vector<int> keys;
    int thumb;
  };
  const std::vector<Case> cases = {{{term::kKeyEsc}, 4},
                                   {{term::kKeyCtrlPgDn, term::kKeyEsc}, 19}};
  for (const Case& c : cases) {
    ASSERT_TRUE(TheWorkAreas().Current()->GoTop().ok());
    Browse(a, c.keys);
    std::string bar;
    for (int row = 2; row <= 21; ++row) bar += backend_->Char(row, 78);
    std::string want = std::string(1, '\xc4') + '\x1e' + std::string(16, ' ') + '\x1f' + ' ';
    want[c.thumb - 2] = '\xb2';
    EXPECT_EQ(bar, want);
    EXPECT_EQ(backend_->ColourAt(3, 78), "N/W*");
    // No search text: the browse's rows reach the window's bottom.
    EXPECT_EQ(backend_->Text(19, 1, 6), c.thumb == 4 ? "000015" : "009999");
  }
}

// The order chooser's window "Classificação" in W+/G with the orders as
// entries, the one in force highlighted in GR+/R.
TEST_F(NavegarTest, OrderChooserWindow) {
  WriteItens();
  std::vector<std::string> seen;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
    for (int row = 10; row <= 13; ++row) {
      seen.push_back(backend_->Text(row, 25, 24) + "|" + backend_->ColourAt(row, 27));
    }
  });
  Browse(Itens(), {term::kKeyF4, term::kKeyF10, term::kKeyEsc, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  const std::string v = "\xb3";
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "\xda" + std::string(9, '\xc4') + "\xb4 Classifica\x87\xc6|W+/G",
                      v + "CODIGO: CODIGO         " + "|GR+/R",
                      v + "NOME: NOME             " + "|W+/G",
                      "\xc0" + std::string(23, '\xc4') + "|W+/G"}));
}

TEST_F(NavegarTest, OrderChooserBrowsesThroughACopyOfTheChosenOrder) {
  WriteItens();
  Seen seen;
  NavegarArgs a = Itens();
  a.print_routine = Spy(&seen);
  Browse(a, {term::kKeyF4, term::kKeyDown, term::kKeyEnter, term::kKeyF2,
             term::kKeyEsc});
  EXPECT_EQ(seen.order_key, "NOME");
  EXPECT_EQ(seen.total, kRows);
  EXPECT_EQ(seen.code, "001000");  // "D'AVILA 01000" sorts first
  EXPECT_EQ(TheWorkAreas().Current()->OrdName(), "CODIGO");
}

// The scroll bar through the key loop over 10,000 rows whose first three
// and last three are deleted: NTOTAL is the order's keys as the index gives
// them (the deleted ones included: the browse does not count the records
// when it opens), the thumb goes to the top on the first visible record and
// to the bottom on the last, however it got there, and a quick search puts
// it where the record found stands. The bar (rows 4 to 16 of column 78) is
// compared whole at each F2 (the print routine takes the shots).
TEST_F(NavegarTest, ScrollBarThroughTheKeysOfALargeOrder) {
  WriteItens();
  dbf::WorkArea* it = TheWorkAreas().Current();
  for (uint32_t r : {1u, 2u, 3u, 9998u, 9999u, 10000u}) {
    ASSERT_TRUE(it->GoTo(r).ok());
    ASSERT_TRUE(it->Lock().ok());
    ASSERT_TRUE(it->Delete().ok());
    ASSERT_TRUE(it->Unlock().ok());
  }
  ASSERT_TRUE(it->GoTop().ok());
  struct Shot {
    std::string bar;
    double total;
    std::string code;
    std::string cpsq;
  };
  std::vector<Shot> shots;
  // F2 takes a shot (any key the browse does not map would search).
  NavegarArgs a = Itens();
  a.print_routine = MakeAction([&](expr::Args) {
    std::string bar;
    for (int row = 4; row <= 16; ++row) bar += backend_->Char(row, 78);
    shots.push_back({bar, Names().Number("NTOTAL"), Text("CODIGO"), Names().Text("CPSQ")});
  });
  const int shot = term::kKeyF2;
  const int bs = term::kKeyBackspace;
  Browse(a, {shot,                                               // opened
             term::kKeyDown, shot,                               // 000005
             term::kKeyCtrlPgDn, shot,                           // the last
             term::kKeyUp, term::kKeyUp, term::kKeyDown, term::kKeyDown, shot,
             '0', '0', '5', shot,                                // 005000
             '9', '9', '9', shot,                                // 005999
             bs, bs, bs, bs, bs, bs, shot,                       // the top
             '0', '0', '9', '9', '9', '6', shot,                 // 009996
             term::kKeyDown, shot,                               // the last, a row down
             bs, bs, bs, bs, bs, bs, '9', shot,                  // past the end
             bs, '0', '0', '0', '0', '0', '2', shot,             // deleted: 000004
             term::kKeyEsc});
  // Up arrow, the track with the thumb at row 5 + k, down arrow.
  auto bar = [](int k) {
    std::string b = std::string(1, '\x1e') + std::string(11, ' ') + '\x1f';
    b[1 + k] = '\xb2';
    return b;
  };
  const std::vector<std::pair<std::string, int>> want = {
      {"000004", 0}, {"000005", 0}, {"009997", 10}, {"009997", 10},
      {"005000", 5}, {"005999", 6}, {"000004", 0}, {"009996", 10},
      {"009997", 10}, {"009997", 10}, {"000004", 0}};
  ASSERT_EQ(shots.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("shot " + std::to_string(i));
    EXPECT_EQ(shots[i].code, want[i].first);
    EXPECT_EQ(shots[i].bar, bar(want[i].second));
    EXPECT_EQ(shots[i].total, kRows);
  }
  // The quick search keeps what matches and drops what does not.
  EXPECT_EQ(shots[4].cpsq, "005");
  EXPECT_EQ(shots[5].cpsq, "005999");
  EXPECT_EQ(shots[6].cpsq, "");
  EXPECT_EQ(shots[7].cpsq, "009996");
  EXPECT_EQ(shots[9].cpsq, "");
  EXPECT_EQ(shots[10].cpsq, "");
}

// A quick search in the middle of a large order sets the counter from an
// estimate; moving row by row and page by page from there to the last
// record (across 4,990 deleted ones the estimate counts) ends with the
// thumb at the bottom all the same.
TEST_F(NavegarTest, TheLastRecordPinsAnEstimatedCounter) {
  WriteItens();
  dbf::WorkArea* it = TheWorkAreas().Current();
  for (uint32_t r = 5001; r <= 9990; ++r) {
    ASSERT_TRUE(it->GoTo(r).ok());
    ASSERT_TRUE(it->Lock().ok());
    ASSERT_TRUE(it->Delete().ok());
    ASSERT_TRUE(it->Unlock().ok());
  }
  ASSERT_TRUE(it->GoTop().ok());
  std::vector<std::string> bars, codes;
  NavegarArgs a = Itens();
  a.print_routine = MakeAction([&](expr::Args) {
    std::string bar;
    for (int row = 4; row <= 16; ++row) bar += backend_->Char(row, 78);
    bars.push_back(bar);
    codes.push_back(Text("CODIGO"));
  });
  std::vector<int> keys = {'0', '0', '4', '9', term::kKeyF2};
  for (int i = 0; i < 12; ++i) keys.push_back(term::kKeyPgDn);
  for (int i = 0; i < 12; ++i) keys.push_back(term::kKeyDown);
  keys.insert(keys.end(), {term::kKeyF2, term::kKeyEsc});
  Browse(a, keys);
  auto bar = [](int k) {
    std::string b = std::string(1, '\x1e') + std::string(11, ' ') + '\x1f';
    b[1 + k] = '\xb2';
    return b;
  };
  EXPECT_EQ(codes, (std::vector<std::string>{"004900", "010000"}));
  EXPECT_EQ(bars, (std::vector<std::string>{bar(5), bar(10)}));
}

// A list of 2,000 rows is small enough to count at once: after a quick
// search the thumb stands where the record found stands among the rows,
// exactly, at every row of the track (the rounding edges included, where
// an estimate from the index pages puts it a row off).
TEST_F(NavegarTest, QuickSearchInATwoThousandRowListPutsTheThumbExactly) {
  constexpr int kListRows = 2000;
  std::vector<std::vector<Value>> rows;
  char code[16], name[40];
  for (int i = 1; i <= kListRows; ++i) {
    std::snprintf(code, sizeof code, "%06d", i);
    std::snprintf(name, sizeof name, "ITEM %05d", (i * 7919) % kListRows);
    rows.push_back({Value::Text(code), Value::Text(name),
                    Value::Number(i * 1.5, 12, 2),
                    Value::FromDate(base::Date::FromYmd(2026, 1, 1) + (i % 365))});
  }
  testing::WriteTable(dir_, "ITENS",
                      {{"CODIGO", 'C', 6, 0},
                       {"NOME", 'C', 30, 0},
                       {"VALOR", 'N', 12, 2},
                       {"DATA", 'D', 8, 0}},
                      rows, {{"CODIGO", "CODIGO"}, {"NOME", "NOME"}});
  ASSERT_TRUE(AbreDbf("ITENS", "IT"));
  std::vector<std::string> bars, codes;
  std::vector<double> totals;
  NavegarArgs a = Itens();
  a.print_routine = MakeAction([&](expr::Args) {
    std::string bar;
    for (int row = 4; row <= 16; ++row) bar += backend_->Char(row, 78);
    bars.push_back(bar);
    codes.push_back(Text("CODIGO"));
    totals.push_back(Names().Number("NTOTAL"));
  });
  // The rows on either side of each rounding edge of the 10-row track.
  std::vector<int> searched;
  for (int edge = 300; edge < kListRows - 256; edge += 200) {
    searched.push_back(edge - 1);
    searched.push_back(edge);
  }
  std::vector<int> keys;
  for (int n : searched) {
    std::snprintf(code, sizeof code, "%06d", n);
    for (int i = 0; i < 6; ++i) keys.push_back(term::kKeyBackspace);
    for (int i = 0; i < 6; ++i) keys.push_back(code[i]);
    keys.push_back(term::kKeyF2);
  }
  keys.push_back(term::kKeyEsc);
  Browse(a, keys);
  ASSERT_EQ(codes.size(), searched.size());
  for (size_t i = 0; i < searched.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(searched[i]));
    std::snprintf(code, sizeof code, "%06d", searched[i]);
    EXPECT_EQ(codes[i], code);
    EXPECT_EQ(totals[i], kListRows);
    // Up arrow, the track with the thumb at row 5 + k, down arrow.
    std::string want = std::string(1, '\x1e') + std::string(11, ' ') + '\x1f';
    want[1 + std::lround(searched[i] * 10.0 / kListRows)] = '\xb2';
    EXPECT_EQ(bars[i], want);
  }
}

TEST_F(NavegarTest, FreezeToggleFreezesUpToTheCurrentColumn) {
  WriteItens();
  Seen seen;
  NavegarArgs a = Itens();
  a.print_routine = Spy(&seen);
  Browse(a, {term::kKeyRight, term::kKeyF5, term::kKeyF2, term::kKeyEsc});
  EXPECT_EQ(seen.freeze, 2);
  EXPECT_EQ(seen.col, 3);
  Browse(a, {term::kKeyRight, term::kKeyF5, term::kKeyF5, term::kKeyF2,
             term::kKeyEsc});
  EXPECT_EQ(seen.freeze, 0);
  EXPECT_EQ(seen.col, 1);
}

TEST_F(NavegarTest, PaintOnlyDrawsAndReturns) {
  WriteItens();
  NavegarArgs a = Itens();
  a.paint_only = true;
  backend_->FeedKeys({'Z'});
  backend_->KeysMeantToStay({'Z'});  // a picture only: no key is read
  Navegar(a);
  EXPECT_EQ(backend_->PendingKeys(), 1);
  EXPECT_NE(backend_->Text(2).find("ITENS"), std::string::npos);
  EXPECT_NE(backend_->Dump().find("000001"), std::string::npos);
}

// --- rights ---

class RightsTest : public BrowserTest {
 protected:
  void Prepare(bool inserir, bool alterar, bool excluir) {
    testing::WriteRights(dir_,
                         {{"001", "SUPERVISOR", "001"},
                          {"002", "ANA", "002"},
                          {"003", "BIA", "001"},
                          {"004", "CAIO", "002"}},
                         {{"001", true, inserir, alterar, excluir, true},
                          {"002", true, inserir, alterar, excluir, true}});
    testing::WriteTable(
        dir_, "T", {{"NOME", 'C', 10, 0}},
        {{Value::Text("AAA")}, {Value::Text("BBB")}, {Value::Text("CCC")}});
    ASSERT_TRUE(AbreDbf("T", "T"));
  }
  NavegarArgs Args(std::vector<Value> actions) {
    NavegarArgs a;
    a.top = 2, a.left = 0, a.bottom = 20, a.right = 60;
    a.title = "T";
    a.titles = {"NOME"};
    a.columns = {"NOME"};
    a.actions = std::move(actions);
    return a;
  }
};

TEST_F(RightsTest, DefaultActionsFollowTheLoggedInUsersGroup) {
  enum Kind { kNoList, kEmptyEntries, kRoutines };
  struct Case {
    Kind kind;
    bool inserir, alterar, excluir;
    std::string user;
    int key;
    bool acts;
  };
  // User 002 is in group 002, 003 in the supervisor group 001, 001 is the
  // supervisor user (in group 001).
  const std::vector<Case> cases = {
      {kNoList, false, false, false, "002", term::kKeyIns, true},
      {kNoList, false, false, false, "002", term::kKeyEnter, true},
      {kNoList, false, false, false, "002", term::kKeyDel, true},
      {kEmptyEntries, false, false, false, "002", term::kKeyIns, false},
      {kEmptyEntries, false, false, false, "002", term::kKeyEnter, false},
      {kEmptyEntries, false, false, false, "002", term::kKeyDel, false},
      {kEmptyEntries, true, false, false, "002", term::kKeyIns, true},
      {kEmptyEntries, false, true, false, "002", term::kKeyEnter, true},
      {kEmptyEntries, false, false, true, "002", term::kKeyDel, true},
      {kEmptyEntries, false, false, false, "001", term::kKeyIns, true},
      {kEmptyEntries, false, false, false, "001", term::kKeyEnter, true},
      {kEmptyEntries, false, false, false, "001", term::kKeyDel, true},
      {kEmptyEntries, false, false, false, "003", term::kKeyIns, false},
      {kEmptyEntries, false, false, false, "003", term::kKeyEnter, false},
      {kEmptyEntries, false, false, false, "003", term::kKeyDel, true},
      {kRoutines, false, false, false, "002", term::kKeyIns, true},
      {kRoutines, false, false, false, "002", term::kKeyEnter, true},
      {kRoutines, false, false, false, "002", term::kKeyDel, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    (void)TheWorkAreas().CloseAll();
    Prepare(c.inserir, c.alterar, c.excluir);
    Login(c.user);
    int routine_calls = 0;
    std::vector<Value> actions;
    if (c.kind == kEmptyEntries) actions = {Value(), Value(), Value()};
    if (c.kind == kRoutines) {
      Value count = MakeAction([&](expr::Args) { ++routine_calls; });
      actions = {count, count, count};
    }
    ASSERT_TRUE(TheWorkAreas().Current()->GoTop().ok());
    std::vector<int> keys = {c.key};
    if (c.kind != kRoutines) {
      if (c.key == term::kKeyDel) keys.push_back(term::kKeyEnter);  // "Sim"
      if (c.key != term::kKeyDel)
        keys.insert(keys.end(), {'Z', term::kKeyEnter});
    }
    keys.push_back(term::kKeyEsc);
    Browse(Args(actions), keys);
    bool acted;
    if (c.kind == kRoutines) {
      acted = routine_calls == 1;
    } else if (c.key == term::kKeyDel) {
      acted = LiveCount() == 2;
    } else if (c.key == term::kKeyIns && c.kind == kNoList) {
      acted = LiveCount() == 4;
    } else {
      ASSERT_TRUE(TheWorkAreas().Current()->GoTo(1).ok());
      acted = Text("NOME") == "ZAA       ";
    }
    EXPECT_EQ(acted, c.acts);
  }
}

TEST_F(RightsTest, RightsComeFromTheUsersGroupNotTheHighlightedGroup) {
  Prepare(false, false, false);
  Login("002");
  // Browse GRUPOUS with the cursor on the supervisor group, whose rights
  // are all on in this table: group 002's rights still decide.
  (void)TheWorkAreas().CloseAll();
  testing::WriteRights(dir_, {{"002", "ANA", "002"}},
                       {{"001", true, true, true, true, true},
                        {"002", false, false, false, false, false}});
  ASSERT_TRUE(AbreDbf("GRUPOUS", "GU"));
  NavegarArgs a = Args({Value(), Value(), Value()});
  a.titles = {"COD", "NOME"};
  a.columns = {"CODGRUPO", "NOME"};
  Browse(a, {term::kKeyDel, term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(LiveCount(), 2);
  Browse(a, {term::kKeyRight, term::kKeyEnter, 'Z', term::kKeyEnter,
             term::kKeyEsc});
  ASSERT_TRUE(TheWorkAreas().Current()->GoTo(1).ok());
  EXPECT_EQ(Text("NOME").substr(0, 5), "GRUPO");
}

TEST_F(RightsTest, InsertLeftWithEscBeforeTypingRemovesTheBlankRecord) {
  Prepare(true, true, true);
  Browse(Args({}), {term::kKeyIns, term::kKeyEsc, term::kKeyEsc});
  EXPECT_EQ(LiveCount(), 3);
  Browse(Args({}),
         {term::kKeyIns, 'N', 'E', 'W', term::kKeyEnter, term::kKeyEsc});
  EXPECT_EQ(LiveCount(), 4);
}

TEST_F(RightsTest, NestedBrowserHasItsOwnContextAndTestsInsertRoutines) {
  Prepare(false, false, false);
  testing::WriteTable(dir_, "U", {{"NOME", 'C', 10, 0}},
                      {{Value::Text("UUU")}});
  ASSERT_TRUE(AbreDbf("U", "U"));
  ASSERT_TRUE(TheWorkAreas().SelectAlias("T").ok());
  bool outer_hidden = false, inner_object = false, inner_columns = false;
  bool outer_back = false;
  int inner_inserts = 0;
  std::string inner_alias;
  Value outer_obj;
  Value open_nested = MakeAction([&](expr::Args a) {
    outer_obj = expr::Arg(a, 0);
    ASSERT_TRUE(TheWorkAreas().SelectAlias("U").ok());
    NavegarArgs n;
    n.top = 5, n.left = 5, n.bottom = 15, n.right = 50;
    n.titles = {"NOME"};
    n.columns = {"NOME"};
    n.actions = {MakeAction([&](expr::Args) { ++inner_inserts; }),
                 MakeAction([&](expr::Args) {
                   outer_hidden = Names().Get("OTBRX").is_nil();
                   inner_object = BrowseOf(Names().Get("OTBRX2")) != nullptr;
                   Value cols = Names().Get("ACAMPOS2");
                   inner_columns = cols.is_array() && cols.array().size() == 1;
                   inner_alias = TheWorkAreas().Alias();
                 })};
    // Enter runs the inner edit routine, Ins is refused (no insert right).
    Navegar2(n);
    ASSERT_TRUE(TheWorkAreas().SelectAlias("T").ok());
    outer_back = BrowseOf(Names().Get("OTBRX")) != nullptr;
  });
  NavegarArgs a = Args({Value(), open_nested});
  Browse(a, {term::kKeyEnter, term::kKeyIns, term::kKeyEnter, term::kKeyEsc,
             term::kKeyEsc});
  EXPECT_TRUE(outer_hidden);
  EXPECT_TRUE(inner_object);
  EXPECT_TRUE(inner_columns);
  EXPECT_EQ(inner_alias, "U");
  EXPECT_EQ(inner_inserts, 0);
  EXPECT_TRUE(outer_back);
  EXPECT_EQ(TheWorkAreas().Alias(), "T");
}

// The nested browser tests the delete right for every kind of action list,
// a routine in the list included; the supervisor group passes.
TEST_F(RightsTest, NestedBrowserDeleteNeedsTheDeleteRight) {
  enum Kind { kNoList, kEmptyEntry, kRoutine };
  struct Case {
    Kind kind;
    bool excluir;
    std::string user;
    bool deletes;
  };
  // User 002 is in group 002, user 003 in the supervisor group 001.
  const std::vector<Case> cases = {
      {kNoList, false, "002", false},   {kNoList, true, "002", true},
      {kNoList, false, "003", true},    {kEmptyEntry, false, "002", false},
      {kEmptyEntry, true, "002", true}, {kEmptyEntry, false, "003", true},
      {kRoutine, false, "002", false},  {kRoutine, true, "002", true},
      {kRoutine, false, "003", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    (void)TheWorkAreas().CloseAll();
    Prepare(true, true, c.excluir);
    Login(c.user);
    testing::WriteTable(dir_, "U", {{"NOME", 'C', 10, 0}},
                        {{Value::Text("UUU")}, {Value::Text("VVV")}});
    ASSERT_TRUE(AbreDbf("U", "U"));
    int routine_calls = 0;
    Value open_nested = MakeAction([&](expr::Args) {
      ASSERT_TRUE(TheWorkAreas().SelectAlias("U").ok());
      NavegarArgs n;
      n.top = 5, n.left = 5, n.bottom = 15, n.right = 50;
      n.titles = {"NOME"};
      n.columns = {"NOME"};
      if (c.kind == kEmptyEntry) n.actions = {Value(), Value(), Value()};
      if (c.kind == kRoutine) {
        n.actions = {Value(), Value(),
                     MakeAction([&](expr::Args) { ++routine_calls; })};
      }
      Navegar2(n);
      ASSERT_TRUE(TheWorkAreas().SelectAlias("T").ok());
    });
    ASSERT_TRUE(TheWorkAreas().SelectAlias("T").ok());
    std::vector<int> keys = {term::kKeyEnter, term::kKeyDel};
    if (c.kind != kRoutine) keys.push_back(term::kKeyEnter);  // "Sim"
    // Refused without an action list, that Enter edits the cell: Esc leaves
    // it unchanged.
    if (c.kind == kNoList && !c.deletes) keys.push_back(term::kKeyEsc);
    keys.insert(keys.end(), {term::kKeyEsc, term::kKeyEsc});
    Browse(Args({Value(), open_nested}), keys);
    ASSERT_TRUE(TheWorkAreas().SelectAlias("U").ok());
    if (c.kind == kRoutine) {
      EXPECT_EQ(routine_calls, c.deletes ? 1 : 0);
      EXPECT_EQ(LiveCount(), 2);
    } else {
      EXPECT_EQ(LiveCount(), c.deletes ? 1 : 2);
    }
  }
}

TEST_F(RightsTest, ABrowseRunFromAnActionLeavesTheOuterContextAlone) {
  Prepare(true, true, true);
  tui::Browse* outer = nullptr;
  tui::Browse* after = nullptr;
  Value inner = MakeAction([&](expr::Args a) {
    outer = BrowseOf(expr::Arg(a, 0));
    NavegarArgs n = Args({});
    n.top = 5, n.bottom = 15;
    Navegar(n);
    after = BrowseOf(Names().Get("OTBRX"));
  });
  Browse(Args({inner}), {term::kKeyIns, term::kKeyEsc, term::kKeyEsc});
  EXPECT_NE(outer, nullptr);
  EXPECT_EQ(after, outer);
}

TEST_F(RightsTest, KeyPressedDuringTheMarqueeOfALongCellIsHandled) {
  Prepare(true, true, true);
  std::string long_text(60, 'L');
  testing::WriteTable(dir_, "L", {{"NOME", 'C', 60, 0}},
                      {{Value::Text(long_text)}, {Value::Text("SECOND")}});
  ASSERT_TRUE(AbreDbf("L", "L"));
  NavegarArgs a = Args({});
  a.pictures = {"@S20"};
  std::string seen;
  a.print_routine =
      MakeAction([&](expr::Args) { seen = Text("NOME").substr(0, 6); });
  // Nothing for 3 seconds: the marquee starts; Down arrives while it runs.
  backend_->FeedKeyAt(36004.1, term::kKeyDown);
  backend_->FeedKeyAt(36004.2, term::kKeyF2);
  backend_->FeedKeyAt(36004.3, term::kKeyEsc);
  Navegar(a);
  EXPECT_EQ(seen, "SECOND");
}

// The marquee of a cell that a narrow browse cuts runs inside the cell as
// drawn: the window's border and everything right of it stay as they are.
TEST_F(RightsTest, TheMarqueeOfACutCellStaysInsideTheBrowse) {
  Prepare(true, true, true);
  testing::WriteTable(dir_, "L", {{"NOME", 'C', 60, 0}},
                      {{Value::Text("INICIO" + std::string(50, 'L') + "FIM")}});
  ASSERT_TRUE(AbreDbf("L", "L"));
  NavegarArgs a = Args({});
  a.left = 10, a.right = 25;  // the browse area: columns 12 to 23
  a.pictures = {"@S20"};
  std::vector<std::string> during;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
    if (!during.empty()) return;
    for (int r = 0; r < 25; ++r) during.push_back(backend_->Text(r));
  });
  // Nothing for 3 seconds: the marquee starts, and has moved a second later.
  backend_->FeedKeyAt(36004.1, term::kKeyF10);
  backend_->FeedKeyAt(36004.3, term::kKeyEsc);
  Navegar(a);
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  ASSERT_EQ(during.size(), 25u);
  const int row = 6;  // the first data row
  EXPECT_EQ(backend_->Text(row, 12, 12), "INICIOLLLLLL");
  EXPECT_NE(during[row].substr(12, 12), "INICIOLLLLLL");  // it moved
  EXPECT_EQ(during[row].substr(12, 12).find_first_not_of("INICOL"), std::string::npos);
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(during[r].substr(0, 12), backend_->Text(r, 0, 12)) << "row " << r;
    EXPECT_EQ(during[r].substr(24), backend_->Text(r, 24)) << "row " << r;
  }
}

TEST_F(RightsTest, NaturalOrderHasNoOrderChooserButFilters) {
  Prepare(true, true, true);
  NavegarArgs a = Args({});
  double total = -1;
  std::string key;
  a.print_routine = MakeAction([&](expr::Args) {
    total = Names().Number("NTOTAL");
    key = TheWorkAreas().Current()->OrdKey();
  });
  // F4 only says so (the message box waits for a key); F3 "Não vazio" on
  // NOME puts the browse in the order of that field.
  Browse(a, {term::kKeyF4, term::kKeyEnter, term::kKeyF2, term::kKeyEsc});
  EXPECT_EQ(key, "");
  EXPECT_EQ(total, 3);
  Browse(a, {term::kKeyF3, term::kKeyDown, term::kKeyEnter, term::kKeyDown,
             term::kKeyDown, term::kKeyDown, term::kKeyEnter, term::kKeyF2,
             term::kKeyEsc});
  EXPECT_EQ(key, "UPPER(NOME)");
  EXPECT_EQ(total, 3);
  EXPECT_EQ(TheWorkAreas().Current()->OrdNumber(), 0);
}

// Enter on a cell and Enter again without a change writes the value back,
// renewing the audit stamp, exactly when it is not empty, for text,
// logical and date cells alike; an empty value confirmed unchanged is not
// written, and a value erased in the cell is. Esc in the cell writes
// nothing; a column that calls a routine edits the field named inside its
// parentheses. The screen after the edit is the screen before it, but for
// the changed cell.
TEST_F(RightsTest, ConfirmedCellIsRewrittenOnlyWhenNotEmpty) {
  using runtime::testing::AuditStamp;
  using runtime::testing::ExpectedRecord;
  using runtime::testing::Joined;
  Prepare(true, true, true);
  const base::Date kMarch = base::Date::FromYmd(2026, 3, 10);
  const base::Date kOld = base::Date::FromYmd(2025, 1, 2);
  const ExpectedRecord old_stamp = {{"LAST_USER", "009"},
                                    {"MUDANCA", kOld},
                                    {"REDEUSU", "OUTRA"},
                                    {"REDECOM", "MAQUINA9"}};
  const ExpectedRecord new_stamp =
      AuditStamp("002", base::Date::FromYmd(2026, 5, 4));
  const ExpectedRecord full = {
      {"NOME", "ABC"}, {"ATIVO", true}, {"DATA", kMarch}};
  const ExpectedRecord empty = {
      {"NOME", ""}, {"ATIVO", false}, {"DATA", base::Date()}};
  struct Case {
    const char* what;
    int record;  // 1 holds values, 2 empty ones
    int column;  // NOME, ATIVO, DATA
    std::vector<int> typed;
    bool written;
    ExpectedRecord changed;
    const char* shown_before = "10/03/26";  // the changed cell on screen
    const char* shown_after = "  /  /  ";
    int leave = term::kKeyEnter;           // the key that ends the edit
    const char* first_column = "NOME";
  };
  const std::vector<Case> cases = {
      {"text", 1, 1, {}, true, {}},
      {"empty text", 2, 1, {}, false, {}},
      {"true", 1, 2, {}, true, {}},
      {"false", 2, 2, {}, false, {}},
      {"date", 1, 3, {}, true, {}},
      {"empty date", 2, 3, {}, false, {}},
      {"date erased", 1, 3, {term::kKeyCtrlY}, true, {{"DATA", base::Date()}}},
      {"Esc in the cell", 1, 1, {'X'}, false, {}, "", "", term::kKeyEsc},
      {"a routine's column", 1, 1, {'X'}, true, {{"NOME", "XBC"}}, "ABC",
       "XBC", term::kKeyEnter, "ALLTRIM(NOME)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)TheWorkAreas().Close("S");
    std::remove((dir_ + "/S.DBF").c_str());
    testing::WriteTable(
        dir_, "S",
        {{"NOME", 'C', 10, 0}, {"ATIVO", 'L', 1, 0}, {"DATA", 'D', 8, 0},
         {"LAST_USER", 'C', 3, 0}, {"REDEUSU", 'C', 15, 0},
         {"REDECOM", 'C', 15, 0}, {"MUDANCA", 'D', 8, 0}},
        {{Value::Text("ABC"), Value::Logical(true), Value::FromDate(kMarch),
          Value::Text("009"), Value::Text("OUTRA"), Value::Text("MAQUINA9"),
          Value::FromDate(kOld)},
         {Value::Text(""), Value::Logical(false), Value(), Value::Text("009"),
          Value::Text("OUTRA"), Value::Text("MAQUINA9"),
          Value::FromDate(kOld)}});
    ASSERT_TRUE(AbreDbf("S", "S"));
    NavegarArgs a = Args({});
    a.titles = a.columns = {c.first_column, "ATIVO", "DATA"};
    std::vector<std::string> shots;
    term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
      shots.push_back(testing::ScreenPictureOf(*backend_));
    });
    std::vector<int> keys(c.record - 1, term::kKeyDown);
    keys.insert(keys.end(), c.column - 1, term::kKeyRight);
    keys.insert(keys.end(), {term::kKeyF10, term::kKeyEnter});
    keys.insert(keys.end(), c.typed.begin(), c.typed.end());
    keys.insert(keys.end(), {c.leave, term::kKeyF10, term::kKeyEsc});
    Browse(a, keys);
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);

    auto stored = runtime::testing::StoredRecords(dir_, "S");
    ASSERT_EQ(stored.size(), 2u);
    for (int r = 1; r <= 2; ++r) {
      ExpectedRecord want = Joined(r == 1 ? full : empty,
                                   r == c.record && c.written ? new_stamp
                                                              : old_stamp);
      if (r == c.record) want = Joined(want, c.changed);
      EXPECT_TRUE(runtime::testing::RecordIs(stored[r - 1], want))
          << "record " << r;
    }
    ASSERT_EQ(shots.size(), 2u);
    if (c.changed.empty()) {
      EXPECT_EQ(shots[1], shots[0]);
    } else {
      // Only the changed cell, on the first record's row (screen row 6),
      // changes.
      std::string want = shots[0];
      size_t at = want.find(" 6|");
      ASSERT_NE(at, std::string::npos);
      size_t cell = want.find(c.shown_before, at);
      ASSERT_NE(cell, std::string::npos);
      want.replace(cell, std::string(c.shown_before).size(), c.shown_after);
      EXPECT_EQ(shots[1], want);
    }
  }
}

TEST_F(RightsTest, RowEntryLeftAtTheThirdColumnKeepsTheFirstTwo) {
  Prepare(true, true, true);
  testing::WriteTable(
      dir_, "R3", {{"A", 'C', 5, 0}, {"B", 'C', 5, 0}, {"C", 'C', 5, 0}}, {});
  ASSERT_TRUE(AbreDbf("R3", "R3"));
  NavegarArgs a = Args({});
  a.titles = a.columns = {"A", "B", "C"};
  Browse(a, {term::kKeyIns, 'x', term::kKeyEnter, 'y', term::kKeyEnter,
             term::kKeyEsc, term::kKeyEsc});
  ASSERT_EQ(LiveCount(), 1);
  ASSERT_TRUE(TheWorkAreas().Current()->GoTo(1).ok());
  EXPECT_EQ(Text("A"), "x    ");
  EXPECT_EQ(Text("B"), "y    ");
  EXPECT_EQ(Text("C"), "     ");
}

// During the row entry each cell shows what was typed as soon as the entry
// leaves it, not only when the row is finished.
TEST_F(RightsTest, RowEntryShowsEachCellOnceLeft) {
  Prepare(true, true, true);
  testing::WriteTable(
      dir_, "R3", {{"A", 'C', 5, 0}, {"B", 'C', 5, 0}, {"C", 'C', 5, 0}}, {});
  ASSERT_TRUE(AbreDbf("R3", "R3"));
  NavegarArgs a = Args({});
  a.titles = a.columns = {"A", "B", "C"};
  std::vector<std::string> shots;
  term::TheKeyboard().SetKey(
      term::kKeyF10, [&](int) { shots.push_back(backend_->Text(6, 2, 21)); });
  Browse(a,
         {term::kKeyIns, 'x', term::kKeyEnter, term::kKeyF10, 'y',
          term::kKeyEnter, term::kKeyF10, 'z', term::kKeyEnter, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0], "x     │       │      "_cp);
  EXPECT_EQ(shots[1], "x     │ y     │      "_cp);
  EXPECT_EQ(backend_->Text(6, 2, 21), "x     │ y     │ z    "_cp);
}

TEST_F(RightsTest, DeleteAnsweredNoMovesDownOneRecord) {
  Prepare(true, true, true);
  NavegarArgs a = Args({});
  std::string seen;
  a.print_routine = MakeAction([&](expr::Args) { seen = Text("NOME"); });
  Browse(a, {term::kKeyDel, term::kKeyRight, term::kKeyEnter, term::kKeyF2,
             term::kKeyEsc});
  EXPECT_EQ(LiveCount(), 3);
  EXPECT_EQ(seen, "BBB       ");
}

TEST_F(RightsTest, WindowKeyLineAndHintsAreWhereTheScreenExpectsThem) {
  Prepare(true, true, true);
  NavegarArgs a = Args({});
  a.hints = {"DIGITE O NOME"};
  a.paint_only = true;
  Navegar(a);
  // Window rows 2..20, columns 0..60; the key line on row 21.
  EXPECT_EQ(backend_->Text(2, 2, 1), "T");
  EXPECT_EQ(backend_->Text(4, 60, 1), "┤"_cp);
  EXPECT_NE(backend_->Text(17).find("Busca R"), std::string::npos);
  EXPECT_EQ(backend_->Text(21, 1, 6), "Insere");
  EXPECT_EQ(backend_->Text(21, 37, 9), "F3Filtro ");
  EXPECT_EQ(backend_->Text(21, 46, 7), "F4Ordem");
  EXPECT_EQ(backend_->Text(21, 54, 15), "F5Congela/Desc.");
  EXPECT_EQ(backend_->Text(21, 70), "Esc Saída "_cp);
  EXPECT_EQ(backend_->ColourAt(21, 37), "W+/N*");
  EXPECT_NE(backend_->Text(24).find("OBSERVE AS DICAS"), std::string::npos);
  // While the browse runs, the current column's hint is on the message bar.
  a.paint_only = false;
  Browse(a, {term::kKeyDown, term::kKeyEsc});
  EXPECT_NE(backend_->Text(24).find("DIGITE O NOME"), std::string::npos);
}

// With an action list the row entry edits the current record and appends
// nothing: left with Esc at once, every record stays. APAGAR asks with
// "Sim" and "Não".
TEST_F(RightsTest, RowEntryOnTheCurrentRecordAndTheDeleteQuestion) {
  Prepare(true, true, true);
  Browse(Args({Value(), Value(), Value()}), {term::kKeyIns, term::kKeyEsc, term::kKeyEsc});
  EXPECT_EQ(LiveCount(), 3);
  ASSERT_TRUE(TheWorkAreas().Current()->GoTop().ok());
  EXPECT_EQ(Text("NOME"), "AAA       ");
  std::string question;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) { question = backend_->Dump(); });
  Browse(Args({}), {term::kKeyDel, term::kKeyF10, term::kKeyEsc, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  EXPECT_NE(question.find("Confirma remover este registro do arquivo?"), std::string::npos);
  const size_t sim = question.find(" Sim ");
  const size_t nao = question.find(" Não "_cp);
  ASSERT_NE(sim, std::string::npos) << question;
  ASSERT_NE(nao, std::string::npos) << question;
  EXPECT_LT(sim, nao);
  EXPECT_EQ(LiveCount(), 3);
}

// The cells take the window's dark colour, the highlighted cell its light
// colour, whatever colour is in force when the browse starts.
TEST_F(RightsTest, CellsInTheWindowsColours) {
  Prepare(true, true, true);
  NavegarArgs a = Args({});
  a.light = "GR+/B";
  a.dark = "W/B";
  term::TheScreen().SetColor("N/G");
  Browse(a, {term::kKeyDown, term::kKeyEsc});
  std::string seen;
  for (int row = 6; row <= 8; ++row) seen += backend_->ColourAt(row, 2) + " ";
  EXPECT_EQ(seen, "W/B GR+/B W/B ");
  EXPECT_EQ(backend_->Text(7, 2, 10), "BBB       ");
  // The default colours: light "W+/W", dark "N/W" (the outer box's bottom
  // and right edges are dark).
  Browse(Args({}), {term::kKeyDown, term::kKeyEsc});
  seen.clear();
  for (int row = 6; row <= 8; ++row) seen += backend_->ColourAt(row, 2) + " ";
  seen += backend_->ColourAt(20, 30) + " " + backend_->ColourAt(10, 60);
  EXPECT_EQ(seen, "N/W W+/W N/W N/W N/W");
}

// The sunken boxes: top and left edges in "N/" + the dark colour's
// background, bottom and right edges in that background + "+/" + it.
TEST_F(RightsTest, SunkenBoxesEdgeColours) {
  Prepare(true, true, true);
  NavegarArgs a = Args({});
  a.dark = "N/B";
  a.paint_only = true;
  Navegar(a);
  std::string seen;
  // Inner box rows 3 to 16 (its bottom row is the browse's last), "Busca
  // Rápida" box rows 17 to 19, columns 1 to 59.
  for (auto [row, col] : std::vector<std::pair<int, int>>{
           {3, 10}, {10, 1}, {5, 59}, {10, 59}, {17, 10}, {18, 1}, {19, 10}, {18, 59}}) {
    seen += backend_->ColourAt(row, col) + " ";
  }
  EXPECT_EQ(seen, "N/B N/B B+/B B+/B N/B N/B B+/B B+/B ");
}

// The filter builder gives the key line back as it found it, every cell.
TEST_F(RightsTest, FilterBuilderGivesTheKeyLineBack) {
  Prepare(true, true, true);
  NavegarArgs a = Args({});
  a.paint_only = true;
  Navegar(a);
  std::string before;
  for (int col = 0; col < 80; ++col) before += backend_->Text(21, col, 1) + backend_->ColourAt(21, col);
  a.paint_only = false;
  // Esc at the field list clears the filter, saying so.
  std::string alert;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) { alert = backend_->Dump(); });
  Browse(a, {term::kKeyF3, term::kKeyEsc, term::kKeyF10, term::kKeyEnter, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  EXPECT_NE(alert.find("FILTRO SERÁ LIMPO!"_cp), std::string::npos);
  std::string after;
  for (int col = 0; col < 80; ++col) after += backend_->Text(21, col, 1) + backend_->ColourAt(21, col);
  EXPECT_EQ(after, before);
}

// A column without a hint leaves the message bar as it stands: the opening
// notice, or the hint of the column shown last.
TEST_F(RightsTest, AColumnWithoutAHintLeavesTheMessageBarAsItIs) {
  Prepare(true, true, true);
  NavegarArgs a = Args({});
  a.titles = {"NOME", "LETRA"};
  a.columns = {"NOME", "LEFT(NOME, 1)"};
  a.hints = {"", "A PRIMEIRA LETRA"};
  const std::string notice = "OBSERVE AS DICAS DE PREENCHIMENTO DOS CAMPOS AQUI NESTA LINHA";
  auto bar = [](const std::string& text) {
    const size_t left = (80 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
  };
  struct Case {
    std::vector<int> keys;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{term::kKeyDown, term::kKeyEsc}, notice},
      {{term::kKeyRight, term::kKeyEsc}, "A PRIMEIRA LETRA"},
      {{term::kKeyRight, term::kKeyLeft, term::kKeyDown, term::kKeyEsc}, "A PRIMEIRA LETRA"},
  };
  for (const Case& c : cases) {
    Browse(a, c.keys);
    EXPECT_EQ(backend_->Text(24), bar(c.shown));
    EXPECT_EQ(backend_->ColourAt(24, 0), "W+/BG");
  }
}

// APAGAR evaluated by a screen after its table was closed asks nothing and
// deletes nothing.
TEST_F(RightsTest, DeleteWithoutAnOpenTableDoesNothing) {
  Prepare(true, true, true);
  tui::Browse browse(4, 2, 16, 58);
  ASSERT_TRUE(TheWorkAreas().CloseAll().ok());
  ASSERT_EQ(TheWorkAreas().Current(), nullptr);
  const std::string before = backend_->Dump();
  Apagar(browse, {"NOME"}, 1, term::kKeyDel);
  EXPECT_EQ(backend_->Dump(), before);
  ASSERT_TRUE(AbreDbf("T", "T"));
  EXPECT_EQ(LiveCount(), 3);
}

// The memo editor asked for a column that names no field (a screen's own
// insert routine passing a computed column) opens nothing and writes
// nothing.
TEST_F(RightsTest, MemoEditorOfAColumnWithoutAFieldDoesNothing) {
  Prepare(true, true, true);
  tui::Browse browse(4, 2, 16, 58);
  const std::string before = backend_->Dump();
  EditarMemo(browse, {"1+1"}, {"SOMA"}, 1, term::kKeyEnter, {}, {});
  EXPECT_EQ(backend_->Dump(), before);
  EXPECT_EQ(LiveCount(), 3);
  EXPECT_EQ(Text("NOME"), "AAA       ");
}

TEST_F(RightsTest, ContextIsReachableFromEvaluatedText) {
  Prepare(true, true, true);
  NavegarArgs a = Args({});
  a.validations = {
      "EVAL({|| OTBRX:REFRESHALL(), vVALOR := 'Q' + STR(LEN(ACAMPOS), 1) + "
      "CHR(AWST), .T.})"};
  Browse(a, {term::kKeyEnter, term::kKeyEnter, term::kKeyEsc});
  ASSERT_TRUE(TheWorkAreas().Current()->GoTo(1).ok());
  EXPECT_EQ(Text("NOME"), "Q1\r       ");
}

TEST_F(RightsTest, NavegarFromText) {
  Prepare(true, true, true);
  backend_->FeedKeys({term::kKeyDown, term::kKeyEsc});
  auto r = expr::Evaluate("NAVEGAR(2, 0, 20, 60, 'T', , , {'NOME'}, {'NOME'})");
  ASSERT_TRUE(r.ok()) << r.status().ToString();
  EXPECT_TRUE(r->logical());
  EXPECT_EQ(Text("NOME"), "BBB       ");
}

// The memo editor inside the browse window (rows 2 to 20, columns 0 to 60):
// a sunken box naming the record over rows 3 to 5, a sunken box for the
// memo over rows 6 to 19 with the keys on its bottom edge, a line along
// row 20.
TEST_F(RightsTest, MemoEditorLayout) {
  Prepare(true, true, true);
  testing::WriteTable(dir_, "M", {{"NOME", 'C', 10, 0}, {"OBS", 'M', 10, 0}},
                      {{Value::Text("AAA"), Value::Text("old")}});
  ASSERT_TRUE(AbreDbf("M", "M"));
  NavegarArgs a = Args({});
  a.titles = {"NOME", "OBS"};
  a.columns = {"NOME", "OBS"};
  std::vector<std::string> rows;
  std::string colours;
  term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
    for (int row = 3; row <= 20; ++row) rows.push_back(backend_->Text(row, 1, 59));
    for (auto [row, col] : std::vector<std::pair<int, int>>{
             {3, 1}, {3, 10}, {4, 1}, {5, 1}, {5, 10}, {5, 59}, {4, 59}, {3, 59}, {3, 4},
             {4, 2}, {6, 1}, {6, 20}, {10, 1}, {19, 1}, {19, 20}, {19, 59}, {10, 59},
             {6, 59}, {6, 4}, {19, 31}, {19, 45}, {20, 1}, {20, 59}}) {
      colours += backend_->ColourAt(row, col) + " ";
    }
  });
  Browse(a, {term::kKeyRight, term::kKeyEnter, term::kKeyF10, term::kKeyEsc, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  ASSERT_EQ(rows.size(), 18u);
  auto box = [](char left, char fill, char right) {
    return std::string(1, left) + std::string(57, fill) + std::string(1, right);
  };
  std::vector<std::string> want(18, box('\xb3', ' ', '\xb3'));
  want[0] = box('\xda', '\xc4', '\xbf').replace(2, 6, " NOME ");
  want[1].replace(1, 10, "AAA       ");
  want[2] = box('\xc0', '\xc4', '\xd9');
  want[3] = box('\xda', '\xc4', '\xbf').replace(2, 5, " OBS ");
  want[4].replace(1, 3, "old");
  want[16] = box('\xc0', '\xc4', '\xd9').replace(30, 12, "Ctrl+W=Grava").replace(44, 7, "Esc=Sai");
  want[17] = std::string(59, '\xc4');
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i], want[i]) << "row " << i + 3;
  // Top and left edges and three corners dark, bottom and right edges and
  // the bottom-right corner light, titles and keys light, the line dark.
  EXPECT_EQ(colours,
            "N/W N/W N/W N/W W+/W W+/W W+/W N/W W+/W N/W "
            "N/W N/W N/W N/W W+/W W+/W W+/W N/W W+/W W+/W W+/W N/W N/W ");
}

// NAVEGAR from text with every argument in its place: colours, pictures,
// the compact layout, hints, no key line, paint only, footers.
TEST_F(RightsTest, NavegarFromTextWithEveryArgument) {
  Prepare(true, true, true);
  backend_->FeedKeys({});
  auto r = expr::Evaluate(
      "NAVEGAR(2, 0, 20, 60, 'TITULO', 'GR+/B', 'W/B', {'NOME'}, {'NOME'}, {'@R X-X'}, {}, "
      "{'.T.'}, {'.T.'}, 'W+/W,N/W', , .T., {'DICA'}, .T., .T., {'TOTAL;LINHA 2'})");
  ASSERT_TRUE(r.ok()) << r.status().ToString();
  EXPECT_TRUE(r->logical());
  // The outer box ends 2 footer lines above the bottom (row 18); compact:
  // the browse from row 3, column 1, down to row 20 with its footers; no
  // key line on row 21.
  std::vector<std::string> rows;
  for (int row = 2; row <= 21; ++row) rows.push_back(backend_->Text(row, 0, 8));
  const std::string v = "\xb3", h(7, '\xc4');
  const std::vector<std::string> want = {
      "\xda\xc4TITULO", v + "NOME   ", v + h, v + "A-A    ", v + "B-B    ", v + "C-C    ",
      v + "       ", v + "       ", v + "       ", v + "       ", v + "       ", v + "       ",
      v + "       ", v + "       ", v + "       ", v + "       ", "\xc0" + h, " TOTAL  ",
      " LINHA 2", "        "};
  EXPECT_EQ(rows, want);
  EXPECT_EQ(backend_->ColourAt(2, 0), "GR+/B");
  EXPECT_EQ(backend_->ColourAt(5, 1), "GR+/B");  // the highlighted cell
  EXPECT_EQ(backend_->ColourAt(6, 1), "W/B");
  EXPECT_NE(backend_->Text(24).find("OBSERVE AS DICAS"), std::string::npos);
  // Not painted only: the entry condition .F. keeps the cell from being
  // edited.
  backend_->FeedKeys({term::kKeyEnter, 'X', term::kKeyEnter, term::kKeyEsc});
  r = expr::Evaluate(
      "NAVEGAR(2, 0, 20, 60, 'TITULO', 'GR+/B', 'W/B', {'NOME'}, {'NOME'}, {'@!'}, {}, "
      "{'.T.'}, {'.F.'}, 'W+/W,N/W', , .T., {'DICA'}, .T., .F., {'TOTAL;LINHA 2'})");
  ASSERT_TRUE(r.ok()) << r.status().ToString();
  EXPECT_EQ(Text("NOME"), "AAA       ");
}

TEST_F(RightsTest, MemoColumnIsEditedInItsBox) {
  Prepare(true, true, true);
  testing::WriteTable(dir_, "M", {{"NOME", 'C', 10, 0}, {"OBS", 'M', 10, 0}},
                      {{Value::Text("AAA"), Value::Text("old")}});
  ASSERT_TRUE(AbreDbf("M", "M"));
  NavegarArgs a = Args({});
  a.titles = {"NOME", "OBS"};
  a.columns = {"NOME", "OBS"};
  Browse(a, {term::kKeyRight, term::kKeyEnter, 'n', 'e', 'w', ' ',
             term::kKeyCtrlW, term::kKeyEsc});
  ASSERT_TRUE(TheWorkAreas().Current()->GoTo(1).ok());
  EXPECT_EQ(TheWorkAreas().Current()->GetField("OBS")->text(),
            "new ");  // typed over
  Browse(a,
         {term::kKeyRight, term::kKeyEnter, 'x', term::kKeyEsc, term::kKeyEsc});
  ASSERT_TRUE(TheWorkAreas().Current()->GoTo(1).ok());
  EXPECT_EQ(TheWorkAreas().Current()->GetField("OBS")->text(),
            "new ");  // typed over
}

// --- filters, orders and frozen columns seen on the screen ---

// The three conditions of a text column: the browse then shows only the
// records that meet the condition built, in the order of the filtered field,
// under the filter box.
TEST_F(RightsTest, FilterBuilderTextConditionsNarrowTheBrowse) {
  Prepare(true, true, true);
  testing::WriteTable(dir_, "F", {{"NOME", 'C', 10, 0}},
                      {{Value::Text("CCC")},
                       {Value::Text("")},
                       {Value::Text("ABA")},
                       {Value::Text("")},
                       {Value::Text("BAB")}});
  ASSERT_TRUE(AbreDbf("F", "F"));
  struct Case {
    std::string name;
    std::vector<int> condition_keys;  // from the condition list on
    std::string condition;
    double total;
  };
  const std::vector<Case> cases = {
      {"filter_contem", {term::kKeyDown, term::kKeyEnter, 'b', term::kKeyEnter},
       "'B'$NOME", 2},
      {"filter_vazio", {term::kKeyDown, term::kKeyDown, term::kKeyEnter}, "EMPTY(NOME)", 2},
      {"filter_nao_vazio",
       {term::kKeyDown, term::kKeyDown, term::kKeyDown, term::kKeyEnter}, "!EMPTY(NOME)", 3},
  };
  NavegarArgs a = Args({});
  std::string condition, key;
  double total = -1;
  a.print_routine = MakeAction([&](expr::Args) {
    condition = TheWorkAreas().Current()->OrdFor();
    key = TheWorkAreas().Current()->OrdKey();
    total = Names().Number("NTOTAL");
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(TheWorkAreas().Current()->GoTop().ok());
    std::vector<int> keys = {term::kKeyF3, term::kKeyDown, term::kKeyEnter};  // NOME
    keys.insert(keys.end(), c.condition_keys.begin(), c.condition_keys.end());
    keys.insert(keys.end(), {term::kKeyF2, term::kKeyEsc});
    Browse(a, keys);
    EXPECT_EQ(condition, c.condition);
    EXPECT_EQ(key, "UPPER(NOME)");
    EXPECT_EQ(total, c.total);
    ExpectScreen(testing::ScreenPictureOf(*backend_), c.name);
  }
}

// A browse opened from a browse's action: F3 twice narrows the first filter
// by the second, and the browse shows what meets both.
TEST_F(RightsTest, NestedFilterTwiceNarrowsTheFirstFilter) {
  Prepare(true, true, true);
  testing::WriteTable(dir_, "U", {{"NOME", 'C', 10, 0}},
                      {{Value::Text("XYZ")},
                       {Value::Text("BAB")},
                       {Value::Text("CAC")},
                       {Value::Text("ABC")},
                       {Value::Text("ABA")}});
  ASSERT_TRUE(AbreDbf("U", "U"));
  ASSERT_TRUE(TheWorkAreas().SelectAlias("T").ok());
  std::string condition;
  double total = -1;
  std::string screen;
  Value open_nested = MakeAction([&](expr::Args) {
    expr::Names::PrivateFrame frame(Names());
    frame.Declare("BPRN", MakeAction([&](expr::Args) {
      condition = TheWorkAreas().Current()->OrdFor();
      auto keys = TheWorkAreas().Current()->OrdKeyCount();
      total = keys.ok() ? *keys : -1;
    }));
    ASSERT_TRUE(TheWorkAreas().SelectAlias("U").ok());
    NavegarArgs n;
    n.top = 4, n.left = 5, n.bottom = 18, n.right = 50;
    n.title = "U";
    n.titles = {"NOME"};
    n.columns = {"NOME"};
    Navegar2(n);
    screen = testing::ScreenPictureOf(*backend_);
    ASSERT_TRUE(TheWorkAreas().SelectAlias("T").ok());
  });
  Browse(Args({Value(), open_nested}),
         {term::kKeyEnter,                                                  // the nested browse
          term::kKeyF3, term::kKeyDown, term::kKeyEnter, 'a', term::kKeyEnter,  // contains A
          term::kKeyF3, term::kKeyDown, term::kKeyEnter, 'b', term::kKeyEnter,  // and B
          term::kKeyF2, term::kKeyEsc, term::kKeyEsc});
  EXPECT_EQ(condition, "'B'$NOME .AND. 'A'$NOME");
  EXPECT_EQ(total, 3);
  ExpectScreen(screen, "nested_filter_twice");
}

// A browse opened from a browse's action gives its row entry the calling
// screen's hints (AMESSAGE), with or without an action list.
TEST_F(RightsTest, NestedRowEntryShowsTheCallingScreensHints) {
  struct Case {
    std::vector<Value> actions;
    std::vector<std::string> names;  // of the live records afterwards
  };
  const std::vector<Case> cases = {
      {{}, {"UUU       ", "NEW       "}},  // appends a record
      {{Value(), Value(), Value()}, {"NEW       "}},  // edits the current one
  };
  const std::string hint = "O NOME COMO NO CADASTRO";
  const size_t left = (80 - hint.size()) / 2;
  const std::string bar =
      std::string(left, ' ') + hint + std::string(80 - left - hint.size(), ' ');
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    (void)TheWorkAreas().CloseAll();
    Prepare(true, true, true);
    testing::WriteTable(dir_, "U", {{"NOME", 'C', 10, 0}}, {{Value::Text("UUU")}});
    ASSERT_TRUE(AbreDbf("U", "U"));
    ASSERT_TRUE(TheWorkAreas().SelectAlias("T").ok());
    std::vector<std::string> seen;
    term::TheKeyboard().SetKey(term::kKeyF10, [&](int) {
      seen.push_back(backend_->Text(24) + "|" + backend_->ColourAt(24, 0));
    });
    Value open_nested = MakeAction([&](expr::Args) {
      expr::Names::PrivateFrame frame(Names());
      frame.Declare("AMESSAGE", Value::ArrayOf({Value::Text(hint)}));
      ASSERT_TRUE(TheWorkAreas().SelectAlias("U").ok());
      NavegarArgs nested;
      nested.top = 5, nested.left = 5, nested.bottom = 15, nested.right = 50;
      nested.titles = {"NOME"};
      nested.columns = {"NOME"};
      nested.actions = c.actions;
      Navegar2(nested);
      ASSERT_TRUE(TheWorkAreas().SelectAlias("T").ok());
    });
    Browse(Args({Value(), open_nested}),
           {term::kKeyEnter, term::kKeyIns, term::kKeyF10, 'N', 'E', 'W', term::kKeyEnter,
            term::kKeyEsc, term::kKeyEsc});
    term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{bar + "|W+/BG"});
    ASSERT_TRUE(TheWorkAreas().SelectAlias("U").ok());
    std::vector<std::string> names;
    for (const auto& r : runtime::testing::LiveRecords(dir_, "U")) names.push_back(r.values[0].text());
    EXPECT_EQ(names, c.names);
  }
}

// The order chooser's window is as tall as its entries need, down to row
// 22 at most: of twelve orders it shows the first eleven.
TEST_F(RightsTest, OrderChooserWindowEndsAtRowTwentyTwo) {
  Prepare(true, true, true);
  std::vector<std::pair<std::string, std::string>> tags;
  for (int i = 1; i <= 12; ++i) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "T%02d", i);
    tags.push_back({tag, "NOME"});
  }
  testing::WriteTable(dir_, "O", {{"NOME", 'C', 10, 0}},
                      {{Value::Text("AAA")}, {Value::Text("BBB")}}, tags);
  ASSERT_TRUE(AbreDbf("O", "O"));
  std::string screen;
  term::TheKeyboard().SetKey(term::kKeyF10,
                             [&](int) { screen = testing::ScreenPictureOf(*backend_); });
  Browse(Args({}), {term::kKeyF4, term::kKeyF10, term::kKeyEsc, term::kKeyEsc});
  term::TheKeyboard().SetKey(term::kKeyF10, nullptr);
  ExpectScreen(screen, "order_chooser_twelve");
}

// F5 in natural order: the frozen column's cells take the colour pair
// reversed (light cells) and keep it while the browse stays where it is.
TEST_F(RightsTest, FrozenColumnInNaturalOrderIsShownReversed) {
  Prepare(true, true, true);
  ASSERT_EQ(TheWorkAreas().Current()->OrdNumber(), 0);
  NavegarArgs a = Args({});
  a.titles = {"NOME", "LETRA"};
  a.columns = {"NOME", "LEFT(NOME, 1)"};
  Browse(a, {term::kKeyF5, term::kKeyEsc});
  ExpectScreen(testing::ScreenPictureOf(*backend_), "freeze_natural_order");
}

}  // namespace
}  // namespace vendarim::ui
