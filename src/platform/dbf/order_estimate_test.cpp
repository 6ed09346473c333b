// The work area's estimates for scroll bars (OrdKeyCountEstimate,
// OrdKeyNoEstimate, OrdKeyEnds) against the visible records of the order,
// walked one by one: exact counts and places near the ends, the ends
// themselves exact, everything within 1..count, and the places in between
// close to the truth. With the compound index files and with the in-memory
// index (whose tags count exactly).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbf/dbf_test_util.h"
#include "dbf/key_position.h"
#include "dbf/memory_index.h"
#include "dbf/work_area.h"
#include "dbf/work_area_test_util.h"
#include "dbf/work_areas.h"
#include "expr/interpreter.h"

namespace vendarim::dbf {
namespace {

using expr::Value;

TEST(PinnedPosition, KeepsTheCounterInsideAndTheEndsExact) {
  struct Case {
    long estimate, count;
    bool first, last;
    long want;
  } cases[] = {
      {5, 0, true, true, 0},      // nothing to count
      {0, 10, true, false, 1},    // the first record
      {7, 10, true, false, 1},    // the first record, whatever the estimate
      {3, 10, false, true, 10},   // the last record
      {12, 10, false, true, 10},
      {1, 1, true, true, 1},      // the only record
      {1, 10, false, false, 2},   // in between: never shown as an end
      {10, 10, false, false, 9},
      {-4, 10, false, false, 2},
      {99, 10, false, false, 9},
      {6, 10, false, false, 6},
      {5, 2, false, false, 2},    // a count behind the table: within 1..2
      {0, 1, false, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PinnedPosition(c.estimate, c.count, c.first, c.last), c.want)
        << c.estimate << " of " << c.count << " first " << c.first << " last "
        << c.last;
  }
}

// ITEMS: CODE C8 (a permutation of the record numbers, so key order is not
// record order), GRP N2 (record number mod 5).
class OrderEstimateTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("estimate");
    testing::UseWorkAreas(areas_, dir_, GetParam() ? nullptr : &factory_);
    areas_.set_hide_deleted(true);
  }
  void TearDown() override {
    ASSERT_TRUE(areas_.CloseAll().ok());
    expr::Interpreter::Get().set_data(nullptr);
  }

  static std::string Code(uint32_t i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%07u", (i * 7919u) % 1000003u);
    return buf;
  }
  WorkArea* Make(uint32_t rows) {
    EXPECT_TRUE(Table::Create(dir_ + "/ITEMS", {{"CODE", 'C', 8, 0}, {"GRP", 'N', 2, 0}}).ok());
    EXPECT_TRUE(areas_.Use("ITEMS", "", {.exclusive = true}).ok());
    WorkArea* a = areas_.Current();
    for (uint32_t i = 1; i <= rows; ++i) Append(a, i);
    return a;
  }
  void Append(WorkArea* a, uint32_t i) {
    ASSERT_TRUE(a->Append().ok());
    ASSERT_TRUE(a->PutField("CODE", Value::Text(Code(i))).ok());
    ASSERT_TRUE(a->PutField("GRP", Value::Number(i % 5)).ok());
    ASSERT_TRUE(a->Unlock().ok());
  }
  void Order(WorkArea* a, const std::string& for_cond = "", bool descending = false) {
    OrderSpec spec;
    spec.tag = "CODE";
    spec.key = "CODE";
    spec.for_cond = for_cond;
    spec.descending = descending;
    ASSERT_TRUE(a->OrdCreate(spec).ok());
  }
  void Delete(WorkArea* a, uint32_t recno) {
    ASSERT_TRUE(a->GoTo(recno).ok());
    ASSERT_TRUE(a->Lock().ok());
    ASSERT_TRUE(a->Delete().ok());
    ASSERT_TRUE(a->Unlock().ok());
  }
  // The visible records in the order, from the top.
  static std::vector<uint32_t> Walk(WorkArea* a) {
    std::vector<uint32_t> out;
    EXPECT_TRUE(a->GoTop().ok());
    while (!a->Eof()) {
      out.push_back(a->RecNo());
      EXPECT_TRUE(a->Skip(1).ok());
    }
    return out;
  }

