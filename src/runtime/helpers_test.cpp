/*
 * Checks by table that a set server wins over the folder with default port 2812 added, and that
 * TqDirSepToOs turns backslashes into slashes.
 */
#include "runtime/helpers.h"

#include <gtest/gtest.h>

namespace vendarim::runtime {
namespace {

TEST(HelpersTest, DataFolderFromTheEnvironment) {
  struct Case {
    const char* vendarim;
    const char* server;
    const char* folder;
  } cases[] = {
      {"/srv/dados", "", "/srv/dados"},
      {"", "", ""},  // the current folder
      {"/srv/dados", "10.0.0.5", "//10.0.0.5:2812/"},
      {"", "srv:3000", "//srv:3000/"},
      {"", "srv:3000/", "//srv:3000/"},
  };
  // The table holds the case where both are empty, which gives "", and the case where a trailing
  // slash in the server is not doubled.
  for (const auto& c : cases) {
    EXPECT_EQ(DataFolderFromEnvironment(c.vendarim, c.server, 2812), c.folder)
        << c.vendarim << " " << c.server;
  }
}

TEST(HelpersTest, TqDirSepToOsTurnsBackslashesIntoSlashes) {
  EXPECT_EQ(TqDirSepToOs("C:\\TEMP\\"), "C:/TEMP/");
  EXPECT_EQ(TqDirSepToOs("dados\\BAK\\X.ZIP"), "dados/BAK/X.ZIP");
}

}  // namespace
}  // namespace vendarim::runtime
