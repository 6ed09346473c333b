/*
 * Checks RecordIs against one sample record with four fields. Exact matches pass, and each kind of
 * difference fails with its own message line naming the field and record 7.
 */
#include "runtime/record_test_util.h"

#include <gtest/gtest.h>

namespace vendarim::runtime::testing {
namespace {

using expr::Value;

StoredRecord Sample() {
  StoredRecord r;
  r.recno = 7;
  r.fields = {{"CTR", 'C', 5, 0},
              {"VALOR", 'N', 15, 2},
              {"DATA", 'D', 8, 0},
              {"ATIVO", 'L', 1, 0}};
  // CTR is stored padded to its width of 5, so the expectation "012" has to match "012  ".
  r.values = {Value::Text("012  "), Value::Number(10.5),
              Value::FromDate(base::Date::FromYmd(2026, 5, 4)),
              Value::Logical(true)};
  return r;
}

// Every field is compared as stored (text padded to its width, numbers to
// their decimals); a field left unnamed, a name the table lacks and a
// wrong value each fail with their own line.
TEST(RecordIsTest, ComparesEveryFieldAndSaysWhichDiffer) {
  const StoredRecord r = Sample();
  EXPECT_TRUE(RecordIs(r, {{"CTR", "012"},
                           {"VALOR", 10.5},
                           {"DATA", base::Date::FromYmd(2026, 5, 4)},
                           {"ATIVO", true}}));
  // This passes because VALOR keeps two decimals, so 10.501 rounds to 10.5, and DATA is accepted
  // through Any().
  EXPECT_TRUE(RecordIs(r, {{"CTR", "012"},
                           {"VALOR", 10.501},
                           {"DATA", Expected::Any()},
                           {"ATIVO", true}}));
  struct Case {
    const char* name;
    ExpectedRecord expected;
    const char* line;
  };
  // Each case breaks one thing. "012   " fails even though it trims to "012", because its six
  // characters do not fit the width of 5. A missing ATIVO and an extra TIPO are reported as well.
  const Case kCases[] = {
      {"wrong text",
       {{"CTR", "013"}, {"VALOR", 10.5}, {"DATA", Expected::Any()},
        {"ATIVO", true}},
       "CTR: stored \"012  \", expected \"013\""},
      {"text longer than the field",
       {{"CTR", "012   "}, {"VALOR", 10.5}, {"DATA", Expected::Any()},
        {"ATIVO", true}},
       "CTR: stored"},
      {"wrong number",
       {{"CTR", "012"}, {"VALOR", 10.51}, {"DATA", Expected::Any()},
        {"ATIVO", true}},
       "VALOR: stored 10.5, expected 10.51"},
      {"wrong date",
       {{"CTR", "012"}, {"VALOR", 10.5}, {"DATA", base::Date()},
        {"ATIVO", true}},
       "DATA: stored date 20260504, expected (empty date)"},
      {"unnamed field",
       {{"CTR", "012"}, {"VALOR", 10.5}, {"DATA", Expected::Any()}},
       "ATIVO: not named by the test"},
      {"unknown field",
       {{"CTR", "012"}, {"VALOR", 10.5}, {"DATA", Expected::Any()},
        {"ATIVO", true}, {"TIPO", "A"}},
       "TIPO: the table has no such field"},
  };
  for (const Case& c : kCases) {
    ::testing::AssertionResult result = RecordIs(r, c.expected);
    EXPECT_FALSE(result) << c.name;
    // The expected line is searched as a substring, so the rest of the message does not matter.
    EXPECT_NE(std::string(result.message()).find(c.line), std::string::npos)
        << c.name << ": " << result.message();
    // Every failure message must name the record, here the recno 7 set by Sample.
    EXPECT_NE(std::string(result.message()).find("record 7"), std::string::npos)
        << c.name;
  }
}

}  // namespace
}  // namespace vendarim::runtime::testing
