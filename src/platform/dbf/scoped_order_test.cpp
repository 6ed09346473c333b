// Orders built from the records another order reaches (OrdCreateScoped):
// the same entries, in the same order, as OrdCreate over the whole table,
// kept up to date by later writes like any order, and refused where the
// walked order cannot reach every record.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dbf/dbf_test_util.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"

namespace vendarim::dbf {
namespace {

using expr::Value;

constexpr char kKey[] = "STRZERO(ITEM,3)+DESCEND(STR(VAL))";

class ScopedOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("scoped");
    expr::Interpreter::Get().Reset();
    expr::Interpreter::Get().set_data(&areas_);
    areas_.RegisterFunctions(expr::Interpreter::Get().registry());
    areas_.set_default_dir(dir_);
    areas_.set_temp_dir(dir_);
    ASSERT_TRUE(Table::Create(dir_ + "/ROWS", {{"PROC", 'C', 6, 0},
                                               {"ITEM", 'N', 3, 0},
                                               {"VAL", 'N', 15, 2}})
                    .ok());
    ASSERT_TRUE(areas_.Use("ROWS").ok());
    a_ = areas_.Current();
    ASSERT_TRUE(
        a_->OrdCreate({.tag = "PROCESS", .key = "PROC+STRZERO(ITEM,3)"}).ok());
    ASSERT_TRUE(a_->OrdCreate({.tag = "WINNERS",
                               .key = "PROC",
                               .for_cond = "VAL>0"})
                    .ok());
    // Processes whose keys begin alike (P1, P10, P1A), rows of one process
    // far apart in the file and out of item order, equal keys, a deleted
    // row.
    const std::vector<std::tuple<const char*, int, double>> rows = {
        {"P1", 2, 50},  {"P10", 1, 70}, {"P1", 1, 10},  {"P1A", 1, 5},
        {"P2", 1, 99},  {"P1", 1, 30},  {"P1", 0, 0},   {"P10", 2, 1},
        {"P1", 2, 50},  {"P1", 3, 0},   {"P1", 1, 30},  {"P0", 1, 40}};
    for (const auto& [proc, item, val] : rows) Add(proc, item, val);
    ASSERT_TRUE(a_->GoTo(6).ok());
    ASSERT_TRUE(a_->Lock().ok());
    ASSERT_TRUE(a_->Delete().ok());
    ASSERT_TRUE(a_->Unlock().ok());
  }
  void TearDown() override {
    ASSERT_TRUE(areas_.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  void Add(const std::string& proc, int item, double val) {
    ASSERT_TRUE(a_->Append().ok());
    ASSERT_TRUE(a_->PutField("PROC", Value::Text(proc)).ok());
    ASSERT_TRUE(a_->PutField("ITEM", Value::Number(item)).ok());
    ASSERT_TRUE(a_->PutField("VAL", Value::Number(val)).ok());
    ASSERT_TRUE(a_->Unlock().ok());
  }
  static OrderSpec Spec(const std::string& tag, const std::string& for_cond) {
    return {.tag = tag, .key = kKey, .for_cond = for_cond, .temporary = true};
  }
  // Record numbers and keys of the controlling order from top to bottom,
  // deleted records included.
  std::vector<std::pair<uint32_t, std::string>> Walk() {
    std::vector<std::pair<uint32_t, std::string>> out;
    areas_.set_hide_deleted(false);
    EXPECT_TRUE(a_->GoTop().ok());
    while (!a_->Eof()) {
      auto key = a_->OrdKeyVal();
      EXPECT_TRUE(key.ok());
      out.emplace_back(a_->RecNo(), key.ok() ? key->text() : "");
      if (!a_->Skip().ok()) break;
    }
    areas_.set_hide_deleted(true);
    return out;
  }
  // The order over the whole table and the scoped one, walked.
  std::pair<std::vector<std::pair<uint32_t, std::string>>,
            std::vector<std::pair<uint32_t, std::string>>>
  BothWays(const std::string& for_cond, const std::string& prefix) {
    EXPECT_TRUE(a_->OrdCreate(Spec("WHOLE", for_cond)).ok());
    auto whole = Walk();
    Status made =
        a_->OrdCreateScoped(Spec("SCOPED", for_cond), "PROCESS", Value::Text(prefix));
    EXPECT_TRUE(made.ok()) << made.ToString();
    return {whole, Walk()};
  }

  std::string dir_;
  WorkAreas areas_;
  WorkArea* a_ = nullptr;
};

TEST_F(ScopedOrderTest, HoldsWhatTheWholeTableOrderHolds) {
  struct Case {
    const char* name;
    std::string for_cond;
    std::string prefix;
    size_t entries;
  };
  const std::vector<Case> cases = {
      {"one process among alike keys", "PROC=='P1    '", "P1    ", 7},
      {"a stricter condition", "PROC=='P1    ' .AND. VAL>0", "P1    ", 5},
      {"a process with one row", "PROC=='P2    '", "P2    ", 1},
      {"no such process", "PROC=='P9    '", "P9    ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [whole, scoped] = BothWays(c.for_cond, c.prefix);
    EXPECT_EQ(scoped, whole);
    EXPECT_EQ(scoped.size(), c.entries);
  }
}

// Records written after the build enter and leave the scoped order as
// they do the whole-table one.
TEST_F(ScopedOrderTest, LaterWritesKeepItUpToDate) {
  auto [whole, scoped] = BothWays("PROC=='P1    '", "P1    ");
  ASSERT_EQ(scoped, whole);
  Add("P1", 1, 20);   // enters both
  Add("P10", 1, 20);  // enters neither
  ASSERT_TRUE(a_->GoTo(1).ok());
  ASSERT_TRUE(a_->Lock().ok());
  ASSERT_TRUE(a_->PutField("PROC", Value::Text("P2")).ok());  // leaves both
  ASSERT_TRUE(a_->Unlock().ok());
  ASSERT_TRUE(a_->SetOrder("SCOPED").ok());
  auto scoped_after = Walk();
  ASSERT_TRUE(a_->SetOrder("WHOLE").ok());
  EXPECT_EQ(scoped_after, Walk());
  EXPECT_EQ(scoped_after.size(), scoped.size());
}

TEST_F(ScopedOrderTest, RefusedWhereTheWalkedOrderCannotReachEveryRecord) {
  struct Case {
    const char* name;
    OrderSpec spec;
    std::string via;
    Value prefix;
    StatusCode code;
  };
  const std::vector<Case> cases = {
      {"no such order", Spec("T", ""), "NOPE", Value::Text("P1"),
       StatusCode::kNotFound},
      {"an order with a FOR condition", Spec("T", ""), "WINNERS",
       Value::Text("P1"), StatusCode::kInvalidArgument},
      {"an order that would replace it", Spec("PROCESS", ""), "PROCESS",
       Value::Text("P1"), StatusCode::kInvalidArgument},
      {"an order that would close it",
       {.tag = "T", .key = kKey, .temporary = true, .additive = false},
       "PROCESS", Value::Text("P1"), StatusCode::kInvalidArgument},
      {"a number for a text key", Spec("T", ""), "PROCESS", Value::Number(1),
       StatusCode::kInvalidArgument},
  };
  const int orders = a_->OrdCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a_->OrdCreateScoped(c.spec, c.via, c.prefix).code(), c.code);
    EXPECT_EQ(a_->OrdCount(), orders);
  }
}

}  // namespace
}  // namespace vendarim::dbf
