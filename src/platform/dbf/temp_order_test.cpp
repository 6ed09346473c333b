// Temporary orders: names reserved by an exclusive create, one index file
// closed on its own, and FOR texts that keep the values of the private
// variables they name.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "base/date.h"
#include "dbf/dbf_test_util.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "dbf/work_area_test_util.h"
#include "expr/interpreter.h"

namespace vendarim::dbf {
namespace {

using expr::Value;

// Each test starts with PEOPLE open in one work area, with a permanent NAME order and the records
// ANA (30), BIA (40) and CAIO (30) as records 1 to 3, all born 1990-01-01.
class TempOrderTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("tmpord");
    testing::UseWorkAreas(areas_, dir_);
    ASSERT_TRUE(Table::Create(dir_ + "/PEOPLE", {{"NAME", 'C', 10, 0},
                                                 {"AGE", 'N', 3, 0},
                                                 {"BORN", 'D', 8, 0}})
                    .ok());
    ASSERT_TRUE(areas_.Use("PEOPLE").ok());
    a_ = areas_.Current();
    ASSERT_TRUE(a_->OrdCreate({.tag = "NAME", .key = "NAME"}).ok());
    for (auto [name, age] : {std::pair{"ANA", 30}, {"BIA", 40}, {"CAIO", 30}})
      Add(name, age);
  }
  // Clears the name generator so the next test draws temporary names normally, then closes the
  // areas before removing the directory.
  void TearDown() override {
    SetTempIndexNamesForTests({});
    ASSERT_TRUE(areas_.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Unlock after the field writes is what releases the appended record; the FOR test checks its
  // status, since it reports the write's outcome.
  void Add(const std::string &name, int age) {
    ASSERT_TRUE(a_->Append().ok());
    ASSERT_TRUE(a_->PutField("NAME", Value::Text(name)).ok());
    ASSERT_TRUE(a_->PutField("AGE", Value::Number(age)).ok());
    ASSERT_TRUE(
        a_->PutField("BORN", Value::FromDate(base::Date::FromYmd(1990, 1, 1)))
            .ok());
    ASSERT_TRUE(a_->Unlock().ok());
  }
  // Walks the controlling order from the top and trims the blanks that pad the 10-wide NAME.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    EXPECT_TRUE(a_->GoTop().ok());
    for (; !a_->Eof(); (void)a_->Skip()) {
      std::string n = a_->GetField("NAME")->text();
      while (!n.empty() && n.back() == ' ')
        n.pop_back();
      out.push_back(n);
    }
    return out;
  }
  bool Exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
  }

  std::string dir_;
  WorkAreas areas_;
  WorkArea *a_ = nullptr;
};

TEST_F(TempOrderTest, ANameThatExistsIsNeverTakenAgain) {
  // Another run holds TEMPTAKEN.CDX: the next name drawn is used, and the
  // file of the other run is left as it was.
  std::FILE *f = std::fopen((dir_ + "/TEMPTAKEN.CDX").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("theirs", f);
  std::fclose(f);
  // TEMPTAKEN is drawn twice before TEMPFREE, so next reaching 3 shows that both TEMPTAKEN draws
  // were refused.
  std::vector<std::string> names = {"TEMPTAKEN", "TEMPTAKEN", "TEMPFREE"};
  size_t next = 0;
  SetTempIndexNamesForTests([&] { return names.at(next++); });
  ASSERT_TRUE(
      a_->OrdCreate({.tag = "TEMP", .key = "AGE", .temporary = true}).ok());
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(a_->OrdBag(), dir_ + "/TEMPFREE.CDX");
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/TEMPTAKEN.CDX").c_str(), &st), 0);
  // Still 6 bytes, the length of "theirs", so the other run's file was neither truncated nor
  // overwritten.
  EXPECT_EQ(st.st_size, 6);
}

TEST_F(TempOrderTest, ClosingOneBagKeepsTheOthers) {
  ASSERT_TRUE(
      a_->OrdCreate({.tag = "T1", .key = "AGE", .temporary = true}).ok());
  std::string first = a_->OrdBag();
  ASSERT_TRUE(
      a_->OrdCreate({.tag = "T2", .key = "DESCEND(NAME)", .temporary = true})
          .ok());
  std::string second = a_->OrdBag();
  // Three orders: the permanent NAME and the two temporary ones.
  ASSERT_EQ(a_->OrdCount(), 3);
  // Closing the first: the controlling order (T2) stays in force.
  ASSERT_TRUE(a_->OrdBagClose(first).ok());
  EXPECT_FALSE(Exists(first));
  EXPECT_EQ(a_->OrdCount(), 2);
  EXPECT_EQ(a_->OrdName(), "T2");
  EXPECT_EQ(Names(), (std::vector<std::string>{"CAIO", "BIA", "ANA"}));
  // Writes keep the remaining orders up to date.
  Add("DAVI", 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"DAVI", "CAIO", "BIA", "ANA"}));
  ASSERT_TRUE(a_->SetOrder("NAME").ok());
  EXPECT_EQ(Names(), (std::vector<std::string>{"ANA", "BIA", "CAIO", "DAVI"}));
  // Closing the controlling one leaves the natural order.
  ASSERT_TRUE(a_->SetOrder("T2").ok());
  ASSERT_TRUE(a_->OrdBagClose(second).ok());
  EXPECT_FALSE(Exists(second));
  // Order number 0 is the natural record order.
  EXPECT_EQ(a_->OrdNumber(), 0);
  EXPECT_EQ(a_->OrdCount(), 1);
  // Closing a bag already closed gives NotFound.
  EXPECT_EQ(a_->OrdBagClose(second).code(), StatusCode::kNotFound);
}

