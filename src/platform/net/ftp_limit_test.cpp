// The time limit of an FTP transfer follows its size.
#include <gtest/gtest.h>

#include <limits>

#include "net/ftp.h"

namespace vendarim::net {
namespace {

using std::chrono::milliseconds;

// Worked example: 10 << 20 bytes at 16384 bytes a second take 640 s, which adds 640000 ms to the
// 60000 ms base. Likewise, 8192 bytes take half a second and add 500 ms.
TEST(TransferTimeLimitTest, BasePlusSizeAtTheFloorRate) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* what;
    int64_t bytes;
    int64_t base_ms;
    int64_t floor;
    int64_t limit_ms;
  } cases[] = {
      {"nothing to send: the base", 0, 60000, 16384, 60000},
      {"a negative size counts as none", -5, 60000, 16384, 60000},
      {"one second's worth", 16384, 60000, 16384, 61000},
      {"part of a second", 8192, 60000, 16384, 60500},
      {"a 10 MB update", 10 << 20, 60000, 16384, 60000 + 640000},
      {"no base", 1000, 0, 500, 2000},
      {"a floor of 0 counts as 1 byte a second", 3, 0, 0, 3000},
      {"a size past any clock saturates", kMax, 60000, 1, kMax},
      {"a large base and size saturate", kMax / 2, kMax / 2, 1, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FtpOptions o;
    o.transfer_base = milliseconds(c.base_ms);
    o.floor_bytes_per_second = c.floor;
    // In the saturating case, kMax bytes at 1 byte a second would be kMax seconds, far past kMax
    // milliseconds. The limit therefore stops at kMax instead of wrapping negative, and the same
    // holds when base and size together pass it.
    EXPECT_EQ(TransferTimeLimit(c.bytes, o).count(), c.limit_ms);
  }
}

}  // namespace
}  // namespace vendarim::net