  // Checks count, places and ends against the walk. `entries` is what the
  // estimate counts for a large order (the keys within the scopes);
  // `spread` how far (a share of the count) a place in between may be off.
  void Check(WorkArea* a, uint32_t entries, double spread) {
    const std::vector<uint32_t> truth = Walk(a);
    const uint32_t n = static_cast<uint32_t>(truth.size());
    bool exact = false;
    auto counted = a->OrdKeyCountEstimate(&exact);
    ASSERT_TRUE(counted.ok()) << counted.status().ToString();
    const uint32_t count = *counted;
    if (entries <= WorkArea::kExactCount) {
      EXPECT_TRUE(exact);
      EXPECT_EQ(count, n);
    } else {
      EXPECT_FALSE(exact);
      EXPECT_NEAR(count, entries, entries * spread);
      EXPECT_GE(count, 1u);
    }
    const uint32_t k = WorkArea::kKeyWalk;
    std::vector<uint32_t> at = {0, 1, k / 2, n / 4, n / 2, (3 * n) / 4};
    if (n > k) at.insert(at.end(), {n - k / 2, n - 2});
    at.push_back(n - 1);
    for (uint32_t i : at) {
      if (i >= n) continue;
      ASSERT_TRUE(a->GoTo(truth[i]).ok());
      auto place = a->OrdKeyNoEstimate(count);
      ASSERT_TRUE(place.ok()) << place.status().ToString();
      auto ends = a->OrdKeyEnds();
      ASSERT_TRUE(ends.ok());
      SCOPED_TRACE("record " + std::to_string(i + 1) + " of " + std::to_string(n));
      EXPECT_GE(*place, 1u);
      EXPECT_LE(*place, count);
      EXPECT_EQ(ends->first, i == 0);
      EXPECT_EQ(ends->last, i == n - 1);
      if (i == 0) {
        EXPECT_EQ(*place, 1u);
      }
      if (i == n - 1) {
        EXPECT_EQ(*place, count);
      }
      if (exact || i <= k / 2) {
        EXPECT_EQ(*place, i + 1);  // the top within the walk: exact
      } else if (n - 1 - i <= k / 2) {
        EXPECT_EQ(*place, count - (n - 1 - i));  // so is the distance to the end
      } else {
        EXPECT_NEAR(*place, (i + 1.0) * count / n, count * spread);
      }
    }
    // At EOF and for an empty count: 0.
    ASSERT_TRUE(a->GoBottom().ok());
    ASSERT_TRUE(a->Skip(1).ok());
    EXPECT_EQ(*a->OrdKeyNoEstimate(count), 0u);
    auto ends = a->OrdKeyEnds();
    EXPECT_FALSE(ends->first || ends->last);
  }

  std::string dir_;
  WorkAreas areas_;
  MemoryIndexFactory factory_;
};

TEST_P(OrderEstimateTest, SmallOrderIsCountedAndPlacedExactly) {
  WorkArea* a = Make(200);
  Order(a);
  Delete(a, 5);
  Check(a, 200, 0);
}

// An order small enough to count at once (kExactCount entries at most)
// is counted and placed exactly all through, not only near its ends.
TEST_P(OrderEstimateTest, AnOrderSmallEnoughToCountIsExactAllThrough) {
  WorkArea* a = Make(2000);
  Order(a);
  Delete(a, 700);
  Check(a, 2000, 0);
}

// The orders below are larger than kExactCount: estimated in between.
TEST_P(OrderEstimateTest, LargeOrderJustBuilt) {
  WorkArea* a = Make(8000);
  Order(a);
  Check(a, 8000, 0.01);
}

TEST_P(OrderEstimateTest, DescendingOrder) {
  WorkArea* a = Make(8000);
  Order(a, "", true);
  Check(a, 8000, 0.01);
}

TEST_P(OrderEstimateTest, OrderWithAForCondition) {
  WorkArea* a = Make(8000);
  Order(a, "GRP # 2");
  Check(a, 6400, 0.01);
}

TEST_P(OrderEstimateTest, ScopedOrder) {
  WorkArea* a = Make(16000);
  Order(a);
  // Codes K0300000 to K0699999: about 40 % of the permutation.
  ASSERT_TRUE(a->SetScope(Value::Text("K03"), Value::Text("K06")).ok());
  const uint32_t in_scope = static_cast<uint32_t>(Walk(a).size());
  ASSERT_GT(in_scope, WorkArea::kExactCount);
  Check(a, in_scope, 0.01);
}

