// CMPSTRU on structures (by name and by position) and on flat lists.
#include "schema/compare.h"

#include <gtest/gtest.h>

namespace vendarim::schema {
namespace {

using expr::Value;

// The definition used by every case: three fields in this order.
dbf::Structure Base() {
  return {{"GRUPO", 'N', 2, 0}, {"NOMEGRP", 'C', 35, 0}, {"SIGN", 'N', 2, 0}};
}

TEST(CompareTest, StructureCases) {
  struct Case {
    const char* what;
    dbf::Structure stored;
    bool by_name, by_position;
  };
  // Each case gives the expected result by name and by position. Only reordering keeps the by-name
  // result true, since widths, decimals, types and field counts must all match.
  const Case cases[] = {
      {"same", Base(), true, true},
      {"reordered", {{"NOMEGRP", 'C', 35, 0}, {"GRUPO", 'N', 2, 0}, {"SIGN", 'N', 2, 0}}, true,
       false},
      {"widened", {{"GRUPO", 'N', 2, 0}, {"NOMEGRP", 'C', 30, 0}, {"SIGN", 'N', 2, 0}}, false,
       false},
      {"type changed", {{"GRUPO", 'C', 2, 0}, {"NOMEGRP", 'C', 35, 0}, {"SIGN", 'N', 2, 0}}, false,
       false},
      {"old name", {{"GRUPO", 'N', 2, 0}, {"NOME", 'C', 35, 0}, {"SIGN", 'N', 2, 0}}, false,
       false},
      {"field missing", {{"GRUPO", 'N', 2, 0}, {"NOMEGRP", 'C', 35, 0}}, false, false},
      {"field more",
       {{"GRUPO", 'N', 2, 0}, {"NOMEGRP", 'C', 35, 0}, {"SIGN", 'N', 2, 0}, {"X", 'C', 1, 0}},
       false, false},
      {"decimals", {{"GRUPO", 'N', 2, 1}, {"NOMEGRP", 'C', 35, 0}, {"SIGN", 'N', 2, 0}}, false,
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameStructure(Base(), c.stored, true), c.by_name) << c.what;
    EXPECT_EQ(SameStructure(Base(), c.stored, false), c.by_position) << c.what;
  }
}

TEST(CompareTest, SpinnerAdvancesPerRowThatGoesOn) {
  int ticks = 0;
  auto tick = [&] { ++ticks; };
  EXPECT_TRUE(SameStructure(Base(), Base(), false, tick));
  EXPECT_EQ(ticks, 3);
  ticks = 0;
  // By position the loop stops at the first difference (here: lengths).
  EXPECT_FALSE(SameStructure(Base(), {{"GRUPO", 'N', 2, 0}}, false, tick));
  EXPECT_EQ(ticks, 0);
  ticks = 0;
  // By name it goes on past a width difference and stops at a type change.
  dbf::Structure stored = {{"GRUPO", 'N', 3, 0}, {"NOMEGRP", 'M', 10, 0}, {"SIGN", 'N', 2, 0}};
  EXPECT_FALSE(SameStructure(Base(), stored, true, tick));
  EXPECT_EQ(ticks, 1);
}

TEST(CompareTest, FlatListsAndTheRoutineForm) {
  auto list = [](std::vector<Value> v) { return Value::ArrayOf(std::move(v)); };
  // Flat mode uses the prefix rule: the first list's "ABC" matches the second list's "AB", but the
  // reversed pair on the next line does not.
  EXPECT_TRUE(CmpStru(list({Value::Text("ABC"), Value::Number(1)}),
                      list({Value::Text("AB"), Value::Number(1)}), 1, false));
  EXPECT_FALSE(CmpStru(list({Value::Text("AB")}), list({Value::Text("ABC")}), 1, false));
  EXPECT_FALSE(CmpStru(list({Value::Number(1)}), list({Value::Text("1")}), 1, false));
  EXPECT_FALSE(CmpStru(list({Value::Number(1)}), list({Value::Number(1), Value::Number(2)}), 1,
                       false));
  // A first argument that is not an array is unequal at once, even against an empty list.
  EXPECT_FALSE(CmpStru(Value::Text("X"), list({}), 1, false));
  Value a = StructureToValue(Base());
  EXPECT_TRUE(CmpStru(a, StructureToValue(Base()), 4, true));
  // The round trip through the value form gives back the same three fields.
  EXPECT_EQ(ValueToStructure(a), Base());
}

}  // namespace
}  // namespace vendarim::schema
