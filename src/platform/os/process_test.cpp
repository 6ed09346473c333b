#include "os/process.h"

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace vendarim::os {
namespace {

TEST(ProcessTest, RunAndWaitPassesArgumentsVerbatimAndReturnsExitCode) {
  // An argument full of shell syntax must arrive as one plain argument.
  auto rc = RunAndWait({"/bin/sh", "-c", "test \"$1\" = 'a b;$(x)|*' && exit 7",
                        "sh", "a b;$(x)|*"});
  ASSERT_TRUE(rc.ok()) << rc.status().ToString();
  EXPECT_EQ(*rc, 7);
}

TEST(ProcessTest, MissingProgramIsAnError) {
  EXPECT_FALSE(RunAndWait({"/nonexistent/program"}).ok());
  EXPECT_FALSE(StartDetached({"/nonexistent/program"}).ok());
  EXPECT_FALSE(RunAndWait({}).ok());
}

TEST(ProcessTest, StartDetachedDoesNotWait) {
  char tmpl[] = "/tmp/vnd-proc-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string flag = dir + "/done";
  ASSERT_TRUE(StartDetached({"/bin/sh", "-c", "sleep 0.2; : > \"$1\"", "sh", flag}).ok());
  // Wait for the detached child's mark without timing anything.
  for (int i = 0; i < 200 && access(flag.c_str(), F_OK) != 0; ++i) usleep(50000);
  EXPECT_EQ(access(flag.c_str(), F_OK), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace vendarim::os
