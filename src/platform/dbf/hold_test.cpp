// Holds on a key of a table (docs/locking.md, invariant 14): two opens of
// one table conflict as two workstations do (OFD locks), so one process
// shows every case.

#include <gtest/gtest.h>

#include "dbf/dbf_test_util.h"
#include "dbf/table.h"

namespace vendarim::dbf {
namespace {

class HoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = testing::MakeTempDir("hold");
    path_ = dir + "/ORDERS.DBF";
    ASSERT_TRUE(Table::Create(path_, {{"CTR", 'C', 5, 0}}).ok());
    auto a = Table::Open(path_);
    auto b = Table::Open(path_);
    ASSERT_TRUE(a.ok() && b.ok());
    a_ = std::move(*a);
    b_ = std::move(*b);
    ASSERT_TRUE(a_->AppendBlank(false).ok());
    ASSERT_TRUE(a_->UnlockAll().ok());
  }
  std::string path_;
  std::unique_ptr<Table> a_, b_;
};

TEST_F(HoldTest, AKeyIsHeldByOneOpenAtATime) {
  ASSERT_TRUE(a_->LockHold("26001", false).ok());
  EXPECT_EQ(b_->LockHold("26001", false).code(), StatusCode::kLocked);
  // Another key is free; the holder may take its own key again.
  EXPECT_TRUE(b_->LockHold("26002", false).ok());
  EXPECT_TRUE(a_->LockHold("26001", false).ok());
  ASSERT_TRUE(a_->UnlockHold("26001").ok());
  EXPECT_TRUE(b_->LockHold("26001", false).ok());
}

TEST_F(HoldTest, AHoldMeetsNoOtherLock) {
  ASSERT_TRUE(a_->LockHold("26001", false).ok());
  // Records, the whole file and appends go on beside it.
  EXPECT_TRUE(b_->LockRecord(1, false).ok());
  ASSERT_TRUE(b_->UnlockAll().ok());
  EXPECT_TRUE(b_->LockFile(false).ok());
  ASSERT_TRUE(b_->UnlockAll().ok());
  EXPECT_TRUE(b_->AppendBlank(false).ok());
  // Letting go of records and the file keeps the hold.
  ASSERT_TRUE(a_->UnlockAll().ok());
  EXPECT_EQ(b_->LockHold("26001", false).code(), StatusCode::kLocked);
}

TEST_F(HoldTest, ClosingTheTableLetsGo) {
  ASSERT_TRUE(a_->LockHold("26001", false).ok());
  a_.reset();
  EXPECT_TRUE(b_->LockHold("26001", false).ok());
}

}  // namespace
}  // namespace vendarim::dbf
