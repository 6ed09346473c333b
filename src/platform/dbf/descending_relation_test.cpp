// A descending order in a child area, reached by seeks and by a relation
// with a key shorter than the tag's key: each parent key must land on the
// newest row of that key (the highest full key), and on the phantom record
// past the end when the key has no row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/date.h"
#include "dbf/dbf_test_util.h"
#include "dbf/memory_index.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "dbf/work_area_test_util.h"
#include "expr/interpreter.h"

namespace vendarim::dbf {
namespace {

using expr::Value;

// Runs with the in-memory index (false) and with the default index format
// (true), like the other work-area tests.
class DescendingRelationTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("descrel");
    testing::UseWorkAreas(areas_, dir_, GetParam() ? nullptr : &factory_);

    // HIST: several dated rows per process key, appended out of date order
    // so that record order and date order differ.
    ASSERT_TRUE(Table::Create(dir_ + "/HIST", {{"PROC", 'C', 4, 0},
                                               {"DATA", 'D', 8, 0},
                                               {"HORA", 'C', 5, 0},
                                               {"TEXTO", 'C', 10, 0}})
                    .ok());
    ASSERT_TRUE(areas_.Use("HIST", "H").ok());
    hist_ = areas_.Current();
    struct Row {
      const char *proc;
      int day;
      const char *hour, *text;
    };
    for (const Row &r : std::vector<Row>{{"B001", 5, "10:00", "B-MID"},
                                         {"A001", 1, "08:00", "A-OLD"},
                                         {"B001", 9, "08:00", "B-NEW"},
                                         {"B001", 1, "09:00", "B-OLD"},
                                         {"A001", 3, "07:00", "A-NEW"},
                                         {"B001", 9, "07:30", "B-EARLY"},
                                         {"D001", 2, "08:00", "D-ONLY"}}) {
      ASSERT_TRUE(hist_->Append().ok());
      ASSERT_TRUE(hist_->PutField("PROC", Value::Text(r.proc)).ok());
      ASSERT_TRUE(hist_
                      ->PutField("DATA", Value::FromDate(base::Date::FromYmd(
                                             2026, 3, r.day)))
                      .ok());
      ASSERT_TRUE(hist_->PutField("HORA", Value::Text(r.hour)).ok());
      ASSERT_TRUE(hist_->PutField("TEXTO", Value::Text(r.text)).ok());
      ASSERT_TRUE(hist_->Unlock().ok());
    }
    ASSERT_TRUE(
        hist_->OrdCreate({.tag = "DATA", .key = "PROC+DTOS(DATA)+HORA"}).ok());
    ASSERT_TRUE(hist_->SetDescending(true).ok());
  }
  void TearDown() override {
    ASSERT_TRUE(areas_.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
  }

  std::string Text() {
    std::string t = hist_->GetField("TEXTO")->text();
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }

  std::string dir_;
  WorkAreas areas_;
  MemoryIndexFactory factory_;
  WorkArea *hist_ = nullptr;
};

TEST_P(DescendingRelationTest, SeekLandsOnTheNewestRowOfTheKey) {
  struct Case {
    const char *key;
    bool soft;
    bool found;
    const char *at;  // "" = the phantom record past the end
  };
  // Keys are 4 characters, the tag's 17: every seek is a prefix seek.
  const std::vector<Case> cases = {
      {"B001", false, true, "B-NEW"},  {"A001", false, true, "A-NEW"},
      {"D001", false, true, "D-ONLY"}, {"C001", false, false, ""},
      {"0000", false, false, ""},      {"Z999", false, false, ""},
      {"B001", true, true, "B-NEW"},   // soft and present: the same row
      {"C001", true, false, "B-NEW"},  // soft: the next key downwards
      {"0000", true, false, ""},       // soft below every key: the end
      {"B0", false, true, "B-NEW"},    // shorter still
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(hist_->Seek(Value::Text(c.key), c.soft).ok()) << c.key;
    EXPECT_EQ(hist_->Found(), c.found) << c.key << " soft=" << c.soft;
    EXPECT_EQ(Text(), c.at) << c.key << " soft=" << c.soft;
    EXPECT_EQ(hist_->Eof(), std::string(c.at).empty()) << c.key;
  }
  // From the newest row the order goes on to the older rows of the key.
  ASSERT_TRUE(hist_->Seek(Value::Text("B001")).ok());
  std::vector<std::string> seen;
  for (int i = 0; i < 4 && !hist_->Eof(); ++i, (void)hist_->Skip()) {
    seen.push_back(Text());
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"B-NEW", "B-EARLY", "B-MID", "B-OLD"}));
}

TEST_P(DescendingRelationTest, RelationBringsEachParentItsNewestRow) {
  ASSERT_TRUE(
      Table::Create(dir_ + "/PROCS", {{"PROC", 'C', 4, 0}, {"OBJ", 'C', 10, 0}})
          .ok());
  ASSERT_TRUE(areas_.Use("PROCS", "P").ok());
  WorkArea *procs = areas_.Current();
  for (const char *p : {"A001", "B001", "C001", "D001"}) {
    ASSERT_TRUE(procs->Append().ok());
    ASSERT_TRUE(procs->PutField("PROC", Value::Text(p)).ok());
    ASSERT_TRUE(procs->Unlock().ok());
  }
  ASSERT_TRUE(procs->SetRelation("H", "PROC").ok());
  std::vector<std::string> seen;
  ASSERT_TRUE(procs->GoTop().ok());
  while (!procs->Eof()) {
    seen.push_back(hist_->Eof() ? "<end>" : Text());
    ASSERT_TRUE(procs->Skip().ok());
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"A-NEW", "B-NEW", "<end>", "D-ONLY"}));
  // Moving back over a parent with no rows and on again keeps landing right,
  // and the child's fields read blank at the end.
  ASSERT_TRUE(procs->GoTo(3).ok());
  EXPECT_TRUE(hist_->Eof());
  EXPECT_EQ(expr::Evaluate("H->TEXTO")->text(), std::string(10, ' '));
  EXPECT_TRUE(expr::Evaluate("EMPTY(H->DATA)")->logical());
  ASSERT_TRUE(procs->Skip(-1).ok());
  EXPECT_EQ(expr::Evaluate("H->TEXTO")->text(), "B-NEW     ");
}

INSTANTIATE_TEST_SUITE_P(Indexes, DescendingRelationTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return i.param ? "Files" : "Memory";
                         });

}  // namespace
}  // namespace vendarim::dbf
