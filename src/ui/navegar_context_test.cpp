// The browser context as action routines see it: the lists of the innermost
// running browser, the appended flag of the default insert, and nothing
// outside a browser.

#include "ui/navegar_context.h"

#include <gtest/gtest.h>

#include <optional>

#include "dbf/work_areas.h"
#include "term/keys.h"
#include "ui/browser_test_util.h"
#include "ui/navegar.h"
#include "ui/record_helpers.h"
#include "ui/tables.h"

namespace vendarim::ui {
namespace {

using expr::Value;
using testing::BrowserTest;

class NavegarContextTest : public BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    testing::WriteRights(dir_, {{"002", "ANA", "002"}},
                         {{"002", true, true, true, true, true}});
    testing::WriteTable(
        dir_, "COISAS", {{"NOME", 'C', 10, 0}, {"QTD", 'N', 3, 0}},
        {{Value::Text("UM"), Value::Number(1)}}, {{"NOME", "NOME"}});
    ASSERT_TRUE(AbreDbf("COISAS", "CS"));
  }
  NavegarArgs Args() {
    NavegarArgs a;
    a.top = 2, a.left = 0, a.bottom = 20, a.right = 79;
    a.titles = {"NOME", "QTD"};
    a.columns = {"NOME", "QTD"};
    a.pictures = {"@!", "999"};
    a.validations = {"!EMPTY(VVALOR)", ".T."};
    a.conditions = {".T.", ".F."};
    a.hints = {"o nome", "a quantidade"};
    return a;
  }
};

TEST_F(NavegarContextTest, ActionRoutinesSeeEveryListOfTheirBrowser) {
  std::optional<BrowserContext> seen_insert, seen_nested;
  NavegarArgs outer = Args();
  NavegarArgs inner = Args();
  inner.pictures = {"@S5", "99"};
  inner.hints = {"de dentro"};
  // Ins in the outer browse opens a nested browse whose Ins records the
  // context; after the nested browse ends, the outer context is current
  // again.
  inner.actions = {
      MakeAction([&](expr::Args) { seen_nested = *CurrentBrowserContext(); })};
  outer.actions = {MakeAction([&](expr::Args) {
    Navegar2(inner);
    seen_insert = *CurrentBrowserContext();
  })};
  Browse(outer, {term::kKeyIns, term::kKeyIns, term::kKeyEsc, term::kKeyEsc});
  ASSERT_TRUE(seen_insert.has_value());
  ASSERT_TRUE(seen_nested.has_value());
  EXPECT_EQ(seen_insert->pictures, outer.pictures);
  EXPECT_EQ(seen_insert->validations, outer.validations);
  EXPECT_EQ(seen_insert->conditions, outer.conditions);
  EXPECT_EQ(seen_insert->hints, outer.hints);
  EXPECT_EQ(seen_insert->titles, outer.titles);
  EXPECT_FALSE(seen_insert->nested);
  EXPECT_EQ(seen_nested->pictures, inner.pictures);
  EXPECT_EQ(seen_nested->hints, inner.hints);
  EXPECT_TRUE(seen_nested->nested);
  EXPECT_EQ(CurrentBrowserContext(), nullptr);
}

TEST_F(NavegarContextTest, AppendedIsSetByTheDefaultInsertOnly) {
  struct Case {
    const char *name;
    std::vector<int> keys;
    bool appended;
  };
  const Case cases[] = {
      {"moving only", {term::kKeyDown, term::kKeyUp}, false},
      {"cell edit", {term::kKeyEnter, term::kKeyEsc}, false},
      {"row entry left at once", {term::kKeyIns, term::kKeyEsc}, true},
  };
  for (const Case &c : cases) {
    std::optional<bool> appended;
    NavegarArgs a = Args();
    // F2 reads the flag before the browse ends.
    a.print_routine = MakeAction(
        [&](expr::Args) { appended = CurrentBrowserContext()->appended; });
    std::vector<int> keys = c.keys;
    keys.insert(keys.end(), {term::kKeyF2, term::kKeyEsc});
    Browse(a, keys);
    ASSERT_TRUE(appended.has_value()) << c.name;
    EXPECT_EQ(*appended, c.appended) << c.name;
  }
}

TEST(NavegarContextOutside, NoBrowserNoContext) {
  EXPECT_EQ(CurrentBrowserContext(), nullptr);
  MarkAppended(); // harmless outside a browser
  EXPECT_EQ(ContextAt({"a", "b"}, 2), "b");
  EXPECT_EQ(ContextAt({"a", "b"}, 3), "");
  EXPECT_EQ(ContextAt({"a", "b"}, 0), "");
}

} // namespace
} // namespace vendarim::ui
