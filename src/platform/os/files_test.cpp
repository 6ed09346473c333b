#include "os/files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace vendarim::os {
namespace {

TEST(FilesTest, ListMatchingIgnoresCaseAndSkipsFolders) {
  char tmpl[] = "/tmp/vnd-files-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  for (const char* name : {"TEMP1.DBF", "temp22.dbf", "TEMP3.CDX", "TELA9.DBF",
                           "XTEMP.DBF", "TEMP.txt"}) {
    std::ofstream(dir + "/" + name) << "x";
  }
  mkdir((dir + "/TEMPDIR.DBF").c_str(), 0700);
  auto names = ListMatching(dir, "TEMP*.DBF");
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(*names, (std::vector<std::string>{"TEMP1.DBF", "temp22.dbf"}));
  EXPECT_EQ(ListMatching(dir + "/none", "*").status().code(), StatusCode::kNotFound);
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(FilesTest, MakeDirectoriesCreatesParentsWithTheModeAsked) {
  char tmpl[] = "/tmp/vnd-files-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string deep = dir + "/a/b/c/";
  ASSERT_TRUE(MakeDirectories(deep, 0700).ok());
  struct stat s {};
  ASSERT_EQ(stat(deep.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeDirectories(deep, 0700).ok());  // exists already
  std::ofstream(dir + "/file") << "x";
  EXPECT_FALSE(MakeDirectories(dir + "/file", 0700).ok());
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(FilesTest, JoinPath) {
  EXPECT_EQ(JoinPath("", "A.DBF"), "A.DBF");
  EXPECT_EQ(JoinPath("/data", "A.DBF"), "/data/A.DBF");
  EXPECT_EQ(JoinPath("/data/", "A.DBF"), "/data/A.DBF");
}

TEST(FilesTest, FreeDiskSpaceOfAnExistingFolderAndAMissingOne) {
  auto free = FreeDiskSpace("/tmp");
  ASSERT_TRUE(free.ok());
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(FreeDiskSpace("/nonexistent/folder").ok());
}

}  // namespace
}  // namespace vendarim::os
