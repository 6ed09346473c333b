/*
 * Tests the three transfers on tables created in a fresh temporary directory. One test appends
 * from an old structure into a new one, then checks each field conversion and that a deleted
 * record is skipped. The other writes an SDF file and compares its exact bytes. It then reads the
 * file back into the same table, checks the imported values, and checks the error for a missing
 * file.
 */
#include "dbf/transfer.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/date.h"
#include "dbf/dbf_test_util.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"

namespace vendarim::dbf {
namespace {

using expr::Value;

class TransferTest : public ::testing::Test {
 protected:
  // Each test gets its own directory, and the work area set opens tables there by bare name.
  void SetUp() override {
    dir_ = testing::MakeTempDir("xfer");
    areas_.set_default_dir(dir_);
  }
  std::string dir_;
  WorkAreas areas_;
};

TEST_F(TransferTest, AppendFromConvertsByFieldName) {
  // The old structure: text that became a number and a date, a renamed
  // field, a dropped field, a memo, and a deleted record.
  ASSERT_TRUE(Table::Create(dir_ + "/OLD", {{"CODE", 'C', 6, 0},
                                           {"WHEN", 'C', 10, 0},
                                           {"NOME", 'C', 20, 0},
                                           {"GONE", 'C', 3, 0},
                                           {"QTY", 'N', 5, 1},
                                           {"LIMIT", 'N', 4, 0},
                                           {"NOTE", 'M', 10, 0}}).ok());
  // Compared with OLD, CODE and WHEN change from C to N and D, and NOME has no match until
  // renamed. GONE has no target, LIMIT goes from N to C, and ADDED has no source.
  ASSERT_TRUE(Table::Create(dir_ + "/NEW", {{"QTY", 'N', 8, 2},
                                           {"CODE", 'N', 6, 2},
                                           {"WHEN", 'D', 8, 0},
                                           {"NOMEGRP", 'C', 10, 0},
                                           {"LIMIT", 'C', 4, 0},
                                           {"NOTE", 'M', 10, 0},
                                           {"ADDED", 'L', 1, 0}}).ok());
  ASSERT_TRUE(areas_.Use("OLD", "", {.exclusive = true}).ok());
  WorkArea* old = areas_.Current();
  struct Row { const char* code; const char* when; const char* nome; double qty; };
  for (Row r : {Row{"12.50", "31/12/2020", "ALPHA", 1.5},
                Row{"x", "", "BETA", 2}, Row{"7", "01/02/03", "GAMMA", 3}}) {
    ASSERT_TRUE(old->Append().ok());
    ASSERT_TRUE(old->PutField("CODE", Value::Text(r.code)).ok());
    ASSERT_TRUE(old->PutField("WHEN", Value::Text(r.when)).ok());
    ASSERT_TRUE(old->PutField("NOME", Value::Text(r.nome)).ok());
    ASSERT_TRUE(old->PutField("QTY", Value::Number(r.qty)).ok());
    ASSERT_TRUE(old->PutField("LIMIT", Value::Number(9)).ok());
    ASSERT_TRUE(old->PutField("NOTE", Value::Memo(std::string("memo ") + r.nome)).ok());
  }
  // Marks the current record, the last one appended (GAMMA); the count of 2 below shows AppendFrom
  // skipping it while deleted records are hidden.
  ASSERT_TRUE(old->Delete().ok());  // GAMMA
  ASSERT_TRUE(areas_.Use("NEW", "TMP", {.exclusive = true}).ok());
  WorkArea* tmp = areas_.Current();
  // The rename key is in upper case because AppendFrom upper-cases the source name before looking
  // it up.
  auto n = AppendFrom(*tmp, *old, {{"NOME", "NOMEGRP"}});
  ASSERT_TRUE(n.ok()) << n.status().ToString();
  EXPECT_EQ(*n, 2u);
  ASSERT_TRUE(tmp->GoTop().ok());
  // CODE "12.50" is passed through VAL into N(6,2).
  EXPECT_EQ(tmp->GetField("CODE")->number(), 12.5);
  EXPECT_EQ(tmp->GetField("QTY")->number(), 1.5);
  // WHEN "31/12/2020" is converted by CTOD.
  EXPECT_EQ(tmp->GetField("WHEN")->date(), base::Date::FromYmd(2020, 12, 31));
  EXPECT_EQ(tmp->GetField("NOMEGRP")->text(), "ALPHA     ");
  EXPECT_EQ(tmp->GetField("LIMIT")->text(), "    ");  // number -> text: empty
  EXPECT_EQ(tmp->GetField("NOTE")->text(), "memo ALPHA");
  ASSERT_TRUE(tmp->Skip().ok());
  // In the second record, CODE "x" gives VAL 0 and an empty WHEN gives an empty date.
  EXPECT_EQ(tmp->GetField("CODE")->number(), 0);
  EXPECT_TRUE(tmp->GetField("WHEN")->date().empty());
  ASSERT_TRUE(tmp->Skip().ok());
  EXPECT_TRUE(tmp->Eof());
}

TEST_F(TransferTest, SdfRoundTrip) {
  ASSERT_TRUE(Table::Create(dir_ + "/T", {{"NAME", 'C', 5, 0},
                                         {"VAL", 'N', 7, 2},
                                         {"NOTE", 'M', 10, 0},
                                         {"D", 'D', 8, 0},
                                         {"OK", 'L', 1, 0}}).ok());
  ASSERT_TRUE(areas_.Use("T").ok());
  WorkArea* t = areas_.Current();
  ASSERT_TRUE(t->Append().ok());
  ASSERT_TRUE(t->PutField("NAME", Value::Text("Ab")).ok());
  ASSERT_TRUE(t->PutField("VAL", Value::Number(-12.345)).ok());
  ASSERT_TRUE(t->PutField("NOTE", Value::Memo("not exported")).ok());
  ASSERT_TRUE(t->PutField("D", Value::FromDate(base::Date::FromYmd(2024, 3, 1))).ok());
  ASSERT_TRUE(t->PutField("OK", Value::Logical(true)).ok());
  ASSERT_TRUE(t->Append().ok());
  // Writes the blank second record's buffer, which makes it live on disk, and drops its lock
  // before the export.
  ASSERT_TRUE(t->Unlock().ok());
  auto n = CopyToSdf(*t, dir_ + "/out.txt");
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 2u);
  std::ifstream f(dir_ + "/out.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), {});
  // -12.345 is stored in N(7,2) as " -12.35", and the memo adds no columns. The blank second
  // record gives 20 blanks, then F for its empty logical.
  EXPECT_EQ(text, "Ab    -12.3520240301T\r\n"
                  "                    F\r\n\x1A");
  n = AppendFromSdf(*t, dir_ + "/out.txt");
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 2u);
  // The two imported lines became records 3 and 4.
  ASSERT_TRUE(t->GoTo(3).ok());
  EXPECT_EQ(t->GetField("NAME")->text(), "Ab   ");
  EXPECT_EQ(t->GetField("VAL")->number(), -12.35);
  EXPECT_EQ(t->GetField("D")->date(), base::Date::FromYmd(2024, 3, 1));
  EXPECT_TRUE(t->GetField("OK")->logical());
  // The imported NOTE is empty because SDF lines carry no memo text.
  EXPECT_EQ(t->GetField("NOTE")->text(), "");
  EXPECT_EQ(AppendFromSdf(*t, dir_ + "/missing.txt").status().code(),
            StatusCode::kNotFound);
}

}  // namespace
}  // namespace vendarim::dbf