// Each FOR text names privates that exist only while it is made; the write to BIA runs after they
// are gone, so the order must still evaluate with the values they held. For example, with NIDADE
// 30 the row BIA, now 30, joins ANA and CAIO.
TEST_F(TempOrderTest, ForTextKeepsThePrivatesValuesOfWhenItWasMade) {
  // rows: the order's rows after BIA (40) is changed to 30 once the
  // privates are gone.
  struct Case {
    const char *name;
    const char *for_text;
    Value value;
    std::vector<std::string> rows;
  } cases[] = {
      {"number", "AGE = NIDADE", Value::Number(30), {"ANA", "BIA", "CAIO"}},
      {"text with both quotes",
       "NAME <> CNOME .AND. AGE < 35",
       Value::Text("ANA\"'"),
       {"ANA", "BIA", "CAIO"}},
      {"text", "NAME = CNOME", Value::Text("BIA"), {"BIA"}},
      {"date",
       "BORN = DDATA .AND. AGE = 30",
       Value::FromDate(base::Date::FromYmd(1990, 1, 1)),
       {"ANA", "BIA", "CAIO"}},
      {"logical", "LOK .AND. AGE > 35", Value::Logical(false), {}},
  };
  auto &names = expr::Interpreter::Get().names();
  for (const Case &c : cases) {
    std::string bag;
    {
      expr::Names::PrivateFrame frame(names);
      for (const char *n : {"NIDADE", "CNOME", "DDATA", "LOK"})
        frame.Declare(n, c.value);
      ASSERT_TRUE(a_->OrdCreate({.tag = "TEMP",
                                 .key = "NAME",
                                 .for_cond = c.for_text,
                                 .temporary = true})
                      .ok())
          << c.name;
      bag = a_->OrdBag();
    }
    // The privates are gone: the write evaluates the FOR text again.
    ASSERT_TRUE(a_->GoTo(2).ok());
    ASSERT_TRUE(a_->Lock(true).ok());
    ASSERT_TRUE(a_->PutField("AGE", Value::Number(30)).ok());
    Status written = a_->Unlock();
    // The write re-evaluates the FOR text, so a failure here means a private it named was not
    // kept.
    EXPECT_TRUE(written.ok()) << c.name << ": " << written.ToString();
    EXPECT_EQ(Names(), c.rows) << c.name << ": " << a_->OrdFor();
    // The bag is closed and BIA returned to 40, so each case starts from the same three rows.
    ASSERT_TRUE(a_->OrdBagClose(bag).ok());
    ASSERT_TRUE(a_->GoTo(2).ok());
    ASSERT_TRUE(a_->Lock(true).ok());
    ASSERT_TRUE(a_->PutField("AGE", Value::Number(40)).ok());
    ASSERT_TRUE(a_->Unlock().ok());
  }
}

TEST_F(TempOrderTest, FieldsCallsAliasesAndPublicsAreNotBound) {
  auto &names = expr::Interpreter::Get().names();
  names.SetPublic("NLIMITE", Value::Number(35));
  expr::Names::PrivateFrame frame(names);
  // A private named like a field is the field; AGE is not bound.
  frame.Declare("AGE", Value::Number(99));
  frame.Declare("UPPER", Value::Text("x"));
  ASSERT_TRUE(a_->OrdCreate({.tag = "TEMP",
                             .key = "NAME",
                             .for_cond = "AGE < NLIMITE .AND. "
                                         "UPPER(PEOPLE->NAME) # 'ANA'",
                             .temporary = true})
                  .ok());
  // The text comes back exactly as written: NLIMITE is a public, UPPER here is a call and
  // PEOPLE->NAME a field, so none of them was bound to a value.
  EXPECT_EQ(a_->OrdFor(), "AGE < NLIMITE .AND. UPPER(PEOPLE->NAME) # 'ANA'");
  EXPECT_EQ(Names(), (std::vector<std::string>{"CAIO"}));
}

} // namespace
} // namespace vendarim::dbf
