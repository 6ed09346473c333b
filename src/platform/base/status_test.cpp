/*
 * Checks that a Result carries a value or a status through chained calls, and that ErrnoStatus
 * maps common errno values to status codes.
 */
#include "base/status.h"

#include <gtest/gtest.h>

namespace vendarim {
namespace {

Result<int> Half(int n) {
  if (n % 2) return InvalidArgument("odd");
  return n / 2;
}

Result<int> Quarter(int n) {
  // A failing Half returns its status from Quarter at once.
  VND_ASSIGN_OR_RETURN(int h, Half(n));
  return Half(h);
}

TEST(StatusTest, ResultCarriesValueOrStatus) {
  EXPECT_EQ(*Quarter(8), 2);
  // Half(6) gives 3, then Half(3) fails as odd, so the second step's status comes back.
  Result<int> r = Quarter(6);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(r.status().ToString(), "INVALID_ARGUMENT: odd");
  EXPECT_EQ(r.value_or(-1), -1);
}

TEST(StatusTest, ErrnoMapsCommonCodes) {
  EXPECT_EQ(ErrnoStatus("open X", ENOENT).code(), StatusCode::kNotFound);
  EXPECT_EQ(ErrnoStatus("open X", EACCES).code(), StatusCode::kPermissionDenied);
  EXPECT_EQ(ErrnoStatus("write", EIO).code(), StatusCode::kIoError);
}

}  // namespace
}  // namespace vendarim