// Deleted and filtered-out records, the first and the last key among them:
// the estimate counts them, the ends and the places near them skip them.
TEST_P(OrderEstimateTest, HiddenRecordsAtTheEnds) {
  WorkArea* a = Make(8000);
  Order(a);
  std::vector<uint32_t> order = Walk(a);
  for (uint32_t i : {0u, 1u, 2u, 7998u, 7999u, 4000u}) Delete(a, order[i]);
  ASSERT_TRUE(a->SetFilter("GRP # 4").ok());
  // The tag still holds 8000 keys; 7994 are live, four in five pass.
  Check(a, 8000, 0.05);
}

// The ends are looked for at most kKeyWalk entries away: the last record
// with more hidden ones after it is taken as not the last (the walk stays
// short whatever the table holds); with fewer, as the last.
TEST_P(OrderEstimateTest, TheWalkToAnEndIsShort) {
  WorkArea* a = Make(1000);
  Order(a);
  const std::vector<uint32_t> order = Walk(a);
  // The last keys deleted: first a run shorter than the walk, then longer.
  for (uint32_t hidden : {WorkArea::kKeyWalk - 10, WorkArea::kKeyWalk + 10}) {
    SCOPED_TRACE(hidden);
    for (uint32_t i = 1000 - hidden; i < 1000; ++i) Delete(a, order[i]);
    ASSERT_TRUE(a->GoBottom().ok());
    ASSERT_EQ(a->RecNo(), order[1000 - hidden - 1]);
    const bool found = hidden < WorkArea::kKeyWalk;
    auto ends = a->OrdKeyEnds();
    ASSERT_TRUE(ends.ok());
    EXPECT_EQ(ends->last, found);
    auto place = a->OrdKeyNoEstimate(1000);
    if (found) {
      EXPECT_EQ(*place, 1000u);
    } else {
      EXPECT_LT(*place, 1000u);
    }
  }
}

TEST_P(OrderEstimateTest, AfterAppendsAndDeletes) {
  WorkArea* a = Make(3000);
  Order(a);
  for (uint32_t i = 3001; i <= 6000; ++i) Append(a, i);
  std::mt19937 rng(5);
  for (int i = 0; i < 300; ++i) Delete(a, 1 + rng() % 6000);
  Check(a, 6000, 0.12);
}

TEST_P(OrderEstimateTest, OneKeyAndNoKey) {
  WorkArea* a = Make(50);
  Order(a, "RECNO() = 7");
  Check(a, 1, 0);
  ASSERT_TRUE(a->GoTop().ok());
  EXPECT_EQ(*a->OrdKeyNoEstimate(1), 1u);
  Order(a, ".F.");
  bool exact = false;
  EXPECT_EQ(*a->OrdKeyCountEstimate(&exact), 0u);
  EXPECT_TRUE(exact);
  ASSERT_TRUE(a->GoTop().ok());
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(*a->OrdKeyNoEstimate(0), 0u);
}

// Without an order: RECCOUNT (deleted records included) and the record
// number, pinned at the first and last visible record.
TEST_P(OrderEstimateTest, RecordOrder) {
  WorkArea* a = Make(30);
  Delete(a, 1);
  Delete(a, 30);
  ASSERT_TRUE(a->SetOrder(0).ok());
  bool exact = false;
  EXPECT_EQ(*a->OrdKeyCountEstimate(&exact), 30u);
  EXPECT_TRUE(exact);
  struct Case {
    uint32_t recno, want;
    bool first, last;
  } cases[] = {{2, 1, true, false}, {3, 3, false, false}, {29, 30, false, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(a->GoTo(c.recno).ok());
    EXPECT_EQ(*a->OrdKeyNoEstimate(30), c.want) << c.recno;
    auto ends = a->OrdKeyEnds();
    EXPECT_EQ(ends->first, c.first) << c.recno;
    EXPECT_EQ(ends->last, c.last) << c.recno;
  }
}

INSTANTIATE_TEST_SUITE_P(Index, OrderEstimateTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Cdx" : "Memory";
                         });

}  // namespace
}  // namespace vendarim::dbf
