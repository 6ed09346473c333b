/*
 * For each case, sets XPATH among the interpreter's public names and checks the joined data-file
 * path. It then checks separator conversion directly and resets the names afterwards. The expected
 * paths assume a non-Windows host.
 */
#include "ui/paths.h"

#include <gtest/gtest.h>

#include "expr/interpreter.h"

namespace vendarim::ui {
namespace {

TEST(PathsTest, DataFileAndSeparators) {
  auto& names = expr::Interpreter::Get().names();
  struct Case {
    const char* xpath;
    const char* file;
    const char* path;
  } cases[] = {
      {"", "UNIDADE.DBF", "UNIDADE.DBF"},  // the current folder
      {"/srv/dados", "UNIDADE.DBF", "/srv/dados/UNIDADE.DBF"},
      {"/srv/dados/", "BAK", "/srv/dados/BAK"},
      {"\\\\srv\\dados", "X.DBF", "//srv/dados/X.DBF"},
  };
  // The last case shows a doubled-backslash folder turned into "//srv/dados" before the file name
  // is joined.
  for (const auto& c : cases) {
    names.SetPublic("XPATH", expr::Value::Text(c.xpath));
    EXPECT_EQ(DataFile(c.file), c.path) << c.xpath;
  }
  EXPECT_EQ(DirSepToOs("C:\\TEMP\\"), "C:/TEMP/");
  EXPECT_EQ(DirSepToOs("a/b"), "a/b");
  names.Reset();
}

}  // namespace
}  // namespace vendarim::ui
